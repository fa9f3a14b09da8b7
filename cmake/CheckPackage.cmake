# Makes the players' zip afresh in WORK_DIR, unpacks it and runs every program in it with
# --version under the emulator: each must answer "<program> <version>" and exit 0.
# cmake -DCPACK=... -DCONFIG=CPackConfig.cmake -DWORK_DIR=... -DPACKAGE=Scorvane-x-windows-x64
#       -DVERSION=x -DEMULATOR="a|b" -P CheckPackage.cmake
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
foreach(name ScorvanePlugin.dll scorvane.exe scorvane-report.exe scorvane-recorder.exe
             "Players guide.txt" LICENSE.txt)
  if(NOT EXISTS "${folder}/${name}")
    message(FATAL_ERROR "${PACKAGE}.zip holds no ${PACKAGE}/${name}")
  endif()
endforeach()

# Debug information stays in the build folder: a player downloads the programs alone.
file(SIZE ${folder}/scorvane-report.exe size)
if(size GREATER_EQUAL 3000000)
  message(FATAL_ERROR "scorvane-report.exe in the zip is ${size} bytes, 3 MB at most")
endif()

string(REPLACE "|" ";" emulator "${EMULATOR}")
file(GLOB programs RELATIVE ${folder} ${folder}/*.exe)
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
