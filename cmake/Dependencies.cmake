# Every outside package the build uses, found once for every folder below.

# A user's plain build without GoogleTest or Google Benchmark still builds the programs; the
# presets' test runs refuse to find no tests, so our own checks cannot lose them this way. The
# cross build takes GoogleTest from Debian's sources instead (tests/CMakeLists.txt).
if(SCORVANE_TESTS AND NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(WARNING "GoogleTest is not installed (Debian: libgtest-dev): the tests are left out")
    set(SCORVANE_TESTS OFF)
  endif()
endif()
if(SCORVANE_BENCH AND NOT CMAKE_CROSSCOMPILING)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark is not installed (libbenchmark-dev): no scorvane-bench")
    set(SCORVANE_BENCH OFF)
  endif()
endif()

# Header-only, for the programs: their command lines, the JSON of the report and the scenario
# files, the report's page text. The MinGW toolchain points each at cmake/windows.
find_package(CLI11 2 CONFIG REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# The text of the report's page, charts and overlay, from fmt's headers alone.
find_package(fmt 9 REQUIRED)

# Boost.Asio and Boost.JSON (which arrived in 1.75), for the recorder's stream and the local
# pages; cmake/windows gives the MinGW build the same headers.
find_package(Boost 1.75 CONFIG REQUIRED)
if(NOT WIN32)
  find_package(Threads REQUIRED)
endif()

# The overlay test reads its screenshot back with zlib; without it that test is left out.
if(SCORVANE_TESTS)
  find_package(ZLIB)
endif()
