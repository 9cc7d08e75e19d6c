# Cross build for 32-bit x86 Linux (Debian's i386, i686 and later) with Debian's cross
# compiler; the rest is its row in cmake/targets.txt. Debian's baseline promises no SSE2: the
# tests run on qemu's default processor, which has it, and once more on a Pentium III, which
# has only SSE.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
