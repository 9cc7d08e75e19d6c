// The 128-bit scan for IBM Z's vector facility, built apart (divisors/scans.hpp).
#include "remainder_scan.hpp"

DEFINE_VECTOR_SCAN(any_remainder_is_zero_128_vx, lanes_128, )
