# Lays out Drevon.app in the build folder: Info.plist from the project version, the resources,
# and (through the program helpers) the programs and stand-in tools.
set(DREVON_BUNDLE_DIR "${PROJECT_BINARY_DIR}/Drevon.app")

configure_file("${PROJECT_SOURCE_DIR}/cmake/Info.plist.in" "${DREVON_BUNDLE_DIR}/Contents/Info.plist" @ONLY)
# The desktop entry that starts the studio and takes drevon: links (x-scheme-handler/drevon).
configure_file("${PROJECT_SOURCE_DIR}/cmake/drevon.desktop.in" "${DREVON_BUNDLE_DIR}/Contents/Resources/drevon.desktop" @ONLY)
set(DREVON_TEST_PROGRAMS_DIR "${PROJECT_BINARY_DIR}/Tests/bin")
configure_file("${PROJECT_SOURCE_DIR}/cmake/BuildPaths.cpp.in" "${PROJECT_BINARY_DIR}/generated/BuildPaths.cpp" @ONLY)

file(GLOB_RECURSE DREVON_RESOURCE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Resources/*")
set(stamp "${PROJECT_BINARY_DIR}/bundle-resources.stamp")
# git keeps no empty folders, so a fresh clone may have no Resources folder yet.
set(copy_resources)
if(EXISTS "${PROJECT_SOURCE_DIR}/Resources")
  set(copy_resources COMMAND ${CMAKE_COMMAND} -E copy_directory "${PROJECT_SOURCE_DIR}/Resources" "${DREVON_BUNDLE_DIR}/Contents/Resources")
endif()
add_custom_command(OUTPUT "${stamp}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${DREVON_BUNDLE_DIR}/Contents/Resources/bin" "${DREVON_BUNDLE_DIR}/Contents/Resources/Localizations"
  ${copy_resources}
  COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
  DEPENDS ${DREVON_RESOURCE_FILES}
  COMMENT "Copying bundle resources")
add_custom_target(drevon_bundle_files ALL DEPENDS "${stamp}")
