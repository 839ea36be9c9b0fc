# 32-bit Windows with mingw-w64's posix-threads compilers (the PDF writer
# compresses on a second thread), run under wine where a build runs its own
# programs (tests, test discovery).
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
# The static libraries scripts/build-windows-deps.sh makes are looked for in
# VIRELO_WINDOWS_DEPS (default: build-windows-deps/ in the source tree).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(triple i686-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

if(NOT VIRELO_WINDOWS_DEPS)
  set(VIRELO_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps)
endif()
get_filename_component(VIRELO_WINDOWS_DEPS ${VIRELO_WINDOWS_DEPS} ABSOLUTE)
set(VIRELO_WINDOWS_DEPS ${VIRELO_WINDOWS_DEPS} CACHE PATH "Cross-built static libraries")

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${VIRELO_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only the static libraries: the DLL ships as one file.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# Every program the build runs goes through the wine wrapper, which keeps a
# private prefix per build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
