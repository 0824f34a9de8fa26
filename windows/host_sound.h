// The host's sound on Windows: waveOut when there is a device, opened in the background so
// that it never delays the first screen; without one, or when silence is asked for, the
// timer thread drives the same note player in real time.
#pragma once

#include "portable/host_sound.h"

#include <memory>

namespace antena {

// `mute` runs without a device. The listener (may be null) hears the sound's events and must
// outlive the result. Destroying the result stops everything it started.
std::unique_ptr<HostSound> makeWindowsSound(bool mute, SoundListener* listener = nullptr);

} // namespace antena
