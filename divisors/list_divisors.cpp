#include "divisors.hpp"
#include "remainder_scan.hpp"
#include "scans.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

// The scans built apart, each compiled from divisors/scan_apart.cpp.
#define DECLARE_APART(bits, unit, asked)                                                           \
    bool any_remainder_is_zero_##bits##_##unit(std::uint32_t first, std::uint32_t step,            \
                                               std::uint32_t count);
#define NOTHING(...)
EVERY_VECTOR_SCAN(NOTHING, NOTHING, DECLARE_APART)

// The units that divisors/scans.cmake builds apart for this processor, " vx " for instance, must
// be those that the list builds apart: one that the list lacks fails here, one that the build
// lacks fails to link.
#if !defined(TEILERMENGE_SCANS_BUILT_APART)
#define TEILERMENGE_SCANS_BUILT_APART " "
#endif
constexpr std::string_view units_built_apart = TEILERMENGE_SCANS_BUILT_APART;
constexpr std::size_t words_in(std::string_view text) {
    std::size_t words = 0;
    for (std::size_t k = 1; k < text.size(); ++k) {
        words += text[k] == ' ' && text[k - 1] != ' ';
    }
    return words;
}
#define COUNT_APART(bits, unit, asked)                                                             \
    +static_cast<std::size_t>(units_built_apart.find(" " #unit " ") != std::string_view::npos)
static_assert(words_in(units_built_apart) ==
                  std::size_t{0} EVERY_VECTOR_SCAN(NOTHING, NOTHING, COUNT_APART),
              "divisors/scans.cmake builds a scan apart that divisors/scans.hpp does not list");

namespace {

// The scans built here: in the build's baseline, or for a function target.
#define DEFINE_FOR_TARGET(bits, unit, target, asked)                                               \
    DEFINE_VECTOR_SCAN(any_remainder_is_zero_##bits##_##unit, lanes_##bits, target)
#define DEFINE_IN_BASELINE(bits, unit) DEFINE_FOR_TARGET(bits, unit, , true)
EVERY_VECTOR_SCAN(DEFINE_IN_BASELINE, DEFINE_FOR_TARGET, NOTHING)

// On a cache line of its own: its loop, seven instructions, ran a third slower on AMD Zen 3 where
// the code before it had moved it across a line's end.
[[gnu::aligned(64)]] bool any_remainder_is_zero_32(std::uint32_t first, std::uint32_t step,
                                                   std::uint32_t count) {
    return any_remainder_is_zero_plainly(first, step, 0, count);
}

struct scan {
    vector_width width;
    bool (*processor_runs)();
};

// Every scan of the list, widest first, with its question to the processor.
#define IN_BASELINE_ENTRY(bits, unit)                                                              \
    scan{{bits, "", &any_remainder_is_zero_##bits##_##unit}, [] { return true; }},
#define ASKED_ENTRY(bits, unit, asked)                                                             \
    scan{{bits, #unit, &any_remainder_is_zero_##bits##_##unit}, [] { return (asked) != 0; }},
#define FOR_TARGET_ENTRY(bits, unit, target, asked) ASKED_ENTRY(bits, unit, asked)
constexpr std::array scans{
    EVERY_VECTOR_SCAN(IN_BASELINE_ENTRY, FOR_TARGET_ENTRY, ASKED_ENTRY) // and the scalar scan:
    scan{{32, "", &any_remainder_is_zero_32}, [] { return true; }},
};

// The scans the processor runs, widest first: the list is filtered once, when the program
// first searches, and the search, the widths and the tests all read it. Taken from it, the scan
// stays a call through a pointer even where the scalar scan is the only one built: inlined,
// that scan ran a third slower in V8 (WebAssembly without SIMD). A fixed array, where a vector
// of these records brought throwing code into the WebAssembly program's glue.
std::span<const vector_width> usable_scans() {
    static const auto usable = [] {
        struct {
            std::array<vector_width, scans.size()> widths{};
            std::size_t count = 0;
        } runs;
        for (const scan& s : scans) {
            if (s.processor_runs()) {
                runs.widths[runs.count++] = s.width;
            }
        }
        return runs;
    }();
    return {usable.widths.data(), usable.count};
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
namespace {

void list_divisors_with(std::ostream& out, std::uint32_t n, remainder_scan any_remainder_is_zero) {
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

} // namespace

remainder_scan usable_scan_of_width(unsigned vector_bits) {
    for (const vector_width& width : usable_scans()) {
        if (width.bits == vector_bits) {
            return width.scan;
        }
    }
    return nullptr;
}

bool list_divisors_with_width(std::ostream& out, std::uint32_t n, unsigned vector_bits) {
    const remainder_scan scan = usable_scan_of_width(vector_bits);
    if (scan == nullptr) {
        return false;
    }
    list_divisors_with(out, n, scan);
    return true;
}

const std::vector<unsigned>& usable_vector_widths() {
    static const std::vector<unsigned> widths = [] {
        std::vector<unsigned> bits;
        for (const vector_width& width : usable_scans()) {
            bits.push_back(width.bits);
        }
        return bits;
    }();
    return widths;
}

// Every width the list holds, as it stands.
constexpr auto widths_built = [] {
    std::array<vector_width, scans.size()> widths{};
    for (std::size_t k = 0; k < scans.size(); ++k) {
        widths[k] = scans[k].width;
    }
    return widths;
}();

std::span<const vector_width> vector_widths_built() {
    return widths_built;
}

unsigned chosen_vector_width() {
    return usable_scans().front().bits;
}

void list_divisors(std::ostream& out, std::uint32_t n) {
#ifdef TEILERMENGE_PLAIN_SEARCH
    list_divisors_plainly(out, n);
#else
    list_divisors_with(out, n, usable_scans().front().scan);
#endif
}

void list_divisors(std::uint32_t n) {
    list_divisors(std::cout, n);
}
