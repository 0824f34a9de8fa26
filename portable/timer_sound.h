// Sound with no device: the timer thread drives the note player in real time, so that every
// wait for the queue or for the end behaves as with a device. For a run asked to be silent,
// and for a host or a build that has no audio device.
#pragma once

#include "portable/host_sound.h"
#include "portable/sound_timer.h"

namespace antena {

class TimerSound final : public HostSound {
  public:
    // `mute`: silence was asked for (otherwise the console rings for a beep, as no device
    // sounds it). The listener (may be null) hears the sound's events and must outlive this.
    // `threadSetup` (may be null) runs first on the timer's thread.
    TimerSound(bool mute, SoundListener* listener, void (*threadSetup)() = nullptr)
        : muted_(mute), sound_(&timer_, listener), timer_(sound_, threadSetup) {}

    Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return false; }
    bool muted() const override { return muted_; }
    void openDevice() override {} // there is none to open

  private:
    bool muted_;
    Sound sound_; // keeps only the timer's address until the first note
    SoundTimer timer_;
};

} // namespace antena
