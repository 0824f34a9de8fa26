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

// The few functions of the system's multimedia library that the device needs, looked up in
// it at run time: importing it would load it and the dozen libraries it needs at every
// start, --version and print mode included, for a device asked for only once the first
// screen is out.
class WaveOutLibrary {
  public:
    struct Functions;

    // The system's winmm.dll, from the system directory only (never a copy beside the
    // program or in the current directory), loaded at the first call and kept; null when it
    // cannot be loaded or lacks a function. Safe from any thread.
    static const WaveOutLibrary* system();
    // The library at a full path, for the tests; null as above.
    static std::unique_ptr<WaveOutLibrary> load(const wchar_t* path);

    ~WaveOutLibrary();
    WaveOutLibrary(const WaveOutLibrary&) = delete;
    WaveOutLibrary& operator=(const WaveOutLibrary&) = delete;

    const Functions& functions() const { return *functions_; }

  private:
    WaveOutLibrary(void* module, std::unique_ptr<Functions> functions);
    void* module_;
    std::unique_ptr<Functions> functions_;
};

class WaveOut {
  public:
    static constexpr int rate = 48000;
    static constexpr std::size_t buffers = 3;
    static constexpr std::size_t bufferFrames = 1024;

    // The default output device through the library; empty when there is none or no library.
    static std::unique_ptr<WaveOut> open(const WaveOutLibrary* library);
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
