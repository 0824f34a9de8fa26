#include "windows/wave_out_sound.h"

#include "portable/sound_timer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace antena {
namespace {

class WaveOutSound final : public HostSound, private SoundDriver {
  public:
    WaveOutSound(SoundListener* listener, WaveOutOpener open)
        : open_(open), sound_(this, listener), timer_(sound_) {}

    ~WaveOutSound() override {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        if (player_.joinable()) player_.join();
    }

    Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return mode_.load() == Mode::device; }
    bool muted() const override { return false; }
    void openDevice() override {
        const std::lock_guard lock(mutex_);
        startLocked();
    }

  private:
    // opening: from the start until the device thread has the device or has found none.
    enum class Mode { opening, device, timer };

    // The device thread, once: it loads the library and opens the device.
    void startLocked() {
        if (mode_.load() == Mode::opening && !player_.joinable())
            player_ = std::thread([this] { run(); });
    }

    void playerStarted() override {
        const std::lock_guard lock(mutex_);
        if (mode_.load() == Mode::timer) {
            timer_.playerStarted();
        } else {
            // A note before the first screen is out begins the opening too, and waits for it.
            startLocked();
            started_ = true;
            wake_.notify_all();
        }
    }

    // Returns once the device has played everything the player gave it.
    void finish() override {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return mode_.load() == Mode::timer || (!started_ && !busy_); });
    }

    void run() {
        SquareWave wave(WaveOut::rate); // its step table takes a few ms
        std::unique_ptr<WaveOut> device = open_();
        std::unique_lock lock(mutex_);
        if (!device) {
            mode_.store(Mode::timer);
            if (started_) timer_.playerStarted();
            started_ = false;
            idle_.notify_all();
            return;
        }
        mode_.store(Mode::device);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || started_; });
            if (quit_) return;
            started_ = false;
            busy_ = true;
            lock.unlock();
            device->play(wave, ticks_);
            lock.lock();
            busy_ = false;
            if (!started_) idle_.notify_all();
        }
    }

    WaveOutOpener open_;
    Sound sound_;
    SoundTimer timer_;
    SoundTicks ticks_{sound_};
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    bool started_ = false; // the player has started and the device thread has not yet begun
    bool busy_ = false;    // the device thread is playing
    bool quit_ = false;
    std::atomic<Mode> mode_{Mode::opening};
    std::thread player_;
};

} // namespace

std::unique_ptr<WaveOut> openSystemWaveOut() {
    return WaveOut::open(WaveOutLibrary::system());
}

std::unique_ptr<HostSound> makeWaveOutSound(SoundListener* listener, WaveOutOpener open) {
    return std::make_unique<WaveOutSound>(listener, open);
}

} // namespace antena
