# What every cross build for Linux with Debian's cross compilers shares. The toolchain file,
# named after the compiler's target (cmake/<triplet>.cmake), sets CMAKE_SYSTEM_PROCESSOR and
# includes this file, which reads the rest from the target's row in cmake/targets.txt.
#
# Tests run the programs under qemu-user (package qemu-user) against the target's own C and
# C++ libraries, as the row's libraries column says:
# - multiarch: as Debian installs them beside the machine's own (dpkg --add-architecture;
#   packages libc6 and libstdc++6 of the target), which are also the ones the Debian package
#   depends on. The cross compiler's copies under /usr/<triplet> are for linking only: another
#   Debian revision of them, they must not be mixed with the multiarch ones by the loader.
# - download: where multiarch cannot install them beside the build machine's own (Debian's
#   security updates of libc6 come for the build machine's architecture but not for this one,
#   and multiarch wants the same version of both), the configure fetches the target's library
#   packages with apt and unpacks them into the build (cmake/target-libraries.cmake), for the
#   emulator, which looks there first, and for dpkg-shlibdeps.
# - compiler: where Debian has no packages of the target at all, the cross compiler's own
#   copies, the only ones there are; and with no symbols files for dpkg-shlibdeps, the Debian
#   package's Depends are read off the program's version needs
#   (cmake/depends-from-version-needs.cmake).
get_filename_component(gnu_type ${CMAKE_PARENT_LIST_FILE} NAME_WE)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
target_row(${gnu_type})
set(debian ${row_debian})
set(TEILERMENGE_RPM_ARCHITECTURE ${row_rpm})
set(libraries ${row_libraries})
set(qemu ${row_emulator})
set(cpu ${row_cpu})
set(narrower_cpu ${row_narrower_cpu})
set(TEILERMENGE_EMULATED_SAMPLE ${row_sample})

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${gnu_type}-gcc)
set(CMAKE_CXX_COMPILER ${gnu_type}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${gnu_type})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(emulator ${qemu})
if(libraries STREQUAL "download")
  set(debian_architecture ${debian})
  set(target_libraries ${CMAKE_BINARY_DIR}/target-libraries)
  list(APPEND emulator -L ${target_libraries}/root)
elseif(libraries STREQUAL "compiler")
  list(APPEND emulator -L /usr/${gnu_type})
  set(TEILERMENGE_DEPENDS_FROM_VERSION_NEEDS ON)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${emulator})
if(NOT cpu STREQUAL "-")
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -cpu ${cpu})
endif()
if(narrower_cpu STREQUAL "default")
  set(TEILERMENGE_EMULATOR_NARROWER ${emulator})
elseif(NOT narrower_cpu STREQUAL "-")
  set(TEILERMENGE_EMULATOR_NARROWER ${emulator} -cpu ${narrower_cpu})
endif()
