# Cross build for 64-bit little-endian POWER Linux (Debian's ppc64el, POWER8 and later) with
# Debian's cross compiler (packages g++-powerpc64le-linux-gnu and libc6-dev-ppc64el-cross).
set(gnu_type powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(qemu qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
