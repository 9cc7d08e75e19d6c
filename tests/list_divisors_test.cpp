#include "divisors/divisors.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <ostream>
#include <random>
#include <span>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>
#if defined(__riscv) && defined(__linux__)
#include <sys/auxv.h>
#endif

namespace {

// Under an emulator the long differential tests take a sample of their numbers, a tenth or
// less: every width, both ends of the range, the block boundaries, short and long runs stay.
bool emulated() {
    return std::getenv("TEILERMENGE_EMULATED") != nullptr;
}

// A smaller sample still of the numbers whose search covers most of the range: where the
// emulated processor searches one candidate at a time (it has no vector unit that the search
// uses), ten times as slow again, and where the toolchain says its emulator is slow.
bool small_sample() {
    const char* sample = std::getenv("TEILERMENGE_EMULATED");
    return sample != nullptr &&
           (std::string_view(sample) == "small" || chosen_vector_width() == 32);
}

std::string listed(std::uint32_t n) {
    std::ostringstream out;
    list_divisors(out, n);
    return out.str();
}

std::string listed_with_width(std::uint32_t n, unsigned vector_bits) {
    std::ostringstream out;
    EXPECT_TRUE(list_divisors_with_width(out, n, vector_bits)) << vector_bits << " bits";
    return out.str();
}

// Every width this processor can run must give the same list as the reference. Emulated, a
// large n other than the largest of all is searched at the chosen width only, and so is the
// largest of all in the small sample. A caller that has
// just searched at the chosen width (through list_divisors) leaves it out, which halves the
// longest emulated runs, where the chosen width is the scalar scan.
void expect_every_width_gives(std::uint32_t n, const std::string& expected,
                              bool chosen_width_searched = false) {
    const bool sampled = emulated() && n >= (1U << 26) && (n != 4294967295U || small_sample());
    for (const unsigned bits : usable_vector_widths()) {
        const bool chosen = bits == chosen_vector_width();
        if ((sampled && !chosen) || (chosen_width_searched && chosen)) {
            continue;
        }
        ASSERT_EQ(listed_with_width(n, bits), expected) << "n = " << n << ", " << bits << " bits";
    }
}

std::string listed_plainly(std::uint32_t n) {
    std::ostringstream out;
    list_divisors_plainly(out, n);
    return out.str();
}

struct listing_case {
    std::uint32_t n;
    std::string divisors;
};

std::string powers_of_two_up_to(std::uint32_t n) {
    std::string list;
    for (std::uint64_t power = 1; power <= n; power *= 2) {
        list += ' ';
        list += std::to_string(power);
    }
    return list;
}

std::vector<listing_case> listing_cases() {
    return {
        {1, " 1"},
        {6, " 1 2 3 6"},
        {7, " 1 7"},
        {12, " 1 2 3 4 6 12"},
        {2147483648U, powers_of_two_up_to(2147483648U)},
        {4294967291U, " 1 4294967291"},
        {4294967294U, " 1 2 2147483647 4294967294"},
        {4294967295U, " 1 3 5 15 17 51 85 255 257 771 1285 3855 4369 13107 21845 65535 65537"
                      " 196611 327685 983055 1114129 3342387 5570645 16711935 16843009 50529027"
                      " 84215045 252645135 286331153 858993459 1431655765 4294967295"},
    };
}

TEST(ListDivisors, WritesEachDivisorAfterOneSpaceInAscendingOrder) {
    for (const listing_case& row : listing_cases()) {
        if (small_sample() && row.n >= (1U << 26) && row.n != 4294967295U) {
            continue; // of the long searches, the largest of all
        }
        EXPECT_EQ(listed(row.n), row.divisors) << "n = " << row.n;
        expect_every_width_gives(row.n, row.divisors, true);
    }
}

// Standard output whose every write fails, as on a full disk, counting the writes it is given.
struct failing_output : std::streambuf {
    int writes = 0;
    std::streamsize xsputn(const char*, std::streamsize) override {
        ++writes;
        return 0;
    }
    int_type overflow(int_type) override {
        ++writes;
        return traits_type::eof();
    }
};

// Nobody sees the rest of a list whose output has failed: the search ends with the block of
// candidates in which a write failed. A write tried on a stream that has already failed sets
// failbit, so badbit alone shows that nothing more was tried. The prime's first block holds
// only 1; searched to its end it would write the prime itself too.
TEST(ListDivisors, EndsWithTheBlockWhoseWriteFailed) {
    for (const unsigned bits : usable_vector_widths()) {
        failing_output failing;
        std::ostream out(&failing);
        EXPECT_TRUE(list_divisors_with_width(out, 4294967291U, bits));
        EXPECT_EQ(failing.writes, 1) << bits << " bits";
        EXPECT_EQ(out.rdstate(), std::ios::badbit) << bits << " bits";
    }
}

std::vector<unsigned> widths_in(const char* text) {
    std::istringstream words(text);
    return {std::istream_iterator<unsigned>(words), std::istream_iterator<unsigned>()};
}

// What the system says of the processor's vector units, as Linux lists them in /proc/cpuinfo,
// in blocks apart by blank lines: x86's flags, ARM's and LoongArch's Features, IBM Z's features
// (one block for all processors), MIPS's ASEs implemented, RISC-V's isa, whose single letters
// after rv64 or rv32 are its extensions. A unit counts where every block with such a line lists
// it, and each width built where its unit does or where it asks for none. Where no line lists
// units, `fault` says so and no width is given. Units that the processor has and Linux does
// not list (`unlisted`) count in every block.
struct processor_report {
    std::vector<unsigned> widths;
    std::string fault;
};

void add_units(std::vector<std::string>& units, std::string_view key, const std::string& value) {
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
        if (key == "isa" && (word.starts_with("rv64") || word.starts_with("rv32"))) {
            for (const char letter : word.substr(4, word.find('_') - 4)) {
                units.emplace_back(1, letter);
            }
        }
        units.push_back(word);
    }
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    return first == std::string_view::npos ? "" : text.substr(first, last - first + 1);
}

