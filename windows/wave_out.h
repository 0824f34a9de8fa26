// The Windows audio output: a waveOut device, 48 kHz mono 16-bit, fed with the band-limited
// square wave a few buffers ahead. Buffers are rendered and queued only while the note
// player plays or the wave still rings out; in between nothing is queued and nothing
// wakes up.
#pragma once

#include "portable/square_wave.h"

#include <cstdint>
#include <memory>
#include <span>

namespace antena {

// Float samples to 16-bit ones, rounded to nearest and clipped to the format's range.
void toPcm16(std::span<const float> in, std::span<std::int16_t> out);

class WaveOut {
  public:
    static constexpr int rate = 48000;
    static constexpr std::size_t buffers = 3;
    static constexpr std::size_t bufferFrames = 1024;

    // The system's default output device; empty when there is none.
    static std::unique_ptr<WaveOut> open();
    ~WaveOut();
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    // Renders and queues the wave, advancing the player, until the player is idle and the
    // wave has settled; returns when everything queued has been heard.
    void play(SquareWave& wave, PlayerTicks& ticks);

  private:
    struct Device;
    explicit WaveOut(std::unique_ptr<Device> device);
    std::unique_ptr<Device> device_;
};

} // namespace antena
