# Cross build for IBM Z Linux (Debian's s390x, z196 and later, big-endian) with Debian's cross
# compiler (packages g++-s390x-linux-gnu and libc6-dev-s390x-cross).
set(gnu_type s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(qemu qemu-s390x)
set(debian_architecture s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# Its emulated tests take the small sample, which keeps the test command within its time.
set(TEILERMENGE_EMULATED_SAMPLE small)
# The tests run on qemu's default processor, which has the vector facility of the z13, and once
# more on the same without it.
set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "128 32")
set(TEILERMENGE_EMULATOR_WITHOUT_VECTORS ${CMAKE_CROSSCOMPILING_EMULATOR} -cpu qemu,vx=off,vxeh=off)
