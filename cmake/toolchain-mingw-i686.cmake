# The Windows tree: 32-bit Windows binaries from the same sources, with mingw-w64.
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
# Its tests run under Wine (the emulator below), each in the tree's own 32-bit prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(_quenlo_mingw i686-w64-mingw32)
# The posix flavour: std::thread and std::mutex on winpthreads.
set(CMAKE_C_COMPILER ${_quenlo_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_quenlo_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_quenlo_mingw}-windres)
set(CMAKE_OBJDUMP ${_quenlo_mingw}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_quenlo_mingw})
# Build tools (javac, msibuild) come from the host; libraries and headers from the target.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
