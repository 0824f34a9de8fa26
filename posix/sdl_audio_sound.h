// Sound through an SDL2 audio device (callback mode, 48 kHz mono) whose callback drives the
// note player on the tone-clock timeline. The device is opened in the background once the
// first screen is out and closed whenever it has been silent for a moment, so that it never
// delays the first screen nor wakes the processor while the program waits; while no device is
// open (before it opens, between notes, or for good when there is none) a timer thread drives
// the same player in real time, and the audio library is not left loaded. Nothing SDL or
// ALSA print reaches the terminal.
#pragma once

#include "portable/host_sound.h"

#include <memory>

namespace antena {

// The listener (may be null) hears the sound's events and must outlive the result.
// Destroying the result stops everything it started. Null in a build without SDL2.
std::unique_ptr<HostSound> makeSdlAudioSound(SoundListener* listener = nullptr);

} // namespace antena
