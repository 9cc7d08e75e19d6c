#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

// Writes " d" for every divisor d of n (1 <= n), in ascending order, each as soon as it is
// known. No line end follows. The search ends early once the stream has failed.
void list_divisors(std::ostream& out, std::uint32_t n);
void list_divisors(std::uint32_t n);

// The same list from one remainder operation per candidate: slow, and obviously right.
void list_divisors_plainly(std::ostream& out, std::uint32_t n);

// The vector widths in bits that the search can use on this processor, widest first (32 is
// one candidate at a time), the one list_divisors takes, and the search with a given one of
// them: for tests and benchmarks, which try each. The output is the same with every width.
const std::vector<unsigned>& usable_vector_widths();
unsigned chosen_vector_width();
// Every width the search is built to scan at, widest first, each with the vector unit the
// processor is asked for, as Linux names it in /proc/cpuinfo ("" where none is asked for: the
// build's baseline has it, or it is the scalar scan of 32 bits).
struct vector_width {
    unsigned bits;
    std::string_view unit;
};
std::span<const vector_width> vector_widths_built();
void list_divisors_with_width(std::ostream& out, std::uint32_t n, unsigned vector_bits);
// The search's building block, for tests: whether any of the remainders first, first - step,
// first - 2 * step, ... (count of them, each below 2^31) is 0, by the scan of that width.
bool any_remainder_is_zero_with_width(std::uint32_t first, std::uint32_t step, std::uint32_t count,
                                      unsigned vector_bits);

// Candidates checked between two chances to write a divisor: a few microseconds of work.
constexpr std::uint32_t search_block_size = 1U << 16;
