#pragma once

#include <cstdint>
#include <iosfwd>

// Writes " d" for every divisor d of n (1 <= n), in ascending order, each as soon as it is
// known. No line end follows.
void list_divisors(std::ostream& out, std::uint32_t n);
void list_divisors(std::uint32_t n);

// The same list from one remainder operation per candidate: slow, and obviously right.
void list_divisors_plainly(std::ostream& out, std::uint32_t n);
