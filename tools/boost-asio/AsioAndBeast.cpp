// Boost.Asio's and Boost.Beast's compiled parts, built once here instead of in every file that
// includes them (the top CMakeLists asks every file for separate compilation).
#include <boost/asio/impl/src.hpp>
#include <boost/beast/src.hpp>
