// The 256-bit scan for LASX, on LoongArch: this file alone is built with -mlasx, so that no
// LASX instruction reaches code that runs before the processor has been asked for the unit.

#include "remainder_scan.hpp"

#ifdef __loongarch_asx
bool any_remainder_is_zero_256_apart(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_256>(first, step, count);
}
#endif
