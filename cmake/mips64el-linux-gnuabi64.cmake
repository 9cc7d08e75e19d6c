# Cross build for 64-bit little-endian MIPS Linux (Debian's mips64el, MIPS64 release 2 and
# later, such as Loongson 3) with Debian's cross compiler; the rest is its row in
# cmake/targets.txt. The tests run on a Loongson-3A4000, which has MSA, and once more on qemu's
# default processor, which has none. qemu does not refuse an MSA instruction there, it computes
# a wrong result: the run without MSA compares every list it searches.
set(CMAKE_SYSTEM_PROCESSOR mips64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
