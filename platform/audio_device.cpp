#include "platform/audio_device.h"

#include "platform/sound_timer.h"
#include "platform/square_wave.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <thread>

namespace antena {

namespace {

constexpr int deviceRate = 48000;
constexpr Uint16 deviceFrames = 1024;
// Silent callbacks after the last note before the device is closed: the one that rendered
// the end of the note's tail, then the device's own buffers.
constexpr int quietCallbacksBeforeClose = 3;
constexpr std::chrono::seconds longestDrain{1};

void ignoreSdlLog(void*, int, SDL_LogPriority, const char*) {}
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL and ALSA are loaded only when sound is wanted, in the background: print mode and a
// muted run never map them, and the first screen never waits for them.
struct SdlLibrary {
    decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;

    template <class F> static bool find(void* library, const char* name, F& function) {
        function = reinterpret_cast<F>(::dlsym(library, name));
        return function != nullptr;
    }

    bool load() {
        // ALSA first, so its messages are silenced before SDL's driver opens it.
        if (void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
            decltype(&snd_lib_error_set_handler) setHandler = nullptr;
            if (find(alsa, "snd_lib_error_set_handler", setHandler)) setHandler(ignoreAlsaError);
        }
        void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        return sdl && find(sdl, "SDL_LogSetOutputFunction", LogSetOutputFunction) &&
               find(sdl, "SDL_SetHint", SetHint) && find(sdl, "SDL_InitSubSystem", InitSubSystem) &&
               find(sdl, "SDL_QuitSubSystem", QuitSubSystem) &&
               find(sdl, "SDL_GetCurrentAudioDriver", GetCurrentAudioDriver) &&
               find(sdl, "SDL_OpenAudioDevice", OpenAudioDevice) &&
               find(sdl, "SDL_PauseAudioDevice", PauseAudioDevice) &&
               find(sdl, "SDL_CloseAudioDevice", CloseAudioDevice);
    }
};

class SdlHostSound final : public HostSound, private SoundDriver {
  public:
    SdlHostSound(bool mute, SoundListener* listener)
        : muted_(mute), sound_(this, listener), timer_(sound_) {
        if (mute) {
            mode_.store(Mode::timer);
        } else {
            opener_ = std::thread([this] { open(); });
        }
    }

    ~SdlHostSound() override {
        if (opener_.joinable()) opener_.join();
        closeDevice();
    }

    Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return mode_.load() == Mode::device; }
    bool muted() const override { return muted_; }

  private:
    enum class Mode { opening, device, timer };

    // SoundDriver
    void playerStarted() override {
        const std::lock_guard lock(modeMutex_);
        // The callback picks a started player up by itself; while the device is still being
        // opened the notes wait, and the opener hands them to whichever driver comes up.
        if (mode_.load() == Mode::timer) timer_.playerStarted();
    }

    void finish() override {
        if (opener_.joinable()) opener_.join();
        if (mode_.load() != Mode::device) return;
        {
            std::unique_lock lock(drainMutex_);
            draining_.store(true);
            drained_.wait_until(lock, std::chrono::steady_clock::now() + longestDrain, [this] {
                return quietCallbacks_.load() >= quietCallbacksBeforeClose;
            });
        }
        closeDevice();
    }

    void open() {
        blockSignalsInThisThread();                       // SDL's audio thread inherits this mask
        wave_ = std::make_unique<SquareWave>(deviceRate); // its step table takes a few ms
        const bool opened = openDevice();
        const std::lock_guard lock(modeMutex_);
        mode_.store(opened ? Mode::device : Mode::timer);
        if (!opened && sound_.playing()) timer_.playerStarted();
    }

    bool openDevice() {
        if (!sdl_.load()) return false;
        sdl_.LogSetOutputFunction(ignoreSdlLog, nullptr);
        sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl_.InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystemUp_ = true;
        const char* driver = sdl_.GetCurrentAudioDriver();
        // The dummy driver plays nothing and keeps no real time.
        if (driver == nullptr || std::strcmp(driver, "dummy") == 0) return false;
        SDL_AudioSpec wanted{};
        wanted.freq = deviceRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 1;
        wanted.samples = deviceFrames;
        wanted.callback = &SdlHostSound::callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        device_ = sdl_.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ == 0) return false;
        sdl_.PauseAudioDevice(device_, 0);
        return true;
    }

    void closeDevice() {
        if (device_ != 0) {
            sdl_.CloseAudioDevice(device_);
            device_ = 0;
        }
        if (subsystemUp_) {
            sdl_.QuitSubSystem(SDL_INIT_AUDIO);
            subsystemUp_ = false;
        }
        // Anything requested after this plays on the timer.
        const std::lock_guard lock(modeMutex_);
        if (mode_.load() != Mode::timer) {
            mode_.store(Mode::timer);
            if (sound_.playing()) timer_.playerStarted();
        }
    }

    static void callback(void* userdata, Uint8* stream, int bytes) {
        static_cast<SdlHostSound*>(userdata)->fill(reinterpret_cast<float*>(stream),
                                                   static_cast<std::size_t>(bytes) / sizeof(float));
    }

    void fill(float* out, std::size_t frames) {
        wave_->render(out, frames, ticks_);
        const bool quiet = wave_->settled() && !sound_.playing();
        quietCallbacks_.store(quiet ? quietCallbacks_.load() + 1 : 0);
        if (quiet && draining_.load()) {
            const std::lock_guard lock(drainMutex_);
            drained_.notify_all();
        }
    }

    bool muted_;
    Sound sound_;
    SoundTimer timer_;
    SoundTicks ticks_{sound_};
    std::unique_ptr<SquareWave> wave_; // made by the opener, used by the callback
    std::mutex modeMutex_;
    std::atomic<Mode> mode_{Mode::opening};
    std::thread opener_;
    SdlLibrary sdl_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystemUp_ = false;
    std::mutex drainMutex_;
    std::condition_variable drained_;
    std::atomic<bool> draining_{false};
    std::atomic<int> quietCallbacks_{0};
};

} // namespace

std::unique_ptr<HostSound> makeHostSound(bool mute, SoundListener* listener) {
    return std::make_unique<SdlHostSound>(mute, listener);
}

} // namespace antena
