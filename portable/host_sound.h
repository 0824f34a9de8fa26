// What an edition's sound offers the program beside the `Sound` itself: whether a device
// plays it, whether silence was asked for, and when to begin opening the device.
#pragma once

#include "console/sound.h"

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

} // namespace antena
