# Cross-building for Windows (win32) with Debian's mingw-w64: every Windows from XP SP3 on.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(_triple i686-w64-mingw32)
set(VELLORIN_WINDOWS_MINIMUM XP)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
