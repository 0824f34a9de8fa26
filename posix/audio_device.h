// The host's sound: an SDL2 audio device (callback mode, 48 kHz mono) whose callback drives
// the note player on the tone-clock timeline, opened in the background once the first screen
// is out and closed whenever it has been silent for a moment, so that it never delays the
// first screen nor wakes the processor while the program waits; without a device, or when
// silence is asked for, a timer thread drives the same player in real time, and the audio
// library is not left loaded. Nothing SDL or ALSA print reaches the terminal.
#pragma once

#include "portable/host_sound.h"

#include <memory>

namespace antena {

// `mute` runs without a device. The listener (may be null) hears the sound's events and must
// outlive the result. Destroying the result stops everything it started.
std::unique_ptr<HostSound> makeHostSound(bool mute, SoundListener* listener = nullptr);

} // namespace antena