// A width, and the unit the processor is asked for ("" for none).
struct unit_width {
    unsigned bits;
    std::string_view unit;
};

std::vector<unit_width> units_built() {
    std::vector<unit_width> units;
    for (const vector_width& width : vector_widths_built()) {
        units.push_back({width.bits, width.unit});
    }
    return units;
}

processor_report read_processor_report(std::istream& cpuinfo, const std::vector<unit_width>& built,
                                       const std::vector<std::string>& unlisted = {}) {
    std::vector<std::vector<std::string>> blocks{{}};
    std::string line;
    while (std::getline(cpuinfo, line)) {
        const auto colon = line.find(':');
        if (trimmed(line).empty() && !blocks.back().empty()) {
            blocks.emplace_back();
        }
        if (colon == std::string::npos) {
            continue;
        }
        const std::string_view key = trimmed(std::string_view(line).substr(0, colon));
        if (key == "flags" || key == "Features" || key == "features" || key == "ASEs implemented" ||
            key == "isa") {
            add_units(blocks.back(), key, line.substr(colon + 1));
        }
    }
    std::erase_if(blocks, [](const std::vector<std::string>& units) { return units.empty(); });
    for (std::vector<std::string>& units : blocks) {
        units.insert(units.end(), unlisted.begin(), unlisted.end());
    }
    if (blocks.empty()) {
        return {{},
                "no line of the report lists the processor's units (flags, Features, features, "
                "ASEs implemented or isa)"};
    }
    processor_report report;
    for (const unit_width& width : built) {
        const auto lists_unit = [&](const std::vector<std::string>& units) {
            return width.unit.empty() ||
                   std::find(units.begin(), units.end(), width.unit) != units.end();
        };
        if (std::all_of(blocks.begin(), blocks.end(), lists_unit)) {
            report.widths.push_back(width.bits);
        }
    }
    return report;
}

