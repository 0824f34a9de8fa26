// Sound through a waveOut device, opened in the background so that it never delays the first
// screen; where there is none the timer thread drives the same note player in real time.
#pragma once

#include "portable/host_sound.h"

#include <memory>

namespace antena {

// The listener (may be null) hears the sound's events and must outlive the result.
// Destroying the result stops everything it started.
std::unique_ptr<HostSound> makeWaveOutSound(SoundListener* listener = nullptr);

} // namespace antena
