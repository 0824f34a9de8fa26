// The host's sound in a build without the audio device: the timer thread drives the note
// player in real time, so every wait for the queue or for the end behaves as with a device.
#include "portable/sound_timer.h"
#include "posix/audio_device.h"
#include "posix/thread_signals.h"

namespace antena {

namespace {

class TimerHostSound final : public HostSound {
  public:
    // The sound keeps only the timer's address until the first note.
    TimerHostSound(bool mute, SoundListener* listener)
        : muted_(mute), sound_(&timer_, listener), timer_(sound_, &blockSignalsInThisThread) {}

    Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return false; }
    bool muted() const override { return muted_; }
    void openDevice() override {} // there is none to open

  private:
    bool muted_;
    Sound sound_;
    SoundTimer timer_;
};

} // namespace

std::unique_ptr<HostSound> makeHostSound(bool mute, SoundListener* listener) {
    return std::make_unique<TimerHostSound>(mute, listener);
}

} // namespace antena
