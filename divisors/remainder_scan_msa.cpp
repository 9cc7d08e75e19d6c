// The 128-bit scan for MSA, on 64-bit MIPS: this file alone is built with -mmsa, so that no
// MSA instruction reaches code that runs before the processor has been asked for the unit.

#include "remainder_scan.hpp"

#ifdef __mips_msa
bool any_remainder_is_zero_128_apart(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_128>(first, step, count);
}
#endif
