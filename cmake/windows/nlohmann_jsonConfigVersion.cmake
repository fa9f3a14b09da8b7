# The installed package's own version check: same headers, same version.
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
