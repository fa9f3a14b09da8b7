# Boost for the MinGW build: Debian's headers, used header-only, without the Debian config's
# include folder /usr/include.
include(${CMAKE_CURRENT_LIST_DIR}/HeaderOnly.cmake)
scorvane_mingw_header_only(Boost::headers boost)
