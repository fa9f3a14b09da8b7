# nlohmann-json for the MinGW build: the same header-only library, without the Debian config's
# include folder /usr/include, whose C headers would shadow MinGW's.
if(NOT TARGET nlohmann_json::nlohmann_json)
  # A folder holding only nlohmann/, so the include path brings nothing else along.
  set(scorvane_json_root ${CMAKE_BINARY_DIR}/nlohmann-json)
  file(MAKE_DIRECTORY ${scorvane_json_root})
  file(CREATE_LINK /usr/include/nlohmann ${scorvane_json_root}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${scorvane_json_root})
endif()
