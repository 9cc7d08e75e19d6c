// The time of the divisor search for one number, the best of several runs, at one vector width
// (by default the one the program chooses): the same measurement natively, in node and in a
// browser, for comparing WebAssembly with the processor's own vector lanes.
//
// Usage: search_time [BITS [NUMBER]]   prints "BITS MILLISECONDS"
#include "divisors/divisors.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    const unsigned bits =
        argc > 1 ? static_cast<unsigned>(std::stoul(argv[1])) : chosen_vector_width();
    const auto n = argc > 2 ? static_cast<std::uint32_t>(std::stoul(argv[2])) : 4294967295U;
    constexpr int runs = 5;
    double best = 0;
    std::string divisors;
    for (int run = 0; run < runs; ++run) {
        std::ostringstream out;
        const auto start = std::chrono::steady_clock::now();
        if (!list_divisors_with_width(out, n, bits)) {
            std::cerr << "search_time: this processor runs no scan of " << bits << " bits\n";
            return EXIT_FAILURE;
        }
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        if (run == 0 || took.count() < best) {
            best = took.count();
        }
        divisors = out.str();
    }
    // The list is kept, so that no compiler can drop the search.
    if (divisors.empty()) {
        return EXIT_FAILURE;
    }
    std::cout << bits << ' ' << best << std::endl;
    return EXIT_SUCCESS;
}
