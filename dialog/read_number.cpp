#include "dialog.hpp"

#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <streambuf>
#include <string>

namespace {

using traits = std::char_traits<char>;

constexpr traits::int_type end_of_input = traits::eof();

// The "C" locale's whitespace, spelled out so that no locale can widen it.
bool is_space(traits::int_type ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool is_digit(traits::int_type ch) {
    return ch >= '0' && ch <= '9';
}

std::optional<std::uint32_t> fail(std::istream& in, traits::int_type last) {
    if (last == end_of_input) {
        in.setstate(std::ios::eofbit);
    }
    in.setstate(std::ios::failbit);
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> read_number(std::istream& in) {
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return std::nullopt;
    }
    if (in.tie() != nullptr) {
        in.tie()->flush();
    }
    // Characters are taken straight from the buffer so that the rules are ours, whichever
    // standard library the program is built with.
    std::streambuf& input = *in.rdbuf();
    traits::int_type ch = input.sgetc();
    while (is_space(ch)) {
        ch = input.snextc();
    }
    bool negative = false;
    if (ch == '+' || ch == '-') {
        negative = ch == '-';
        ch = input.snextc();
    }
    if (!is_digit(ch)) {
        return fail(in, ch);
    }
    constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    while (is_digit(ch)) {
        // Once too large, the value stops growing, but every digit is still consumed.
        if (value <= largest) {
            value = value * 10 + static_cast<std::uint64_t>(ch - '0');
        }
        ch = input.snextc();
    }
    if (value > largest) {
        return fail(in, ch);
    }
    if (ch == end_of_input) {
        in.setstate(std::ios::eofbit);
    }
    const auto number = static_cast<std::uint32_t>(value);
    return negative ? 0U - number : number;
}

std::optional<std::uint32_t> read_number() {
    return read_number(std::cin);
}
