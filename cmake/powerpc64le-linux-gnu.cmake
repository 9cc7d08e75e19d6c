# Cross build for 64-bit little-endian POWER Linux (Debian's ppc64el, POWER8 and later) with
# Debian's cross compiler; the rest is its row in cmake/targets.txt.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
