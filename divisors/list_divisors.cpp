#include "divisors.hpp"
#include "remainder_scan.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <utility>
#include <vector>

namespace {

// x86-64 compilers build the 256- and 512-bit scans for their own target, so that one program
// serves every x86-64 processor and picks the widest at run time.
#if defined(SCAN_IN_VECTOR_LANES) && defined(__x86_64__)
#define CHOOSE_X86_WIDTH_AT_RUN_TIME 1
#endif
#if defined(CHOOSE_X86_WIDTH_AT_RUN_TIME) || defined(LANES_256_IN_A_FILE_OF_THEIR_OWN)
#define SCAN_256_BITS 1
#endif

#ifdef SCAN_IN_VECTOR_LANES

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

#ifdef LANES_256_IN_A_FILE_OF_THEIR_OWN
bool any_remainder_is_zero_256(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_256_apart(first, step, count);
}
#endif

#ifdef LANES_128_IN_A_FILE_OF_THEIR_OWN
bool any_remainder_is_zero_128(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_128_apart(first, step, count);
}
#else
[[LANES_128_TARGET]] bool any_remainder_is_zero_128(std::uint32_t first, std::uint32_t step,
                                                    std::uint32_t count) {
    return any_remainder_is_zero_in_lanes<lanes_128>(first, step, count);
}
#endif

#endif

bool any_remainder_is_zero_32(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    return any_remainder_is_zero_plainly(first, step, 0, count);
}

using remainder_scan = bool (*)(std::uint32_t first, std::uint32_t step, std::uint32_t count);

// Each width in bits with its scan, widest first.
constexpr std::array scans_by_width{
#ifdef CHOOSE_X86_WIDTH_AT_RUN_TIME
    std::pair{512U, &any_remainder_is_zero_512},
#endif
#ifdef SCAN_256_BITS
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
#ifdef LANES_256_IN_A_FILE_OF_THEIR_OWN
    if (bits == 256) {
        return has_256_bit_vector_unit();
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

bool any_remainder_is_zero_with_width(std::uint32_t first, std::uint32_t step, std::uint32_t count,
                                      unsigned vector_bits) {
    return scan_of_width(vector_bits)(first, step, count);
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
