# Fails unless every program and DLL in FOLDER imports only libraries the folder holds or Windows
# ships: a player gets the folder alone, and a missing library stops a program before main.
# cmake -DOBJDUMP=... -DFOLDER=... -P CheckImports.cmake, or included: scorvane_check_imports().
cmake_minimum_required(VERSION 3.25)

# The DLLs of every Windows 10 and 11, and the API sets they forward to.
set(scorvane_windows_dlls
  advapi32.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll dbghelp.dll dnsapi.dll dwmapi.dll
  gdi32.dll iphlpapi.dll kernel32.dll kernelbase.dll msvcrt.dll mswsock.dll ntdll.dll ole32.dll
  oleaut32.dll rpcrt4.dll secur32.dll shcore.dll shell32.dll shlwapi.dll ucrtbase.dll user32.dll
  userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll)

function(scorvane_check_imports folder)
  file(GLOB binaries RELATIVE ${folder} ${folder}/*.exe ${folder}/*.dll)
  file(GLOB held RELATIVE ${folder} ${folder}/*)
  string(TOLOWER "${held}" held)
  set(refusals "")
  foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${OBJDUMP} -p ${folder}/${binary} OUTPUT_VARIABLE dump
                    RESULT_VARIABLE result ERROR_QUIET)
    if(NOT result EQUAL 0)
      list(APPEND refusals "${binary}: ${OBJDUMP} cannot read its headers")
      continue()
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]*" imports "${dump}")
    foreach(import IN LISTS imports)
      string(REGEX REPLACE "^DLL Name: *" "" name "${import}")
      string(STRIP "${name}" name)
      string(TOLOWER "${name}" lower)
      if(NOT lower IN_LIST scorvane_windows_dlls AND NOT lower IN_LIST held
         AND NOT lower MATCHES "^(api|ext)-ms-win-.*\\.dll$")
        list(APPEND refusals
             "${binary} imports ${name}, which the folder does not hold and Windows does not ship")
      endif()
    endforeach()
  endforeach()
  if(refusals)
    list(JOIN refusals "\n  " shown)
    message(FATAL_ERROR "${folder}:\n  ${shown}")
  endif()
  list(JOIN binaries " " shown)
  message(STATUS "${folder}: ${shown} import only what the folder holds or Windows ships")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  scorvane_check_imports(${FOLDER})
endif()
