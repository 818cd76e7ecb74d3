# The Windows zip: vellorin.exe with levels/ and data/ beside it, a short README.txt and the licence,
# in one folder vellorin-<version>-win32 or -win64. `cpack -G ZIP` in the build folder makes it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_win_arch win64)
else()
  set(_win_arch win32)
endif()

install(TARGETS vellorin RUNTIME DESTINATION . COMPONENT windows-zip)
install(DIRECTORY ${VELLORIN_GAME_DIR}/levels ${VELLORIN_GAME_DIR}/data DESTINATION . COMPONENT windows-zip)
install(FILES ${CMAKE_SOURCE_DIR}/assets/windows/README.txt DESTINATION . COMPONENT windows-zip)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT windows-zip)

# The zip needs only the game and its data: packing builds nothing else (not the tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vellorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vellorin-${PROJECT_VERSION}-${_win_arch})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows-zip)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_STRIP_FILES ON)
include(CPack)
