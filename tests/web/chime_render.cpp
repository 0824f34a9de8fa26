// The native renderer's chime: the program's note player and square wave at a given rate,
// driven as the audio device's callback drives them, written as 32-bit float samples. The
// browser test compares the page's worklet with it.
//
//   web_chime_render RATE OUT.f32

#include "calc/completion_chime.h"
#include "portable/square_wave.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t chunk = 256;

// Every wait for a place in the queue renders the next stretch of samples, which ticks the
// player just as the callback would.
class RenderingDriver : public antena::SoundDriver {
  public:
    RenderingDriver(antena::SquareWave& wave, std::vector<float>& out) : wave_(wave), out_(out) {}
    void bind(antena::Sound& sound) { ticks_ = std::make_unique<antena::SoundTicks>(sound); }
    void playerStarted() override {}
    bool advanceWhileWaiting() override {
        renderChunk();
        return true;
    }
    void renderChunk() {
        const std::size_t at = out_.size();
        out_.resize(at + chunk);
        wave_.render(out_.data() + at, chunk, *ticks_);
    }
    bool quiet() const { return !ticks_->playerActive() && wave_.settled(); }

  private:
    antena::SquareWave& wave_;
    std::vector<float>& out_;
    std::unique_ptr<antena::SoundTicks> ticks_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_chime_render RATE OUT.f32\n");
        return 2;
    }
    const int rate = std::atoi(argv[1]);
    std::vector<float> samples;
    antena::SquareWave wave(rate);
    RenderingDriver driver(wave, samples);
    antena::Sound sound(&driver);
    driver.bind(sound);
    antena::ChimeCounters counters;
    antena::playChime(sound, counters);
    while (!driver.quiet()) driver.renderChunk();
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr ||
        std::fwrite(samples.data(), sizeof(float), samples.size(), out) != samples.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
