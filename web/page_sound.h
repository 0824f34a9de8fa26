// The page's sound: the program's note player runs here, on the page's thread, and hands the
// divisor of every player tick to the audio worklet, which renders the square wave at the
// audio context's own rate. The worklet asks for ticks a little ahead of what it plays, so
// the player runs on the audio clock. Muted, or where the browser gives no audio, the page's
// timer asks instead, in real time. Until the first gesture allows the page to sound, queued
// notes wait.
#pragma once

#include "console/sound.h"

#include <cstdint>

namespace antena {

class PageSound : private SoundDriver {
  public:
    explicit PageSound(SoundListener* listener);
    ~PageSound() override;
    PageSound(const PageSound&) = delete;
    PageSound& operator=(const PageSound&) = delete;

    Sound& sound() { return sound_; }

    // For the page: up to `most` player ticks, their divisors written to `out`; stops after
    // the tick in which the player went idle. Returns how many ran.
    int runTicks(int most, std::uint16_t* out);

  private:
    void playerStarted() override;
    // The page moves the player on this same thread while the program is suspended here.
    bool advanceWhileWaiting() override;
    void finish() override;

    Sound sound_;
};

// The divisors of the chime as the player sounds them from a start, one a tick, until it
// goes idle: what a renderer needs to play the chime offline. Returns how many were written.
int chimeTickStream(std::uint16_t* out, int most);

} // namespace antena
