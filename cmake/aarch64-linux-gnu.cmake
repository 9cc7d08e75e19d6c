# Cross build for 64-bit ARM Linux (Debian and Raspberry Pi OS for arm64, ARM servers) with
# Debian's cross compiler; the rest is its row in cmake/targets.txt.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
