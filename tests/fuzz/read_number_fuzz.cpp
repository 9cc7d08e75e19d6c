// Feeds arbitrary bytes to the number reader, turn after turn as the dialog does, and checks
// every outcome and what is left in the input against a small model of the reading rules
// written independently here.
#include "dialog/dialog.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view whitespace = " \t\n\v\f\r";
constexpr std::string_view digits = "0123456789";

// One read by the rules: returns the outcome and moves `position` past what it consumed.
std::optional<std::uint32_t> model_read(std::string_view input, std::size_t& position) {
    position = std::min(input.find_first_not_of(whitespace, position), input.size());
    const bool negative = position < input.size() && input[position] == '-';
    if (position < input.size() && (input[position] == '+' || negative)) {
        ++position;
    }
    const std::size_t first_digit = position;
    position = std::min(input.find_first_not_of(digits, position), input.size());
    std::string_view number = input.substr(first_digit, position - first_digit);
    if (number.empty()) {
        return std::nullopt;
    }
    number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
    if (number.size() > 10 || (number.size() == 10 && number > "4294967295")) {
        return std::nullopt;
    }
    const auto value = static_cast<std::uint32_t>(std::stoull(std::string(number)));
    return negative ? static_cast<std::uint32_t>(-static_cast<std::uint64_t>(value)) : value;
}

std::size_t position_of(std::istream& in) {
    return static_cast<std::size_t>(in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in));
}

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::istringstream in(input);
    std::size_t model_position = 0;
    for (;;) {
        const bool input_had_ended = model_position == input.size();
        const std::optional<std::uint32_t> expected = model_read(input, model_position);
        const std::optional<std::uint32_t> got = read_number(in);
        if (input_had_ended) {
            check(!got); // ended input fails at once
            break;
        }
        check(got == expected);
        if (!got) {
            check(!read_number(in)); // and a failed one stays failed
            break;
        }
        check(position_of(in) == model_position);
    }
    return 0;
}
