/*
 * Checks which unsigned 32-bit value read_number takes from a stream, and what it leaves there. A
 * table drives the single-read cases, each on a fresh stream, so rows cannot affect one another.
 * The remaining tests call it repeatedly on one stream or look past a failure, where state carried
 * between reads matters.
 */
#include "dialog/dialog.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the stream's buffer directly, so whitespace is kept and the stream's error flags do not
// hide what remains.
std::string rest_of(std::istringstream& in) {
    return {std::istreambuf_iterator<char>(in.rdbuf()), std::istreambuf_iterator<char>()};
}

struct read_case {
    std::string typed;
    std::optional<std::uint32_t> outcome;
    std::string left; // checked only after a success: a failed input is never read again
};

// An empty optional, which compares unequal to every number, including 0.
const std::optional<std::uint32_t> failure;

// A minus sign wraps modulo 2^32: -4294967295 gives 4294967296 - 4294967295 = 1, while a magnitude
// of 4294967296 fails with either sign. Digits are decimal even after a leading zero, so 010 is 10
// and 0x1F stops at the x.
std::vector<read_case> read_cases() {
    return {
        {"42\n", 42, "\n"},
        {" \t 42\n", 42, "\n"},
        {"\n\n \r\n\v\f 42\n", 42, "\n"},
        {"+42\n", 42, "\n"},
        {"0042\n", 42, "\n"},
        {"000\n", 0, "\n"},
        {"-0\n", 0, "\n"},
        {"-1\n", 4294967295U, "\n"},
        {"-4294967295\n", 1, "\n"},
        {"4294967295\n", 4294967295U, "\n"},
        {std::string(100, '0') + "7\n", 7, "\n"},
        {std::string(100, '0') + "4294967295\n", 4294967295U, "\n"},
        {"12abc\n", 12, "abc\n"},
        {"1,000\n", 1, ",000\n"},
        {"3.7\n", 3, ".7\n"},
        {"0x1F\n", 0, "x1F\n"},
        {"010\n", 10, "\n"},
        {"6 10\n", 6, " 10\n"},
        {"4294967296\n", failure, ""},
        {"42949672950\n", failure, ""},
        {"-4294967296\n", failure, ""},
        {std::string(99, '9') + "\n", failure, ""},
        {"abc\n", failure, ""},
        {"+ 5\n", failure, ""},
        {"+-5\n", failure, ""},
        {"--5\n", failure, ""},
        {"-\n", failure, ""},
        {"\xc3\xa4\n", failure, ""},
        {"", failure, ""},
        {" \n\t\n", failure, ""},
    };
}

TEST(ReadNumber, FollowsTheReadingRules) {
    for (const read_case& row : read_cases()) {
        SCOPED_TRACE("typed: \"" + row.typed + "\"");
        std::istringstream in(row.typed);
        EXPECT_EQ(read_number(in), row.outcome);
        if (row.outcome) {
            EXPECT_EQ(rest_of(in), row.left);
        }
    }
}

TEST(ReadNumber, FailsForGoodOnceFailed) {
    std::istringstream in("abc 5\n");
    EXPECT_EQ(read_number(in), failure);
    EXPECT_EQ(read_number(in), failure);
}

// Successful table rows all end in a newline; here the digits run into the end of input, which
// must not spoil the first read.
TEST(ReadNumber, SucceedsOnceWhenInputEndsRightAfterTheDigits) {
    for (const std::string typed : {"7", "-7", " 007"}) {
        std::istringstream in(typed);
        EXPECT_TRUE(read_number(in).has_value()) << typed;
        EXPECT_EQ(read_number(in), failure) << typed;
    }
}

// The value overflows well before its twentieth digit, yet only the x may remain.
TEST(ReadNumber, OverflowConsumesAllItsDigits) {
    std::istringstream in("99999999999999999999x");
    EXPECT_EQ(read_number(in), failure);
    in.clear();
    EXPECT_EQ(rest_of(in), "x");
}

// The third read crosses the blank line to reach 12; the fourth meets the a and fails.
TEST(ReadNumber, FeedsSeveralTurnsFromOneLine) {
    std::istringstream in("6 10\n\n  12abc\n");
    EXPECT_EQ(read_number(in), 6U);
    EXPECT_EQ(read_number(in), 10U);
    EXPECT_EQ(read_number(in), 12U);
    EXPECT_EQ(read_number(in), failure);
}

} // namespace
