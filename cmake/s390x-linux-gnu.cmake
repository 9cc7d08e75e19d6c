# Cross build for IBM Z Linux (Debian's s390x, z196 and later, big-endian) with Debian's cross
# compiler; the rest is its row in cmake/targets.txt. The tests run on qemu's default
# processor, which has the vector facility of the z13, and once more on the same without it.
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
