// The divisor search against the plain loop of one remainder per candidate, for each vector
// width this processor runs.
#include "divisors/divisors.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

namespace {

// A stream that takes the divisors and stays good: the search stops early on a failed one.
std::ostream& discarded() {
    static std::ofstream sink("/dev/null");
    return sink;
}

void plain_loop(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        list_divisors_plainly(discarded(), n);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void search(benchmark::State& state) {
    const auto n = static_cast<std::uint32_t>(state.range(0));
    const auto bits = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        if (!list_divisors_with_width(discarded(), n, bits)) {
            state.SkipWithError("this processor runs no scan of that width");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

constexpr std::int64_t numbers[] = {1000000, 2147483648, 4294967291, 4294967295};

void register_all() {
    for (const std::int64_t n : numbers) {
        benchmark::RegisterBenchmark("plain_loop", plain_loop)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond);
        for (const unsigned bits : usable_vector_widths()) {
            benchmark::RegisterBenchmark("search", search)
                ->Args({n, static_cast<std::int64_t>(bits)})
                ->ArgNames({"n", "bits"})
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