// RISC-V's vector length, which Linux leaves out of the report: each Zvl<bits>b up to the
// length of the processor's vector registers, as its longest vector of bytes gives it (the
// length that vsetvli sets, not the vlenb that the search reads). Asked only where the kernel
// says the vector extension is there; none elsewhere.
std::vector<std::string> unlisted_units() {
    std::vector<std::string> units;
#if defined(__riscv) && defined(__linux__)
    if ((getauxval(AT_HWCAP) & (1UL << ('V' - 'A'))) != 0) {
        unsigned long bytes = 0;
        __asm__ volatile(".option push\n.option arch, +v\nvsetvli %0, zero, e8, m1, ta, ma\n"
                         ".option pop"
                         : "=r"(bytes));
        for (unsigned long bits = 32; bits <= 8 * bytes; bits *= 2) {
            units.push_back("zvl" + std::to_string(bits) + "b");
        }
    }
#endif
    return units;
}

// The widths this processor can run: as whoever runs the tests knows them (an emulator's
// processor model), or else as the system reports them (TEILERMENGE_CPUINFO names the report
// of an emulated processor, or the file where Wine sees it), with what it leaves out.
processor_report widths_the_processor_has() {
    if (const char* known = std::getenv("TEILERMENGE_VECTOR_WIDTHS")) {
        return {widths_in(known), ""};
    }
    const char* named = std::getenv("TEILERMENGE_CPUINFO");
    const std::string path = named != nullptr ? named : "/proc/cpuinfo";
    std::ifstream cpuinfo(path);
    if (!cpuinfo.is_open()) {
        return {{}, "cannot read " + path};
    }
    processor_report report = read_processor_report(cpuinfo, units_built(), unlisted_units());
    if (!report.fault.empty()) {
        report.fault = path + ": " + report.fault;
    }
    return report;
}

// Real reports of processors, two or more each (tests/cpuinfo/README.md names them), and the
// widths each gets of its architecture's scans, as divisors/scans.hpp lists them.
TEST(ProcessorReport, GivesEachProcessorTheWidthsOfItsUnits) {
    const std::vector<unit_width> x86_64 = {{512, "avx512bw"}, {256, "avx2"}, {128, ""}, {32, ""}};
    const std::vector<unit_width> arm = {{128, "neon"}, {32, ""}};
    const std::vector<unit_width> ibm_z = {{128, "vx"}, {32, ""}};
    const std::vector<unit_width> riscv64 = {{256, "zvl256b"}, {128, "v"}, {32, ""}};
    const std::vector<unit_width> mips64 = {{128, "msa"}, {32, ""}};
    const std::vector<unit_width> loongarch = {{256, "lasx"}, {128, ""}, {32, ""}};
    struct report_case {
        const char* file;
        const std::vector<unit_width>& built;
        std::vector<unsigned> widths;
        std::vector<std::string> unlisted{};
    };
    const std::vector<report_case> cases = {
        {"x86-64-alder-lake.txt", x86_64, {256, 128, 32}},
        {"x86-64-haswell.txt", x86_64, {256, 128, 32}},
        {"x86-64-westmere.txt", x86_64, {128, 32}},
        {"x86-64-athlon-64.txt", x86_64, {128, 32}},
        {"arm-armada-xp.txt", arm, {32}},
        {"arm-cortex-a7.txt", arm, {128, 32}},
        {"s390x-zec12.txt", ibm_z, {32}},
        {"s390x-z13.txt", ibm_z, {128, 32}},
        {"riscv64-jh7110.txt", riscv64, {32}},
        // Its vector registers hold 256 bits, which its report does not say (see
        // unlisted_units): the report alone gives it the 128-bit scan.
        {"riscv64-spacemit-k1.txt", riscv64, {128, 32}},
        {"riscv64-spacemit-k1.txt",
         riscv64,
         {256, 128, 32},
         {"zvl32b", "zvl64b", "zvl128b", "zvl256b"}},
        {"mips-baikal-t1.txt", mips64, {128, 32}},
        {"loongarch-3a5000.txt", loongarch, {256, 128, 32}},
    };
    for (const report_case& c : cases) {
        std::ifstream cpuinfo(std::string(TEILERMENGE_CPUINFO_FIXTURES) + c.file);
        ASSERT_TRUE(cpuinfo.is_open()) << c.file;
        const processor_report report = read_processor_report(cpuinfo, c.built, c.unlisted);
        EXPECT_EQ(report.fault, "") << c.file;
        EXPECT_EQ(report.widths, c.widths) << c.file;
    }
}

