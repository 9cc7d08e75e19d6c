#include "divisors.hpp"

#include <array>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

namespace {

// Candidates checked between two chances to write a divisor: a few microseconds of work.
constexpr std::uint32_t block_size = 1U << 16;

bool any_remainder_is_zero_plainly(std::uint32_t first, std::uint32_t step, std::uint32_t from,
                                   std::uint32_t count) {
    bool found = false;
    for (std::uint32_t i = from; i < count; ++i) {
        found |= first - i * step == 0;
    }
    return found;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define SCAN_IN_VECTOR_LANES 1
#endif

#ifdef SCAN_IN_VECTOR_LANES

using lanes_512 = std::uint32_t __attribute__((vector_size(64)));
using lanes_256 = std::uint32_t __attribute__((vector_size(32)));
using lanes_128 = std::uint32_t __attribute__((vector_size(16)));

// Whether any of the remainders first, first - step, first - 2 * step, ... (count of them) is
// 0. Four rows of lanes, as many as one vector register holds, take neighbouring candidates
// side by side, each row a step of its own ahead of the last, so that neither a division nor
// a chain of dependent subtractions holds them back.
template <typename lanes>
[[gnu::always_inline]] inline bool
any_remainder_is_zero_in_lanes(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    constexpr std::uint32_t lane_count = sizeof(lanes) / sizeof(std::uint32_t);
    constexpr std::uint32_t rows = 4;
    constexpr std::uint32_t stride = rows * lane_count;
    lanes offsets{};
    for (std::uint32_t lane = 0; lane < lane_count; ++lane) {
        offsets[lane] = lane;
    }
    const std::uint32_t row_step = lane_count * step;
    const std::uint32_t stride_step = stride * step;
    lanes row0 = first - offsets * step;
    lanes row1 = row0 - row_step;
    lanes row2 = row1 - row_step;
    lanes row3 = row2 - row_step;
    // Each lane ends up 0 where one of its remainders was 0. Where the vector unit has an
    // unsigned minimum (every width from 256 bits), one instruction a row keeps the smallest
    // remainder; the 128-bit baseline lacks it and keeps the results of comparisons with 0.
    constexpr bool has_unsigned_minimum = sizeof(lanes) > 16;
    lanes zero_seen = has_unsigned_minimum ? ~lanes{} : lanes{};
    std::uint32_t i = 0;
    for (; count - i >= stride; i += stride) {
        if constexpr (has_unsigned_minimum) {
            const lanes smaller01 = row0 < row1 ? row0 : row1;
            const lanes smaller23 = row2 < row3 ? row2 : row3;
            const lanes smaller_row = smaller01 < smaller23 ? smaller01 : smaller23;
            zero_seen = smaller_row < zero_seen ? smaller_row : zero_seen;
        } else {
            zero_seen |= (row0 == 0) | (row1 == 0) | (row2 == 0) | (row3 == 0);
        }
        row0 -= stride_step;
        row1 -= stride_step;
        row2 -= stride_step;
        row3 -= stride_step;
    }
    bool found = false;
    for (std::uint32_t lane = 0; lane < lane_count; ++lane) {
        found |= has_unsigned_minimum ? zero_seen[lane] == 0 : zero_seen[lane] != 0;
    }
    return found || any_remainder_is_zero_plainly(first, step, i, count);
}

[[gnu::target("avx512f")]] bool any_remainder_is_zero_512(std::uint32_t first, std::uint32_t step,
                                                          std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_512>(first, step, count);
}

[[gnu::target("avx2")]] bool any_remainder_is_zero_256(std::uint32_t first, std::uint32_t step,
                                                       std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_256>(first, step, count);
}

bool any_remainder_is_zero_128(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_128>(first, step, count);
}

#endif

bool any_remainder_is_zero_32(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_plainly(first, step, 0, count);
}

using remainder_scan = bool (*)(std::uint32_t first, std::uint32_t step, std::uint32_t count);

// Each width in bits with its scan, widest first.
constexpr std::array scans_by_width{
#ifdef SCAN_IN_VECTOR_LANES
    std::pair{512U, &any_remainder_is_zero_512},
    std::pair{256U, &any_remainder_is_zero_256},
    std::pair{128U, &any_remainder_is_zero_128},
#endif
    std::pair{32U, &any_remainder_is_zero_32},
};

bool processor_runs(unsigned bits) {
#ifdef SCAN_IN_VECTOR_LANES
    if (bits == 512) {
        return __builtin_cpu_supports("avx512f");
    }
    if (bits == 256) {
        return __builtin_cpu_supports("avx2");
    }
#endif
    return bits <= 128;
}

remainder_scan scan_of_width(unsigned bits) {
    for (const auto& [width, scan] : scans_by_width) {
        if (width == bits) {
            return scan;
        }
    }
    return any_remainder_is_zero_32;
}

void write_divisor(std::ostream& out, std::uint32_t d) {
    out << ' ' << d;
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
            const std::uint32_t count = left < block_size ? left + 1 : block_size;
            if (any_remainder_is_zero(remainder, q, count)) {
                for (std::uint32_t i = 0; i < count; ++i) {
                    if (remainder - i * q == 0) {
                        write_divisor(out, d + i);
                    }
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

void list_divisors(std::ostream& out, std::uint32_t n) {
#ifdef TEILERMENGE_PLAIN_SEARCH
    list_divisors_plainly(out, n);
#else
    static const unsigned widest = usable_vector_widths().front();
    list_divisors_with_width(out, n, widest);
#endif
}

void list_divisors(std::uint32_t n) {
    list_divisors(std::cout, n);
}
