# fmt for the MinGW build: the same library from its headers alone, without the Debian config's
# include folder /usr/include and its shared library.
include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
scorvane_mingw_header_only(fmt::fmt-header-only fmt)
set_property(TARGET fmt::fmt-header-only PROPERTY INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