// Where nothing in the report names the units, the test says so: it neither guesses nor throws.
TEST(ProcessorReport, SaysSoWhereNoLineListsTheUnits) {
    std::istringstream report("processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7\n\n"
                              "processor\t: 1\nvmx flags\t: ept\n\nno colon here\n:\n");
    const processor_report read = read_processor_report(report, units_built());
    EXPECT_EQ(read.widths, std::vector<unsigned>{});
    EXPECT_NE(read.fault, "");
}

// The widths the search is built for are those of its row of the table of targets
// (TEILERMENGE_ROW_WIDTHS, its widths column), and end with the scalar scan.
TEST(ListDivisors, IsBuiltForTheWidthsOfItsRow) {
    const char* row = std::getenv("TEILERMENGE_ROW_WIDTHS");
    if (row == nullptr) {
        GTEST_SKIP() << "the table of targets has no row for this processor";
    }
    std::vector<unsigned> built;
    for (const vector_width& width : vector_widths_built()) {
        built.push_back(width.bits);
    }
    EXPECT_EQ(built, widths_in(row));
    EXPECT_EQ(built.back(), 32U);
}

// Each width the processor runs is searched with its own scan of the list, the one built for
// that width, and the widest with the widest; any other width is refused, not searched with
// another scan.
TEST(ListDivisors, SearchesEachWidthWithItsOwnScanAndRefusesTheOthers) {
    for (const vector_width& width : vector_widths_built()) {
        const bool usable = std::find(usable_vector_widths().begin(), usable_vector_widths().end(),
                                      width.bits) != usable_vector_widths().end();
        EXPECT_EQ(usable_scan_of_width(width.bits), usable ? width.scan : nullptr)
            << width.bits << " bits";
    }
    for (const unsigned bits : {0U, 64U, 1024U}) {
        std::ostringstream out;
        EXPECT_FALSE(list_divisors_with_width(out, 6, bits)) << bits << " bits";
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(usable_scan_of_width(bits), nullptr);
    }
}

TEST(ListDivisors, SearchesWithTheWidestWidthTheProcessorHas) {
    // An emulator's answers about the processor can be wrong in the very way that this test is
    // to catch (qemu runs some vector instructions on a model without them): an emulated run
    // is told what its processor model has.
    if (emulated()) {
        ASSERT_TRUE(std::getenv("TEILERMENGE_VECTOR_WIDTHS") != nullptr ||
                    std::getenv("TEILERMENGE_CPUINFO") != nullptr)
            << "an emulated run must be told the vector widths of the processor it emulates "
               "(TEILERMENGE_VECTOR_WIDTHS), or be given a report of it (TEILERMENGE_CPUINFO)";
    }
    const processor_report expected = widths_the_processor_has();
    ASSERT_EQ(expected.fault, "");
    ASSERT_FALSE(expected.widths.empty()) << "TEILERMENGE_VECTOR_WIDTHS names no width";
    EXPECT_EQ(usable_vector_widths(), expected.widths);
    EXPECT_EQ(chosen_vector_width(), expected.widths.front());
    std::cout << "The search chooses " << chosen_vector_width() << " bits.\n";
}

