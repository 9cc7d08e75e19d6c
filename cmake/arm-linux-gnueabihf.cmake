# Cross build for 32-bit ARM Linux (Debian's armhf, and Raspberry Pi OS 32-bit on the Raspberry
# Pi 2 and later) with Debian's cross compiler; the rest is its row in cmake/targets.txt. The
# tests run on qemu's default processor, which has NEON, and once more on a Cortex-R5F, which
# has the VFPv3-D16 of Debian's armhf baseline and no NEON.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
