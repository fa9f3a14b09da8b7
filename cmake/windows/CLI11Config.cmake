# CLI11 for the MinGW build: the same header-only library, without the Debian config's include
# folder /usr/include.
include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
scorvane_mingw_header_only(CLI11::CLI11 CLI)
