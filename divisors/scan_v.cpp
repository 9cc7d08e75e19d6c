// The 128-bit scan for RISC-V's vector extension, built apart (divisors/scans.hpp).
#include "remainder_scan.hpp"

DEFINE_VECTOR_SCAN(any_remainder_is_zero_128_v, lanes_128, )
