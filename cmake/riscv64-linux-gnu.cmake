# Cross build for 64-bit RISC-V Linux (Debian's riscv64, RV64GC) with Debian's cross compiler
# (packages g++-riscv64-linux-gnu and libc6-dev-riscv64-cross). Its search is the scalar one
# (see the README).
set(gnu_type riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(qemu qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Its emulated tests take the small sample, which keeps the test command within its time.
set(TEILERMENGE_EMULATED_SAMPLE small)
set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "32")
# Debian 12 has no riscv64 packages: the programs run against the cross compiler's own copies
# of the libraries, the only ones there are.
set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /usr/${gnu_type})
# Nor symbols files of them for dpkg-shlibdeps: the Debian package's Depends are read off the
# program's version needs (cmake/depends-from-version-needs.cmake).
set(TEILERMENGE_DEPENDS_FROM_VERSION_NEEDS ON)
