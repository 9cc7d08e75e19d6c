// The 256-bit scan for LASX on LoongArch, built apart (divisors/scans.hpp).
#include "remainder_scan.hpp"

bool any_remainder_is_zero_256_lasx(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_256>(first, step, count);
}
