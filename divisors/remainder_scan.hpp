#pragma once

// The scan of one run of candidates, which share one quotient, in vector lanes of each width and
// one at a time: for the search, and for the files that build a scan apart for a vector unit
// (divisors/scans.hpp lists them).

#include <cstdint>

// Each file that includes this has its own copy of all that follows (an anonymous namespace),
// so that the linker can never take the copy built for a vector unit where the processor lacks it.
namespace {

inline bool any_remainder_is_zero_plainly(std::uint32_t first, std::uint32_t step,
                                          std::uint32_t from, std::uint32_t count) {
    bool found = false;
    for (std::uint32_t i = from; i < count; ++i) {
        found |= first - i * step == 0;
    }
    return found;
}

// GCC and clang: GNU vector extensions.
#if defined(__GNUC__)

// Rows of lanes where no three-input OR is at hand: enough independent rows to keep every
// vector port busy, few enough that rows, their accumulators and the step stay in registers.
// Seven fill the sixteen of SSE2, AVX2 and 32-bit NEON. 32-bit x86 has eight: three rows.
// WebAssembly (emscripten): the browser's compiler keeps fewer vectors in registers than the
// processor under it has (Firefox spills from six rows on, and then runs at a third of the
// speed); five rows run in every engine as fast as seven in the best.
#if defined(__wasm__)
constexpr unsigned rows_of_two_input_lanes = 5;
#elif defined(__i386__)
constexpr unsigned rows_of_two_input_lanes = 3;
#else
constexpr unsigned rows_of_two_input_lanes = 7;
#endif

using lanes_512 = std::uint32_t __attribute__((vector_size(64)));
using lanes_256 = std::uint32_t __attribute__((vector_size(32)));
using lanes_128 = std::uint32_t __attribute__((vector_size(16)));

// Whether any of the remainders first, first - step, first - 2 * step, ... (count of them) is
// 0. Rows of lanes take neighbouring candidates side by side, each row a step of its own ahead
// of the last, so that no chain of dependent subtractions holds the vector unit back.
//
// Every remainder r in a run is below 2^31: r < d, and r <= n - d since q >= 1, so 2r < n + 1
// <= 2^32. Hence r is 0 exactly when r - 1, in 32 bits, has its top bit set. The lanes hold
// r - 1 for each candidate and OR it into an accumulator; the top bits of the accumulators tell
// at the end whether any candidate was a divisor.
//
// The template holds plain arrays: a compiler that inlines nothing across a change of target
// would not inline std::array's operator[] into a scan built for one.
template <typename lanes>
[[gnu::always_inline]] inline bool
any_remainder_is_zero_in_lanes(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    constexpr std::uint32_t lane_count = sizeof(lanes) / sizeof(std::uint32_t);
    // AVX-512 ORs two rows into an accumulator with one three-input instruction; elsewhere each
    // row has an accumulator of its own, since the compiler turns two ORs into one accumulator
    // into an OR of the rows first, which costs a register copy on two-operand SSE2.
    constexpr bool three_input_or = sizeof(lanes) == 64;
    constexpr unsigned rows = three_input_or ? 8 : rows_of_two_input_lanes;
    constexpr unsigned accumulators = three_input_or ? rows / 2 : rows;
    constexpr std::uint32_t stride = rows * lane_count;
    lanes offsets{};
    for (std::uint32_t lane = 0; lane < lane_count; ++lane) {
        offsets[lane] = lane;
    }
    const std::uint32_t row_step = lane_count * step;
    const std::uint32_t stride_step = stride * step;
    lanes less_one[rows]{};
    less_one[0] = (first - 1) - offsets * step;
#pragma GCC unroll 16
    for (unsigned row = 1; row < rows; ++row) {
        less_one[row] = less_one[row - 1] - row_step;
    }
    lanes zero_seen[accumulators]{};
    std::uint32_t left = count;
    for (; left >= stride; left -= stride) {
#pragma GCC unroll 16
        for (unsigned row = 0; row < rows; ++row) {
            zero_seen[row * accumulators / rows] |= less_one[row];
        }
#pragma GCC unroll 16
        for (unsigned row = 0; row < rows; ++row) {
            less_one[row] -= stride_step;
        }
    }
    lanes any_zero_seen{};
#pragma GCC unroll 16
    for (unsigned k = 0; k < accumulators; ++k) {
        any_zero_seen |= zero_seen[k];
    }
    std::uint32_t top_bits = 0;
    for (std::uint32_t lane = 0; lane < lane_count; ++lane) {
        top_bits |= any_zero_seen[lane];
    }
    return (top_bits >> 31) != 0 || any_remainder_is_zero_plainly(first, step, count - left, count);
}

#endif

} // namespace
