# Cross build for 32-bit little-endian MIPS Linux (Debian's mipsel, MIPS32 release 2 and
# later) with Debian's cross compiler (packages g++-mipsel-linux-gnu and
# libc6-dev-mipsel-cross). Its search is the scalar one (see the README).
set(gnu_type mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(qemu qemu-mipsel)
set(debian_architecture mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Its emulated tests take the small sample, which keeps the test command within its time.
set(TEILERMENGE_EMULATED_SAMPLE small)
set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "32")
