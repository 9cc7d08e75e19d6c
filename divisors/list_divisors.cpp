#include "divisors.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>
#if defined(__arm__) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace {

bool any_remainder_is_zero_plainly(std::uint32_t first, std::uint32_t step, std::uint32_t from,
                                   std::uint32_t count) {
    bool found = false;
    for (std::uint32_t i = from; i < count; ++i) {
        found |= first - i * step == 0;
    }
    return found;
}

// GCC and clang: GNU vector extensions, whose lanes become the target's own vector
// instructions. MSVC lacks them and keeps the scalar scan, and so does 32-bit x86, whose eight
// vector registers cannot hold the rows and accumulators: they would be spilled on every pass.
#if defined(__GNUC__) && !defined(__i386__)
#define SCAN_IN_VECTOR_LANES 1
#endif

// x86-64 compilers build the 256- and 512-bit scans for their own target, so that one program
// serves every x86-64 processor and picks the widest at run time.
#if defined(SCAN_IN_VECTOR_LANES) && defined(__x86_64__)
#define CHOOSE_X86_WIDTH_AT_RUN_TIME 1
#endif

// The 128-bit lanes are real only on a 128-bit vector unit; elsewhere the compiler would
// emulate them, slower than the scalar scan. 32-bit ARM Linux (armhf): Debian's baseline
// promises no NEON, yet every Raspberry Pi since the second has it, so these lanes are built
// for NEON and chosen when the kernel reports it. Everywhere else the baseline decides: SSE2 on
// x86-64, NEON on ARM64, AltiVec on POWER, and on WebAssembly the build (-msimd128), since a
// module cannot ask: the web page loads the one built with SIMD where the browser runs it.
#if defined(SCAN_IN_VECTOR_LANES) && defined(__arm__) && !defined(__ARM_NEON) && defined(__linux__)
#define LANES_128_TARGET gnu::target("fpu=neon")
bool has_128_bit_vector_unit() {
    return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
}
#elif defined(__SSE2__) || defined(__ARM_NEON) || defined(__ALTIVEC__) || defined(__wasm_simd128__)
#define LANES_128_TARGET
bool has_128_bit_vector_unit() {
    return true;
}
#else
#define LANES_128_TARGET
bool has_128_bit_vector_unit() {
    return false;
}
#endif

#ifdef SCAN_IN_VECTOR_LANES

// Rows of lanes where no three-input OR is at hand. WebAssembly (emscripten): the browser's
// compiler keeps fewer vectors in registers than the processor under it has (Firefox spills
// from six rows on, and then runs at a third of the speed); five rows run in every engine as
// fast as seven in the best. Everywhere else seven, which fill the sixteen registers.
#ifdef __wasm__
constexpr unsigned rows_of_two_input_lanes = 5;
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
template <typename lanes>
[[gnu::always_inline]] inline bool
any_remainder_is_zero_in_lanes(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    constexpr std::uint32_t lane_count = sizeof(lanes) / sizeof(std::uint32_t);
    // Enough independent rows to keep every vector port busy, few enough that rows, their
    // accumulators and the step stay in the sixteen registers of SSE2, AVX2 and 32-bit NEON.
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
    std::array<lanes, rows> less_one{};
    less_one[0] = (first - 1) - offsets * step;
#pragma GCC unroll 16
    for (unsigned row = 1; row < rows; ++row) {
        less_one[row] = less_one[row - 1] - row_step;
    }
    std::array<lanes, accumulators> zero_seen{};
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

#ifdef CHOOSE_X86_WIDTH_AT_RUN_TIME
[[gnu::target("avx512f")]] bool any_remainder_is_zero_512(std::uint32_t first, std::uint32_t step,
                                                          std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_512>(first, step, count);
}

[[gnu::target("avx2")]] bool any_remainder_is_zero_256(std::uint32_t first, std::uint32_t step,
                                                       std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_256>(first, step, count);
}
#endif

[[LANES_128_TARGET]] bool any_remainder_is_zero_128(std::uint32_t first, std::uint32_t step,
                                                    std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_128>(first, step, count);
}

#endif

bool any_remainder_is_zero_32(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_plainly(first, step, 0, count);
}

using remainder_scan = bool (*)(std::uint32_t first, std::uint32_t step, std::uint32_t count);

// Each width in bits with its scan, widest first.
constexpr std::array scans_by_width{
#ifdef CHOOSE_X86_WIDTH_AT_RUN_TIME
    std::pair{512U, &any_remainder_is_zero_512},
    std::pair{256U, &any_remainder_is_zero_256},
#endif
#ifdef SCAN_IN_VECTOR_LANES
    std::pair{128U, &any_remainder_is_zero_128},
#endif
    std::pair{32U, &any_remainder_is_zero_32},
};

bool processor_runs(unsigned bits) {
#ifdef CHOOSE_X86_WIDTH_AT_RUN_TIME
    if (bits == 512) {
        return __builtin_cpu_supports("avx512f");
    }
    if (bits == 256) {
        return __builtin_cpu_supports("avx2");
    }
#endif
    return bits == 32 || (bits == 128 && has_128_bit_vector_unit());
}

remainder_scan scan_of_width(unsigned bits) {
    for (const auto& [width, scan] : scans_by_width) {
        if (width == bits) {
            return scan;
        }
    }
    return any_remainder_is_zero_32;
}

// " d" in one write: the stream's locale cannot group or pad the digits, and a write that fails
// is the last this divisor tries.
void write_divisor(std::ostream& out, std::uint32_t d) {
    std::array<char, 11> text{' '};
    const char* const end = std::to_chars(text.data() + 1, text.data() + text.size(), d).ptr;
    out.write(text.data(), end - text.data());
}

} // namespace

