# The version of the headers the MinGW build uses, read from them: Debian's config sits in a
# folder named after its version.
file(STRINGS /usr/include/boost/version.hpp boost_version_line
     REGEX "^#define BOOST_VERSION [0-9]+$")
string(REGEX REPLACE "^#define BOOST_VERSION " "" boost_version_number "${boost_version_line}")
math(EXPR boost_major "${boost_version_number} / 100000")
math(EXPR boost_minor "${boost_version_number} / 100 % 1000")
math(EXPR boost_patch "${boost_version_number} % 100")
set(PACKAGE_VERSION ${boost_major}.${boost_minor}.${boost_patch})

if(PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
