// The antenna steps: the nine computing steps and the twelve outputs onto the screen.
#include "calc/antenna_dimensions.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace antena {
namespace {

void BM_ComputeAndShow(benchmark::State& state) {
    TextScreen screen;
    RunTime runTime;
    FieldFormat format;
    AntennaResults results;
    const Single frequencies[] = {14.2f, 144.0f, 7.05f, -14.2f};
    std::size_t i = 0;
    for (auto _ : state) {
        computeAndShow(frequencies[i++ % 4], results, runTime, screen, format);
        benchmark::DoNotOptimize(screen.storage().data());
    }
}
BENCHMARK(BM_ComputeAndShow);

void BM_ComputeOnly(benchmark::State& state) {
    RunTime runTime;
    AntennaResults results;
    for (auto _ : state) {
        computeDimensions(14.2f, results, runTime);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_ComputeOnly);

// The same over a batch's spread of frequencies (those of the whole-process benches, 1.8 to
// 441.8 MHz), where no branch on the values' digits is predicted the way one value lets it.
void BM_ComputeOnlyVaried(benchmark::State& state) {
    RunTime runTime;
    AntennaResults results;
    std::vector<Single> frequencies(4096);
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        frequencies[i] = 1.8f + static_cast<Single>(i * 7919 % 44000) / 100;
    std::size_t i = 0;
    for (auto _ : state) {
        computeDimensions(frequencies[i++ % frequencies.size()], results, runTime);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_ComputeOnlyVaried);

} // namespace
} // namespace antena
