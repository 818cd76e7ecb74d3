# Shared by the mingw-w64 toolchain files, which set CMAKE_SYSTEM_PROCESSOR, _triple and
# VELLORIN_WINDOWS_MINIMUM (XP or 7) first. The compilers are Debian's posix-thread ones; libgcc,
# libstdc++ and winpthread are linked statically, so the executable needs only the DLLs every
# Windows has. The headers offer only what the oldest Windows we support has, and the PE header
# names that version (older versions refuse to start the program rather than fail later).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(VELLORIN_WINDOWS_MINIMUM STREQUAL XP)
  set(_nt 0x0501)
  set(_major 5)
  set(_minor 1)
else()
  set(_nt 0x0601)
  set(_major 6)
  set(_minor 1)
endif()
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=${_nt} -DWINVER=${_nt}")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=${_nt} -DWINVER=${_nt}")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -static-libgcc -static-libstdc++ -Wl,--major-subsystem-version,${_major},--minor-subsystem-version,${_minor},--major-os-version,${_major},--minor-os-version,${_minor}")
