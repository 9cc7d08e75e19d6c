// The 256-bit scan for LASX on LoongArch, built apart (divisors/scans.hpp).
#include "remainder_scan.hpp"

DEFINE_VECTOR_SCAN(any_remainder_is_zero_256_lasx, lanes_256, )
