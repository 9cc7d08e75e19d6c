# Cross build for 32-bit ARM Linux with soft-float calls (Debian's armel, ARMv5TE and later:
# older Raspberry Pis, NAS boxes and plug computers) with Debian's cross compiler; the rest is
# its row in cmake/targets.txt. The tests run on qemu's default processor, which has NEON, and
# once more on an ARM926, an ARMv5TE without it.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
