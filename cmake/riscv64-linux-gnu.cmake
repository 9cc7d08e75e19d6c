# Cross build for 64-bit RISC-V Linux (Debian's riscv64, RV64GC) with Debian 13's cross
# compiler, GCC 14, the first of Debian's to make the vector extension's lanes; the rest is its
# row in cmake/targets.txt. The tests run on a processor with the vector extension (VLEN 128),
# and once more on qemu's RV64GC without it.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