// The scan alone, at every width: a block whose remainders are all large but none is 0 must say
// so, or every such block would be searched again one candidate at a time, giving the same
// lists many times slower; and a 0 must be found, in the lanes or in the tail that they leave.
// A 0 is the last remainder of its run, since the next would be below 0.
TEST(RemainderScan, AnswersExactlyWhereRemaindersAreLargeOrZero) {
    struct scan_case {
        std::uint32_t first, step, count;
        bool zero;
    };
    constexpr std::uint32_t top = (1U << 31) - 1; // the largest remainder there can be
    // 840 candidates fill whole strides of lanes at every width and number of rows used
    // (3, 5 and 7 rows of 4 lanes, 7 of 8); a whole block fills those of 8 rows of 16.
    const std::vector<scan_case> cases{
        {top, 1, search_block_size, false},     // all from 2^31 - 1 down, above 2^30
        {top, 16383, search_block_size, false}, // down to just above 2^30
        {(1U << 30) + 7, 1, search_block_size, false},
        {839 * 4 + 1, 4, 840, false}, // down to 1
        {0, 7, 1, true},
        {839 * 4, 4, 840, true}, // in the lanes' last row
        {2 * (search_block_size - 1), 2, search_block_size, true},
        {3 * 1000, 3, 1001, true}, // in the tail
        {6 * 4, 6, 5, true},
        // Whole strides at every width and number of rows (13440 = 128 * 105, a multiple of
        // 3, 5 and 7 rows of 4 lanes, 7 of 8 and 8 of 16), down to the step itself: a lane
        // stepped once too far would reach 0 there. Then one candidate more, which does.
        {13440, 1, 13440, false},
        {13440 * 3, 3, 13440, false},
        {840 * 5, 5, 840, false},
        {search_block_size * 2, 2, search_block_size, false},
        {13440 * 3, 3, 13441, true},
        // Steps whose low 16 bits are a power of two, 2^16 among them: the low halves repeat
        // with a short period, and where one of them is 0 (first a multiple of that power)
        // each piece of candidates is decided by the whole remainders, none of them 0 here;
        // then one that is, the last.
        {65536 * 30000, 65536, 29999, false},
        {32768 * 60000, 32768, 59999, false},
        {256 * 1000000, 256, search_block_size, false},
        {256 * 1000000 + 1, 256, search_block_size, false},
        {256 * (search_block_size - 1), 256, search_block_size, true},
        {65536 * 29999, 65536, 30000, true},
        // A zero that ends a whole piece of the low halves' scan at every width and number
        // of rows (107520 = 2^10 * 3 * 5 * 7 candidates, a multiple of every piece's).
        {3 * 107519, 3, 107520, true},
        {3 * 107520, 3, 107520, false},
    };
    for (const unsigned bits : usable_vector_widths()) {
        for (const scan_case& c : cases) {
            EXPECT_EQ(usable_scan_of_width(bits)(c.first, c.step, c.count), c.zero)
                << bits << " bits, first " << c.first << ", step " << c.step << ", count "
                << c.count;
        }
    }
}

TEST(ListDivisorsPlainly, AgreesWithTheKnownLists) {
    for (const listing_case& row : listing_cases()) {
        if (emulated() && row.n >= (1U << 26)) {
            continue; // the plain loop is the same code everywhere, and slowest emulated
        }
        EXPECT_EQ(listed_plainly(row.n), row.divisors) << "n = " << row.n;
    }
}

// An independent reference that is fast across the whole range: divisors below the square
// root and their cofactors.
std::string listed_by_pairs(std::uint32_t n) {
    std::vector<std::uint32_t> low;
    std::vector<std::uint32_t> high;
    for (std::uint64_t d = 1; d * d <= n; ++d) {
        if (n % d == 0) {
            low.push_back(static_cast<std::uint32_t>(d));
            if (d * d != n) {
                high.push_back(static_cast<std::uint32_t>(n / d));
            }
        }
    }
    std::ostringstream out;
    for (const std::uint32_t d : low) {
        out << ' ' << d;
    }
    for (auto d = high.rbegin(); d != high.rend(); ++d) {
        out << ' ' << *d;
    }
    return out.str();
}

TEST(ListDivisors, AgreesWithThePlainLoopUpToOneHundredThousand) {
    const std::uint32_t last = emulated() ? 10000 : 100000;
    for (std::uint32_t n = 1; n <= last; ++n) {
        expect_every_width_gives(n, listed_plainly(n));
    }
}

