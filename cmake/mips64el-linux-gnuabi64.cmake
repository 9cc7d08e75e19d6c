# Cross build for 64-bit little-endian MIPS Linux (Debian's mips64el, MIPS64 release 2 and
# later, such as Loongson 3) with Debian's cross compiler (packages g++-mips64el-linux-gnuabi64
# and libc6-dev-mips64el-cross).
set(gnu_type mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(qemu qemu-mips64el)
set(debian_architecture mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Its emulated tests take the small sample, which keeps the test command within its time.
set(TEILERMENGE_EMULATED_SAMPLE small)
# The tests run on a Loongson-3A4000, which has MSA, and once more on qemu's default processor,
# which has none. qemu does not refuse an MSA instruction there, it computes a wrong result: the
# run without MSA compares every list it searches.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR} -cpu Loongson-3A4000)
set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "128 32")
set(TEILERMENGE_EMULATOR_WITHOUT_VECTORS ${qemu} -L ${target_libraries}/root)
