#include "divisors.hpp"

#include <cstdint>
#include <iostream>

void list_divisors_plainly(std::ostream& out, std::uint32_t n) {
    // The test sits before the increment, so that d never wraps past n = 4294967295.
    for (std::uint32_t d = 1;; ++d) {
        if (n % d == 0) {
            out << ' ' << d;
        }
        if (d == n) {
            break;
        }
    }
}

void list_divisors(std::ostream& out, std::uint32_t n) {
    list_divisors_plainly(out, n);
}

void list_divisors(std::uint32_t n) {
    list_divisors(std::cout, n);
}