void list_divisors_plainly(std::ostream& out, std::uint32_t n) {
    // The test sits before the increment, so that d never wraps past n = 4294967295.
    for (std::uint32_t d = 1;; ++d) {
        if (n % d == 0) {
            write_divisor(out, d);
        }
        if (d == n) {
            break;
        }
    }
}

// Every candidate d from 1 to n gets its remainder n - q * d, with q = n / d, and is a divisor
// exactly when that is 0. Candidates are taken in runs that share one quotient q: the run
// starting at d ends at n / q, and since q * d' <= n < (q + 1) * d' for every d' in it, the
// remainder of each next candidate is exactly q less than that of the one before. One
// division per run thus gives every remainder in it by subtraction. Past the square root of n
// the runs grow long (the last one, q = 1, holds half of all candidates), and there the
// subtractions run in vector lanes.
void list_divisors_with_width(std::ostream& out, std::uint32_t n, unsigned vector_bits) {
    const remainder_scan any_remainder_is_zero = scan_of_width(vector_bits);
    std::uint32_t d = 1;
    for (;;) {
        const std::uint32_t q = n / d;
        const std::uint32_t run_end = n / q;
        std::uint32_t remainder = n - q * d;
        for (;;) {
            const std::uint32_t left = run_end - d;
            const std::uint32_t count = left < search_block_size ? left + 1 : search_block_size;
            if (any_remainder_is_zero(remainder, q, count)) {
                for (std::uint32_t i = 0; i < count; ++i) {
                    if (remainder - i * q == 0) {
                        write_divisor(out, d + i);
                    }
                }
                // Nobody sees the rest of a list whose output has failed.
                if (out.bad()) {
                    return;
                }
            }
            if (count == left + 1) {
                break;
            }
            d += count;
            remainder -= count * q;
        }
        if (run_end == n) {
            return;
        }
        d = run_end + 1;
    }
}

const std::vector<unsigned>& usable_vector_widths() {
    // Asked of the processor once, when the program first searches.
    static const std::vector<unsigned> usable = [] {
        std::vector<unsigned> widths;
        for (const auto& [width, scan] : scans_by_width) {
            if (processor_runs(width)) {
                widths.push_back(width);
            }
        }
        return widths;
    }();
    return usable;
}

unsigned chosen_vector_width() {
    static const unsigned widest = usable_vector_widths().front();
    return widest;
}

void list_divisors(std::ostream& out, std::uint32_t n) {
#ifdef TEILERMENGE_PLAIN_SEARCH
    list_divisors_plainly(out, n);
#else
    list_divisors_with_width(out, n, chosen_vector_width());
#endif
}

void list_divisors(std::uint32_t n) {
    list_divisors(std::cout, n);
}
