# Cross build for 64-bit RISC-V Linux (Debian's riscv64, RV64GC) with Debian's cross compiler;
# the rest is its row in cmake/targets.txt. Its search is the scalar one.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
