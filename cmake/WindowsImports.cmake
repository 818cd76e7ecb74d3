# Included by src/CMakeLists.txt in Windows builds, where the programs are defined. Each program, as
# soon as it is linked, is checked against the oldest Windows it is meant for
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
