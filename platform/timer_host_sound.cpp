// The host's sound in a build without the audio device: the timer thread drives the note
// player in real time, so every wait for the queue or for the end behaves as with a device.
#include "platform/audio_device.h"
#include "platform/sound_timer.h"

#include <cstdlib>
#include <cstring>

namespace antena {

namespace {

bool muteFromEnvironment() {
    const char* value = std::getenv("ANTENA_MUTE");
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

class TimerHostSound final : public HostSound {
  public:
    explicit TimerHostSound(bool mute) : muted_(mute), timer_(sound_) { sound_.setDriver(&timer_); }

    Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return false; }
    bool muted() const override { return muted_; }

  private:
    bool muted_;
    Sound sound_;
    SoundTimer timer_;
};

} // namespace

std::unique_ptr<HostSound> makeHostSound(bool mute) {
    return std::make_unique<TimerHostSound>(mute || muteFromEnvironment());
}

} // namespace antena
