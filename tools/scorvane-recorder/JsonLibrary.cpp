// Boost.JSON's own compiled part, built here from its headers, so no build needs the library's
// binary (the MinGW build has only the headers).
#include <boost/json/src.hpp>
