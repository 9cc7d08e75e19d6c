# What every cross build for Linux with Debian's cross compilers shares; the toolchain files
# set gnu_type (the compiler's prefix), CMAKE_SYSTEM_PROCESSOR and qemu (the emulator) first.
#
# Tests run the programs under qemu-user (package qemu-user) against the target's own C and
# C++ libraries as Debian installs them through multiarch (dpkg --add-architecture; packages
# libc6 and libstdc++6 of the target), which are also the ones the Debian package depends on.
# The cross compiler's copies under /usr/<gnu_type> are for linking only: another Debian
# revision of them, they must not be mixed with the multiarch ones by the loader.
#
# Where multiarch cannot install them beside the build machine's own (Debian's security updates
# of libc6 come for the build machine's architecture but not for armel, mips64el, mipsel and
# s390x, and multiarch wants the same version of both), the toolchain file names the target's
# Debian architecture first, as debian_architecture: the configure then fetches the target's
# library packages with apt and unpacks them into the build (cmake/target-libraries.cmake), for
# the emulator, which looks there first, and for dpkg-shlibdeps.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${gnu_type}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${gnu_type})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(DEFINED debian_architecture)
  set(target_libraries ${CMAKE_BINARY_DIR}/target-libraries)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L ${target_libraries}/root)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu})
endif()
