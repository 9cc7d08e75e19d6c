# Cross build for 32-bit ARM Linux with soft-float calls (Debian's armel, ARMv5TE and later:
# older Raspberry Pis, NAS boxes and plug computers) with Debian's cross compiler (packages
# g++-arm-linux-gnueabi and libc6-dev-armel-cross).
set(gnu_type arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(qemu qemu-arm)
set(debian_architecture armel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Its emulated tests take the small sample, which keeps the test command within its time.
set(TEILERMENGE_EMULATED_SAMPLE small)
# The tests run on qemu's default processor, which has NEON, and once more on an ARM926, an
# ARMv5TE without it.
set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "128 32")
set(TEILERMENGE_EMULATOR_WITHOUT_VECTORS ${CMAKE_CROSSCOMPILING_EMULATOR} -cpu arm926)
