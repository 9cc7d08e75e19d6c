# Cross build for 64-bit LoongArch Linux (Debian's loong64, LA64 v1.0 with its 128-bit LSX, as
# Debian's compiler builds by default) with Debian 13's cross compiler; the rest is its row in
# cmake/targets.txt. The tests run on a 3A5000's core (la464), which also has the 256-bit LASX,
# and once more on the same core without LASX.
set(CMAKE_SYSTEM_PROCESSOR loongarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
