# Makes the players' zip afresh in WORK_DIR, unpacks it, holds it to its list of files, checks
# that nothing in it imports a library it does not hold, and runs every program in it with
# --version under the emulator: each must answer "<program> <version>" and exit 0.
# cmake -DCPACK=... -DCONFIG=CPackConfig.cmake -DWORK_DIR=... -DPACKAGE=Scorvane-x-windows-x64
#       -DVERSION=x -DOBJDUMP=... -DEMULATOR="a|b" -P CheckPackage.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CheckImports.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(zip ${WORK_DIR}/${PACKAGE}.zip)
if(NOT status EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack made no ${PACKAGE}.zip (status ${status}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip}
                WORKING_DIRECTORY ${WORK_DIR}/unpacked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()

set(folder ${WORK_DIR}/unpacked/${PACKAGE})
set(expected scorvane.exe scorvane-report.exe scorvane-recorder.exe "Players guide.txt"
             LICENSE.txt)
foreach(name IN LISTS expected)
  if(NOT EXISTS "${folder}/${name}")
    message(FATAL_ERROR "${PACKAGE}.zip holds no ${PACKAGE}/${name}")
  endif()
endforeach()
# Only what a player can use: the module, say, needs a mod host the zip cannot carry.
file(GLOB_RECURSE held RELATIVE ${folder} ${folder}/*)
foreach(name IN LISTS held)
  if(NOT name IN_LIST expected)
    message(FATAL_ERROR "${PACKAGE}.zip holds ${PACKAGE}/${name}, which is no file of the players'")
  endif()
endforeach()
scorvane_check_imports(${folder})

# Debug information stays in the build folder: a player downloads the programs alone.
file(SIZE ${folder}/scorvane-report.exe size)
if(size GREATER_EQUAL 3000000)
  message(FATAL_ERROR "scorvane-report.exe in the zip is ${size} bytes, 3 MB at most")
endif()

string(REPLACE "|" ";" emulator "${EMULATOR}")
file(GLOB programs RELATIVE ${folder} ${folder}/*.exe)
# Explorer's properties and the system read the version resource (UTF-16) and the manifest.
foreach(program IN LISTS programs)
  file(STRINGS ${folder}/${program} version ENCODING UTF-16LE REGEX "^Scorvane")
  file(STRINGS ${folder}/${program} manifest REGEX "longPathAware|PerMonitorV2")
  list(LENGTH manifest manifest_lines)
  if(NOT version OR manifest_lines LESS 2)
    message(FATAL_ERROR "${program} lacks its version resource or its manifest "
                        "(version strings '${version}', manifest lines '${manifest}')")
  endif()
endforeach()
foreach(program IN LISTS programs)
  execute_process(COMMAND ${emulator} ${folder}/${program} --version
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  TIMEOUT 120)
  string(REGEX REPLACE "\\.exe$" "" name ${program})
  string(REGEX REPLACE "[\r\n].*$" "" first_line "${output}")
  if(NOT status EQUAL 0 OR NOT first_line STREQUAL "${name} ${VERSION}")
    message(FATAL_ERROR "${program} --version: status ${status}, first line '${first_line}', "
                        "expected '${name} ${VERSION}'\n${errors}")
  endif()
  message(STATUS "${program} --version: ${first_line}")
endforeach()
