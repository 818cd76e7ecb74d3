# Cross-building for Windows (win64) with Debian's mingw-w64: every Windows from 7 on.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_triple x86_64-w64-mingw32)
set(VELLORIN_WINDOWS_MINIMUM 7)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
