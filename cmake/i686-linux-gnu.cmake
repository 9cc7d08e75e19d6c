# Cross build for 32-bit x86 Linux (Debian's i386, i686 and later) with Debian's cross compiler
# (packages g++-i686-linux-gnu and libc6-dev-i386-cross).
set(gnu_type i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(qemu qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Its emulated tests take the small sample, which keeps the test command within its time.
set(TEILERMENGE_EMULATED_SAMPLE small)
# Debian's baseline promises no SSE2: the tests run on qemu's default processor, which has it,
# and once more on a Pentium III, which has only SSE.
set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "128 32")
set(TEILERMENGE_EMULATOR_WITHOUT_VECTORS ${qemu} -cpu pentium3)
