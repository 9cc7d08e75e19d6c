# Cross build for 32-bit little-endian MIPS Linux (Debian's mipsel, MIPS32 release 2 and
# later) with Debian's cross compiler; the rest is its row in cmake/targets.txt. Its search is
# the scalar one.
set(CMAKE_SYSTEM_PROCESSOR mips)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
