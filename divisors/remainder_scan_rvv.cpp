// The 128-bit scan for RISC-V's vector extension: this file alone is built with it
// (-march=rv64gcv), so that no vector instruction reaches code that runs before the processor
// has been asked for the unit.

#include "remainder_scan.hpp"

#if defined(__riscv_vector) && defined(RISCV_VECTOR_LANES)
bool any_remainder_is_zero_128_apart(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_128>(first, step, count);
}
#endif
