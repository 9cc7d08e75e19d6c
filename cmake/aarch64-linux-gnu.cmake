# Cross build for 64-bit ARM Linux (Debian and Raspberry Pi OS for arm64, ARM servers) with
# Debian's cross compiler (packages g++-aarch64-linux-gnu and libc6-dev-arm64-cross).
set(gnu_type aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
