// The 128-bit scan for MSA on 64-bit MIPS, built apart (divisors/scans.hpp).
#include "remainder_scan.hpp"

DEFINE_VECTOR_SCAN(any_remainder_is_zero_128_msa, lanes_128, )
