// The 128-bit scan for RISC-V's vector extension, built apart (divisors/scans.hpp).
#include "remainder_scan.hpp"

bool any_remainder_is_zero_128_v(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_128>(first, step, count);
}
