// The host's sound: an SDL2 audio device (callback mode, 48 kHz mono) whose callback drives
// the note player on the tone-clock timeline, opened in the background once the first screen
// is out and closed whenever it has been silent for a moment, so that it never delays the
// first screen nor wakes the processor while the program waits; without a device, or when
// silence is asked for, a timer thread drives the same player in real time, and the audio
// library is not left loaded. Nothing SDL or ALSA print reaches the terminal.
#pragma once

#include "console/sound.h"

#include <memory>

namespace antena {

class HostSound {
  public:
    virtual ~HostSound() = default;
    virtual Sound& sound() = 0;
    // True while an audio device drives the player (false while it is still being opened,
    // when there is none, and when muted). Safe from any thread.
    virtual bool hasAudioDevice() const = 0;
    // True when silence was asked for: no device is tried.
    virtual bool muted() const = 0;
    // Begins opening the audio device in the background (once the first screen is out, so
    // that nothing of it delays that screen). A note queued before this begins it too.
    virtual void openDevice() = 0;
};

// `mute` runs without a device. The listener (may be null) hears the sound's events and must
// outlive the result. Destroying the result stops everything it started.
std::unique_ptr<HostSound> makeHostSound(bool mute, SoundListener* listener = nullptr);

} // namespace antena
