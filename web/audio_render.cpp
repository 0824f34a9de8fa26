// The audio worklet's module: the tone generator's band-limited square wave, fed with the
// divisors of the player ticks that the page's note player hands over. Built on its own,
// without the page's run time, so the worklet can instantiate it directly.

#include "portable/square_wave.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace antena {
namespace {

// The ticks handed over and not yet played, first in, first out.
class TickStream : public PlayerTicks {
  public:
    static constexpr std::size_t capacity = std::size_t{1} << 16;

    bool push(std::uint16_t divisor) {
        if (count_ == capacity) return false;
        ticks_[(head_ + count_) % capacity] = divisor;
        ++count_;
        return true;
    }
    std::size_t pending() const { return count_; }
    void setLive(bool live) { live_ = live; }

    // While the player runs, a tick that has not arrived yet keeps the tone as it is: the
    // stream comes later, nothing of it is lost.
    bool playerActive() const override { return count_ > 0 || live_; }
    std::uint16_t playerTick() override {
        if (count_ == 0) return last_;
        last_ = ticks_[head_];
        head_ = (head_ + 1) % capacity;
        --count_;
        return last_;
    }

  private:
    std::array<std::uint16_t, capacity> ticks_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    bool live_ = false;
    std::uint16_t last_ = generatorOff;
};

constexpr std::size_t largestRender = 4096;

std::unique_ptr<SquareWave> wave;
TickStream stream;
std::array<std::uint16_t, largestRender> staging{};
std::array<float, largestRender> rendered{};

} // namespace
} // namespace antena

extern "C" {

__attribute__((export_name("audio_init"))) void audio_init(int sampleRate) {
    antena::wave = std::make_unique<antena::SquareWave>(sampleRate);
    antena::SquareWave::stepTable(); // built here, not in the first note's render
}

// Where the worklet writes the divisors it hands over with audio_push.
__attribute__((export_name("audio_staging"))) std::uint16_t* audio_staging() {
    return antena::staging.data();
}

__attribute__((export_name("audio_push"))) int audio_push(int count) {
    int taken = 0;
    while (taken < count && static_cast<std::size_t>(taken) < antena::largestRender &&
           antena::stream.push(antena::staging[static_cast<std::size_t>(taken)]))
        ++taken;
    return taken;
}

__attribute__((export_name("audio_set_live"))) void audio_set_live(int live) {
    antena::stream.setLive(live != 0);
}

__attribute__((export_name("audio_pending"))) int audio_pending() {
    return static_cast<int>(antena::stream.pending());
}

__attribute__((export_name("audio_settled"))) int audio_settled() {
    return antena::wave->settled() ? 1 : 0;
}

// Renders up to 4096 frames and says where they are.
__attribute__((export_name("audio_render"))) float* audio_render(int frames) {
    const auto n = std::min(static_cast<std::size_t>(frames), antena::largestRender);
    antena::wave->render(antena::rendered.data(), n, antena::stream);
    return antena::rendered.data();
}
}
