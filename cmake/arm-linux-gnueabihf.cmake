# Cross build for 32-bit ARM Linux (Debian's armhf, and Raspberry Pi OS 32-bit on the Raspberry
# Pi 2 and later) with Debian's cross compiler (packages g++-arm-linux-gnueabihf and
# libc6-dev-armhf-cross).
set(gnu_type arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# The tests run on qemu's default processor, which has NEON, and once more on a Cortex-R5F,
# which has the VFPv3-D16 of Debian's armhf baseline and no NEON.
set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "128 32")
set(TEILERMENGE_EMULATOR_WITHOUT_VECTORS ${qemu} -cpu cortex-r5f)
