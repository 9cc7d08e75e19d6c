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

// The search's building block: whether any of the remainders first, first - step,
// first - 2 * step, ... (count of them, each below 2^31) is 0.
using remainder_scan = bool (*)(std::uint32_t first, std::uint32_t step, std::uint32_t count);

// The vector widths in bits that the search can use on this processor, widest first (32 is
// one candidate at a time), the one list_divisors takes, and the search with a given one of
// them: for tests and benchmarks, which try each. The output is the same with every width. A
// width the processor does not run is refused: nothing is written, and the answer is false.
const std::vector<unsigned>& usable_vector_widths();
unsigned chosen_vector_width();
bool list_divisors_with_width(std::ostream& out, std::uint32_t n, unsigned vector_bits);
// Every width the search is built to scan at, widest first, each with the vector unit the
// processor is asked for, as Linux names it in /proc/cpuinfo ("" where none is asked for: the
// build's baseline has it, or it is the scalar scan of 32 bits), and its scan.
struct vector_width {
    unsigned bits;
    std::string_view unit;
    remainder_scan scan;
};
std::span<const vector_width> vector_widths_built();
// The scan that the search takes at a width the processor runs; nullptr at any other.
remainder_scan usable_scan_of_width(unsigned vector_bits);

// Candidates checked between two chances to write a divisor: a few microseconds of work.
constexpr std::uint32_t search_block_size = 1U << 16;
