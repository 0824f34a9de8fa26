// The tone generator's square wave, rendered band-limited into samples.
//
// One 64-bit timeline counted in clocks of the 1193182 Hz tone clock: a player tick falls at
// every 2048 clocks, and an event at clock T lies at sample position T * rate / 1193182, so
// note boundaries and tone edges never drift. A divisor D gives a wave that is high for
// (D + 1) / 2 clocks and low for D / 2; each edge is a windowed-sinc step placed at its
// fractional sample position. A tone above the Nyquist frequency (the silent divisor among
// them) renders as silence while it keeps its time. Pure: no host, no allocation once built.
#pragma once

#include "console/sound.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace antena {

// What the renderer advances at every player tick.
class PlayerTicks {
  public:
    virtual ~PlayerTicks() = default;
    // False while ticks would change nothing (an idle player).
    virtual bool playerActive() const = 0;
    // One player tick; what sounds until the next (`generatorOff` when switched off).
    virtual std::uint16_t playerTick() = 0;
};

class SoundTicks : public PlayerTicks {
  public:
    explicit SoundTicks(Sound& sound) : sound_(sound) {}
    bool playerActive() const override { return sound_.playing(); }
    std::uint16_t playerTick() override { return sound_.playerTick(); }

  private:
    Sound& sound_;
};

class SquareWave {
  public:
    static constexpr int taps = 32;    // length of one step, in samples
    static constexpr int phases = 512; // fractional positions in the step table
    static constexpr float defaultAmplitude = 0.25f;
    static constexpr std::size_t tableSize = (phases + 1) * (taps + 1);

    explicit SquareWave(int sampleRate, float amplitude = defaultAmplitude);

    int sampleRate() const { return rate_; }
    float amplitude() const { return amplitude_; }
    // Samples an edge is delayed by, so that its step can start before its centre.
    static constexpr int delaySamples() { return taps / 2 + 1; }
    // The band-limited step, built at compile time: row j (of phases + 1) is an edge at
    // j / phases of a sample, as taps + 1 differences between neighbouring samples.
    static std::span<const double> stepTable();
    // Whether divisor D is heard at this rate (its tone lies below the Nyquist frequency).
    bool audible(std::uint16_t divisor) const;

    // Renders the next `frames` samples, advancing `ticks` at every player tick on the way.
    void render(float* out, std::size_t frames, PlayerTicks& ticks);

    std::uint64_t samplesRendered() const { return sample_; }
    // Silent now and nothing of an earlier edge still to come out.
    bool settled() const;

  private:
    static constexpr std::size_t chunkFrames = 256;

    void renderChunk(float* out, std::size_t frames, PlayerTicks& ticks);
    void generateEdges(std::uint64_t untilClock);
    void setDivisor(std::uint64_t clock, std::uint16_t divisor);
    void addStep(std::uint64_t clock, float delta);

    int rate_;
    float amplitude_;
    std::vector<double> deltas_; // chunkFrames + taps + 1 pending differences
    double sum_ = 0;             // running sum of the differences: the output level
    std::uint64_t sample_ = 0;   // index of the next sample to render
    std::uint64_t chunkStart_ = 0;
    std::uint64_t pendingUntil_ = 0; // first sample no earlier step reaches any more
    std::uint64_t nextTick_ = 0;     // clock of the next player tick
    std::uint16_t divisor_ = generatorOff;
    bool sounding_ = false; // an audible tone is running
    bool high_ = false;
    std::uint64_t nextEdge_ = 0; // clock of the next edge while sounding
    float level_ = 0;            // the ideal level after all edges so far
};

// What an audio device's callback runs: the wave, and the count of silent buffers that says
// when the device may be let go. Across a pause (no buffers asked for while the device is
// closed) the wave keeps its place on the timeline, so a note that comes meanwhile starts at
// the next player tick of the same timeline once buffers are asked for again.
class DeviceRenderer {
  public:
    // Silent buffers, the player idle, before the device may be closed: the one that rendered
    // the end of the last note's tail, then the device's own buffers.
    static constexpr int quietBuffersBeforePause = 3;

    DeviceRenderer(int sampleRate, PlayerTicks& ticks) : wave_(sampleRate), ticks_(ticks) {}

    // Renders the next buffer. True once the last `quietBuffersBeforePause` buffers were all
    // silent with the player idle: nothing would be lost by closing the device now.
    bool render(float* out, std::size_t frames) {
        wave_.render(out, frames, ticks_);
        const bool quiet = wave_.settled() && !ticks_.playerActive();
        quietBuffers_ = quiet ? quietBuffers_ + 1 : 0;
        return quietBuffers_ >= quietBuffersBeforePause;
    }
    // The device is being opened again: its buffers start silent.
    void resume() { quietBuffers_ = 0; }
    const SquareWave& wave() const { return wave_; }

  private:
    SquareWave wave_;
    PlayerTicks& ticks_;
    int quietBuffers_ = 0;
};

} // namespace antena
