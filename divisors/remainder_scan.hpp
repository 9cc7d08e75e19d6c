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
// The low halves' scan (rows_of_halves) ran in V8 at two thirds of the 32-bit scan's speed with
// five rows, and fastest with four.
constexpr unsigned rows_of_halves = 4;
#elif defined(__i386__)
constexpr unsigned rows_of_two_input_lanes = 3;
constexpr unsigned rows_of_halves = 3;
#else
constexpr unsigned rows_of_two_input_lanes = 7;
constexpr unsigned rows_of_halves = 7;
#endif

using lanes_512 = std::uint32_t __attribute__((vector_size(64)));
using lanes_256 = std::uint32_t __attribute__((vector_size(32)));
using lanes_128 = std::uint32_t __attribute__((vector_size(16)));

// Twice as many lanes of 16 bits in a vector of the same width, for the remainders' low halves:
// unsigned to subtract in, signed to take the least of, and as 64-bit words to read a comparison
// of them by.
template <typename lanes> struct halves_of;
#define HALVES_OF(bytes)                                                                           \
    template <> struct halves_of<std::uint32_t __attribute__((vector_size(bytes)))> {              \
        using type = std::uint16_t __attribute__((vector_size(bytes)));                            \
        using signed_type = std::int16_t __attribute__((vector_size(bytes)));                      \
        using words = std::uint64_t __attribute__((vector_size(bytes)));                           \
    };
HALVES_OF(64)
HALVES_OF(32)
HALVES_OF(16)
#undef HALVES_OF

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
any_remainder_is_zero_in_whole_lanes(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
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

// The low halves first: a remainder is 0 only where its low 16 bits are, and those follow the
// same subtraction in 16 bits, (r - i * q) mod 2^16 = (r mod 2^16) - i * (q mod 2^16), wrapping.
// A vector holds twice as many of them, so the scan takes the candidates in pieces, each in
// 16-bit lanes, and only a piece where some low half is 0 again in 32-bit lanes, which then
// decide for each of its candidates on the whole remainder. Every candidate is tested on its
// own remainder; a piece whose low halves are all other than 0 holds no divisor. A low half is
// 0 for about one candidate in 65536 that is no divisor, except where q mod 2^16 is a multiple
// of a large power of two: the low halves then repeat with a short period, and a piece where
// one is 0 is scanned again by the 32-bit scan. Such quotients have short runs (a run of
// quotient q holds about n / q^2 candidates): at most the 32-bit scan's time on few candidates
// comes on top.
//
// The lanes hold each low half plus 2^15, so that 0 becomes the least signed value, -2^15:
// every vector unit has a signed 16-bit minimum (SSE2's pminsw among them), and the least of
// each lane's values tells whether one of them was 0.
template <typename lanes, bool (*in_whole_lanes)(std::uint32_t, std::uint32_t, std::uint32_t)>
[[gnu::always_inline]] inline bool
any_remainder_is_zero_in_lanes(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    using halves = typename halves_of<lanes>::type;
    using signed_halves = typename halves_of<lanes>::signed_type;
    constexpr std::uint32_t lane_count = sizeof(halves) / sizeof(std::uint16_t);
    constexpr unsigned rows = rows_of_halves;
    constexpr std::uint32_t stride = rows * lane_count;
    // Long enough that taking the least of the lanes at its end costs little, short enough that
    // a piece scanned twice does too.
    constexpr std::uint32_t piece = 32 * stride;
    halves offsets{};
    for (std::uint32_t lane = 0; lane < lane_count; ++lane) {
        offsets[lane] = static_cast<std::uint16_t>(lane);
    }
    // The step as read anew for each piece and after each call of the 32-bit scan, so that no
    // vector made from it is kept across that call: 64-bit Windows keeps no vector's upper
    // half across a call, and would save it on a stack aligned for 128 bits only.
    const volatile std::uint32_t step_to_read = step;
    halves biased[rows]{};
    // The low halves of the candidates from start on, plus 2^15.
    const auto begin_at = [&](std::uint32_t start, std::uint32_t step_read) {
        biased[0] = static_cast<std::uint16_t>(first - start * step_read + 0x8000U) -
                    offsets * static_cast<std::uint16_t>(step_read);
        const auto row_step = static_cast<std::uint16_t>(lane_count * step_read);
#pragma GCC unroll 16
        for (unsigned row = 1; row < rows; ++row) {
            biased[row] = biased[row - 1] - row_step;
        }
    };
    begin_at(0, step);
    std::uint32_t done = 0;
    for (; count - done >= piece; done += piece) {
        const auto stride_step = static_cast<std::uint16_t>(stride * step_to_read);
        signed_halves least[rows];
#pragma GCC unroll 16
        for (unsigned row = 0; row < rows; ++row) {
            least[row] = __builtin_bit_cast(signed_halves, biased[row]);
            biased[row] -= stride_step;
        }
        // A loop, not unrolled whole: its length is known, and GCC on IBM Z would unroll it.
#pragma GCC unroll 1
        for (std::uint32_t left = piece - stride; left != 0; left -= stride) {
#pragma GCC unroll 16
            for (unsigned row = 0; row < rows; ++row) {
                const auto value = __builtin_bit_cast(signed_halves, biased[row]);
                least[row] = value < least[row] ? value : least[row];
            }
#pragma GCC unroll 16
            for (unsigned row = 0; row < rows; ++row) {
                biased[row] -= stride_step;
            }
        }
#pragma GCC unroll 16
        for (unsigned row = 1; row < rows; ++row) {
            least[0] = least[row] < least[0] ? least[row] : least[0];
        }
        // Whether a lane's least is -2^15, read 64 bits of the comparison at a time and in
        // registers: read lane by lane, each went through memory in WebAssembly, and the scan
        // took half as long again in V8; copied to an array, it went onto 64-bit Windows' stack.
        using words = typename halves_of<lanes>::words;
        const auto zero_seen = __builtin_bit_cast(words, least[0] == INT16_MIN);
        std::uint64_t any_zero_seen = 0;
#pragma GCC unroll 16
        for (std::uint32_t word = 0; word < sizeof(halves) / sizeof(std::uint64_t); ++word) {
            any_zero_seen |= zero_seen[word];
        }
        if (any_zero_seen != 0) {
            if (in_whole_lanes(first - done * step, step, piece)) {
                return true;
            }
            // Begun again after the piece, so that none of the low halves is kept in a
            // register while the 32-bit scan needs them all.
            begin_at(done + piece, step_to_read);
        }
    }
    return done != count && in_whole_lanes(first - done * step, step, count - done);
}

#endif

} // namespace

// Defines the scan `name` in lanes of that type, with the attributes given (a function target,
// or none): the low halves' scan, and the 32-bit scan as a function of its own, called only
// where a piece needs it, so that neither keeps the other's vectors in registers, where there
// are too few for both.
#define DEFINE_VECTOR_SCAN(name, lanes, ...)                                                       \
    namespace {                                                                                    \
    [[__VA_ARGS__, gnu::noinline]] bool                                                            \
        name##_in_whole_lanes(std::uint32_t first, std::uint32_t step, std::uint32_t count) {      \
        return any_remainder_is_zero_in_whole_lanes<lanes>(first, step, count);                    \
    }                                                                                              \
    }                                                                                              \
    [[__VA_ARGS__]] bool name(std::uint32_t first, std::uint32_t step, std::uint32_t count) {      \
        return any_remainder_is_zero_in_lanes<lanes, name##_in_whole_lanes>(first, step, count);   \
    }
