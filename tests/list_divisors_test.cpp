#include "divisors/divisors.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string listed(std::uint32_t n) {
    std::ostringstream out;
    list_divisors(out, n);
    return out.str();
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
        EXPECT_EQ(listed(row.n), row.divisors) << "n = " << row.n;
    }
}

TEST(ListDivisorsPlainly, AgreesWithTheKnownLists) {
    for (const listing_case& row : listing_cases()) {
        EXPECT_EQ(listed_plainly(row.n), row.divisors) << "n = " << row.n;
    }
}

} // namespace
