// The antenna steps: the nine computing steps and the twelve outputs onto the screen.
#include "calc/antenna_dimensions.h"

#include <benchmark/benchmark.h>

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

} // namespace
} // namespace antena
