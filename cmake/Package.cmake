# The Windows players' zip: `cpack` in the Windows build folder makes
# Scorvane-<version>-windows-x64.zip with the programs, the players' guide and the licence; not
# the module, which is built for the simulated host. The packaged binaries are stripped; their
# debug information stays in the build folder's copies.
install(FILES ${PROJECT_SOURCE_DIR}/docs/players-guide.md DESTINATION . RENAME "Players guide.txt")
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Scorvane)
set(CPACK_PACKAGE_VENDOR Scorvane)
# Kept apart too: including CPack leaves the source package's name in CPACK_PACKAGE_FILE_NAME.
set(SCORVANE_PACKAGE_NAME "Scorvane-${PROJECT_VERSION}-windows-x64")
set(CPACK_PACKAGE_FILE_NAME ${SCORVANE_PACKAGE_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
