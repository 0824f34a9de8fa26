// Samples rendered per second by the audio callback's code.
#include "portable/square_wave.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using antena::PlayerTicks;

// The chime's four divisors over and over, 11 ticks each.
class EndlessChime : public PlayerTicks {
  public:
    bool playerActive() const override { return true; }
    std::uint16_t playerTick() override {
        static constexpr std::uint16_t divisors[] = {397, 497, 663, 995};
        // Ticks 0 to 10 give 397, 11 to 21 give 497, 33 to 43 give 995, and tick 44 starts again
        // at 397.
        const std::uint16_t divisor = divisors[(tick_ / 11) % 4];
        ++tick_;
        return divisor;
    }

  private:
    std::uint64_t tick_ = 0;
};

class Idle : public PlayerTicks {
  public:
    bool playerActive() const override { return false; }
    std::uint16_t playerTick() override { return antena::generatorOff; }
};

// The wave and the tick source live across iterations, so each buffer carries on where the one
// before it ended, and only the rendering is timed.
template <typename Ticks> void renderCallbackBuffers(benchmark::State& state) {
    antena::SquareWave wave(48000);
    Ticks ticks;
    std::vector<float> buffer(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        wave.render(buffer.data(), buffer.size(), ticks);
        benchmark::DoNotOptimize(buffer.data());
        // Makes the compiler assume the buffer is read, so the stores into it cannot be removed.
        benchmark::ClobberMemory();
    }
    // Counts samples, not buffers: the rate shown is samples per second, and 48000 would be just
    // real time.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RenderChime(benchmark::State& state) {
    renderCallbackBuffers<EndlessChime>(state);
}
void BM_RenderIdle(benchmark::State& state) {
    renderCallbackBuffers<Idle>(state);
}

// At 48000 samples per second, 512 samples last about 10.7 ms and 1024 about 21.3 ms.
BENCHMARK(BM_RenderChime)->Arg(512)->Arg(1024);
BENCHMARK(BM_RenderIdle)->Arg(1024);

} // namespace
