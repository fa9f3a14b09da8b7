# The installed package's own version check: same headers, same version.
include(/usr/share/cmake/CLI11/CLI11ConfigVersion.cmake)
