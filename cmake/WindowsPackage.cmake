# The Windows zip: vellorin.exe with levels/ and data/ beside it, a short README.txt and the licence,
# in one folder vellorin-<version>-win32 or -win64. `cpack -G ZIP` in the build folder makes it.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_win_arch win64)
else()
  set(_win_arch win32)
endif()

# Each program, as soon as it is linked, is checked against the oldest Windows it is meant for
# (VELLORIN_WINDOWS_MINIMUM from the toolchain file): every import must be in
# packaging/windows/imports.txt with a minimum version no newer, and the PE header must name it.
# The imports are written to <exe>.imports.txt beside it.
if(NOT VELLORIN_WINDOWS_MINIMUM)
  set(VELLORIN_WINDOWS_MINIMUM 7)
endif()
find_program(VELLORIN_OBJDUMP NAMES ${CMAKE_OBJDUMP} ${CMAKE_C_COMPILER_TARGET}-objdump objdump REQUIRED)
foreach(_exe vellorin vellorin-headless)
  add_custom_command(
    TARGET ${_exe} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${VELLORIN_OBJDUMP} -DEXE=$<TARGET_FILE:${_exe}>
            -DLIST=${CMAKE_SOURCE_DIR}/packaging/windows/imports.txt -DMINIMUM=${VELLORIN_WINDOWS_MINIMUM}
            -DREPORT=$<TARGET_FILE:${_exe}>.imports.txt -P ${CMAKE_SOURCE_DIR}/cmake/CheckWindowsImports.cmake
    COMMENT "Checking the imports of ${_exe} against Windows ${VELLORIN_WINDOWS_MINIMUM}"
    VERBATIM)
endforeach()

install(TARGETS vellorin RUNTIME DESTINATION . COMPONENT windows-zip)
install(DIRECTORY ${VELLORIN_GAME_DIR}/levels ${VELLORIN_GAME_DIR}/data DESTINATION . COMPONENT windows-zip)
# The text files with Windows line ends, so that every Notepad shows them as lines.
foreach(_text IN ITEMS "assets/windows/README.txt;README.txt" "LICENSE;LICENSE.txt")
  list(GET _text 0 _source)
  list(GET _text 1 _name)
  file(READ ${CMAKE_SOURCE_DIR}/${_source} _content)
  string(REPLACE "\r\n" "\n" _content "${_content}")
  string(REPLACE "\n" "\r\n" _content "${_content}")
  file(WRITE ${CMAKE_BINARY_DIR}/zip-text/${_name} "${_content}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${_source})
  install(FILES ${CMAKE_BINARY_DIR}/zip-text/${_name} DESTINATION . COMPONENT windows-zip)
endforeach()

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