// The search works in rows of vector lanes and in blocks of candidates; these n put the
// ends of long runs (the last run, of quotient 1, is n - n / 2 long) on and next to those
// boundaries.
TEST(ListDivisors, AgreesWithThePlainLoopAroundBlockBoundaries) {
    constexpr std::uint32_t block = search_block_size;
    for (const std::uint32_t centre : {2 * block, 4 * block, 6 * block, 5 * block, 16 * block}) {
        // Emulated, the ends of the last run still move across more than one pass of 128-bit
        // lanes; the wider ones have the full reach natively.
        const std::uint32_t reach = emulated() ? 40 : 130;
        for (std::uint32_t n = centre - reach; n <= centre + reach; ++n) {
            expect_every_width_gives(n, listed_plainly(n));
        }
    }
}

// The narrower widths share all but the innermost scan with the widest, which covers the
// whole range; they take the lower part, to keep the test quick.
void expect_the_reference_for(const std::vector<std::uint32_t>& numbers) {
    for (const std::uint32_t n : numbers) {
        if (n != 0 && n < (1U << 26)) {
            expect_every_width_gives(n, listed_by_pairs(n));
        } else if (n != 0) {
            ASSERT_EQ(listed(n), listed_by_pairs(n)) << "n = " << n;
        }
    }
}

TEST(ListDivisors, AgreesWithTheReferenceAcrossTheRange) {
    std::vector<std::uint32_t> numbers = {4294967291U,
                                          4294967279U,
                                          4294967231U,
                                          3491888400U,
                                          2147483647U,
                                          4294967296U - 2,
                                          2U * 3 * 5 * 7 * 11 * 13 * 17 * 19 * 23,
                                          65536U * 65535U,
                                          65537U * 65521U,
                                          65521U * 65521U};
    // Emulated, the neighbours of the largest powers of two are left to the numbers above.
    for (std::uint32_t shift = 0; shift < (emulated() ? 27 : 32); ++shift) {
        numbers.push_back(1U << shift);
        numbers.push_back((1U << shift) + 1);
        numbers.push_back((1U << shift) - 1);
    }
    std::mt19937 random(12345);
    for (int i = 0; i < (emulated() ? 10 : 100); ++i) {
        numbers.push_back(random());
    }
    if (small_sample()) {
        // The largest prime, the most divisors, the square of a prime; the small ones.
        std::erase_if(numbers, [](std::uint32_t n) {
            return n >= (1U << 26) && n != 4294967291U && n != 3491888400U && n != 65521U * 65521U;
        });
    }
    expect_the_reference_for(numbers);
}

TEST(ListDivisors, AgreesWithTheReferenceAtEveryMagnitude) {
    std::vector<std::uint32_t> numbers;
    std::mt19937 random(54321);
    for (int i = 0; i < (small_sample() ? 40 : emulated() ? 200 : 2000); ++i) {
        numbers.push_back(random() >> (i % 32));
    }
    expect_the_reference_for(numbers);
}

// Numbers whose long runs have quotients with a large power of two in them, where the low
// halves of the remainders repeat with a short period, at every width.
TEST(ListDivisors, AgreesWithTheReferenceWhereLowHalvesRepeat) {
    for (const std::uint32_t n : {255U << 24, (1U << 31) + (1U << 16), 3U << 30, 65536U * 255}) {
        if (small_sample() && n != (255U << 24)) {
            continue;
        }
        expect_every_width_gives(n, listed_by_pairs(n));
    }
}

TEST(ListDivisors, FindsAllDivisorsOfAHighlyCompositeNumber) {
    // 2^4 * 3^3 * 5^2 * 7 * 11 * 13 * 17 * 19 has 5 * 4 * 3 * 2^5 divisors.
    const std::string list = listed(3491888400U);
    EXPECT_EQ(std::count(list.begin(), list.end(), ' '), 1920);
}

} // namespace
