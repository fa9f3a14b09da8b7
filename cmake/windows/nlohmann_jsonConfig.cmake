# nlohmann-json for the MinGW build: the same header-only library, without the Debian config's
# include folder /usr/include.
include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
scorvane_mingw_header_only(nlohmann_json::nlohmann_json nlohmann)
