# What every cross build for Linux with Debian's cross compilers shares; the toolchain files
# set gnu_type (the compiler's prefix), CMAKE_SYSTEM_PROCESSOR and qemu (the emulator) first.
#
# Tests run the programs under qemu-user (package qemu-user) against the target's own C and
# C++ libraries as Debian installs them through multiarch (dpkg --add-architecture; packages
# libc6 and libstdc++6 of the target), which are also the ones the Debian package depends on.
# The cross compiler's copies under /usr/<gnu_type> are for linking only: another Debian
# revision of them, they must not be mixed with the multiarch ones by the loader.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${gnu_type}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${gnu_type})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu})
