#include "platform/audio_device.h"

#include "platform/sound_timer.h"
#include "platform/square_wave.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace antena {

namespace {

constexpr int deviceRate = 48000;
constexpr Uint16 deviceFrames = 1024;
constexpr std::chrono::seconds longestDrain{1};

void ignoreSdlLog(void*, int, SDL_LogPriority, const char*) {}
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL and ALSA are loaded only when sound is wanted, after the first screen and in the
// background: print mode and a muted run never map them. When no device can be opened they
// are unloaded again, so that nothing of them is left running.
struct SdlLibrary {
    decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction = nullptr;
    decltype(&SDL_SetHint) SetHint = nullptr;
    decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&SDL_Quit) Quit = nullptr;
    decltype(&SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
    decltype(&SDL_LockAudioDevice) LockAudioDevice = nullptr;
    decltype(&SDL_UnlockAudioDevice) UnlockAudioDevice = nullptr;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
    void* sdl = nullptr;
    void* alsa = nullptr;

    template <class F> static bool find(void* library, const char* name, F& function) {
        function = reinterpret_cast<F>(::dlsym(library, name));
        return function != nullptr;
    }

    bool load() {
        // ALSA first, so its messages are silenced before SDL's driver opens it.
        alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (alsa) {
            decltype(&snd_lib_error_set_handler) setHandler = nullptr;
            if (find(alsa, "snd_lib_error_set_handler", setHandler)) setHandler(ignoreAlsaError);
        }
        sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        return sdl && find(sdl, "SDL_LogSetOutputFunction", LogSetOutputFunction) &&
               find(sdl, "SDL_SetHint", SetHint) && find(sdl, "SDL_InitSubSystem", InitSubSystem) &&
               find(sdl, "SDL_QuitSubSystem", QuitSubSystem) && find(sdl, "SDL_Quit", Quit) &&
               find(sdl, "SDL_GetCurrentAudioDriver", GetCurrentAudioDriver) &&
               find(sdl, "SDL_OpenAudioDevice", OpenAudioDevice) &&
               find(sdl, "SDL_PauseAudioDevice", PauseAudioDevice) &&
               find(sdl, "SDL_LockAudioDevice", LockAudioDevice) &&
               find(sdl, "SDL_UnlockAudioDevice", UnlockAudioDevice) &&
               find(sdl, "SDL_CloseAudioDevice", CloseAudioDevice);
    }

    void unload() {
        if (sdl) {
            if (Quit) Quit();
            ::dlclose(sdl);
        }
        if (alsa) ::dlclose(alsa);
        *this = SdlLibrary{};
    }
};

// Whether an audio device can be there at all, found without loading anything: a driver
// asked for by name, a sound server's socket, or a sound card's playback device. Where there
// is none, the audio library is not loaded: it would map some fifty libraries to find nothing.
bool deviceMayExist() {
    auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && value[0] != '\0';
    };
    if (named("SDL_AUDIODRIVER") || named("PULSE_SERVER") || named("AUDIODEV")) return true;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && run[0] != '\0') {
        for (const char* socket : {"/pulse/native", "/pipewire-0"})
            if (::access((std::string(run) + socket).c_str(), F_OK) == 0) return true;
    }
    if (::access("/dev/dsp", F_OK) == 0) return true;
    bool playback = false;
    if (DIR* cards = ::opendir("/dev/snd")) {
        while (const dirent* entry = ::readdir(cards)) {
            const std::size_t n = std::strlen(entry->d_name);
            playback = playback ||
                       (std::strncmp(entry->d_name, "pcmC", 4) == 0 && entry->d_name[n - 1] == 'p');
        }
        ::closedir(cards);
    }
    return playback;
}

// The device is opened by a thread of its own once the first screen is out (or a note is
// queued), and closed again whenever it has been silent for a moment: a device left open
// wakes the processor at every buffer. A note that comes while it is closed waits for it to
// open again; the wave keeps its place on the timeline meanwhile.
class SdlHostSound final : public HostSound, private SoundDriver {
  public:
    SdlHostSound(bool mute, SoundListener* listener)
        : muted_(mute), sound_(this, listener), timer_(sound_) {
        if (mute) mode_.store(Mode::timer);
    }

    ~SdlHostSound() override { stop(); }

    Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return mode_.load() == Mode::device; }
    bool muted() const override { return muted_; }
    void openDevice() override {
        const std::lock_guard lock(mutex_);
        startLocked();
    }

  private:
    enum class Mode { notStarted, opening, device, timer };

    void startLocked() {
        if (mode_.load() != Mode::notStarted) return;
        mode_.store(Mode::opening);
        manager_ = std::thread([this] { manage(); });
    }

    // SoundDriver
    void playerStarted() override {
        const std::lock_guard lock(mutex_);
        switch (mode_.load()) {
        case Mode::notStarted:
            // The notes wait; the opener hands them to whichever driver comes up.
            startLocked();
            break;
        case Mode::opening: break;
        case Mode::device:
            // An open device's callback picks the player up by itself; a closed one reopens.
            wantOpen_ = true;
            wake_.notify_all();
            break;
        case Mode::timer: timer_.playerStarted(); break;
        }
    }

    void finish() override {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return mode_.load() != Mode::opening; });
        if (mode_.load() == Mode::device) {
            // The callback asks for the device to be closed once the last note has been heard.
            wake_.wait_until(lock, std::chrono::steady_clock::now() + longestDrain,
                             [this] { return !deviceOpen_; });
        }
        lock.unlock();
        stop();
    }

    // Ends the manager (closing the device and unloading the library); anything requested
    // later plays on the timer.
    void stop() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
            wake_.notify_all();
        }
        if (manager_.joinable()) manager_.join();
        const std::lock_guard lock(mutex_);
        if (mode_.load() != Mode::timer) {
            mode_.store(Mode::timer);
            if (sound_.playing()) timer_.playerStarted();
        }
    }

    void manage() {
        blockSignalsInThisThread(); // SDL's threads inherit this mask
        const bool opened = deviceMayExist() && loadAtLowPriority() && openAudio();
        std::unique_lock lock(mutex_);
        if (!opened) {
            lock.unlock();
            closeAudio();
            sdl_.unload();
            lock.lock();
            mode_.store(Mode::timer);
            if (sound_.playing()) timer_.playerStarted();
            wake_.notify_all();
            return;
        }
        mode_.store(Mode::device);
        wake_.notify_all();
        while (!quit_) {
            wake_.wait(lock, [this] { return quit_ || wantOpen_ || wantClose_; });
            if (quit_) break;
            if (wantOpen_) {
                wantOpen_ = wantClose_ = false;
                if (deviceOpen_) continue;
                lock.unlock();
                const bool reopened = openAudio();
                lock.lock();
                if (!reopened) { // the device went away: the timer takes over
                    mode_.store(Mode::timer);
                    if (sound_.playing()) timer_.playerStarted();
                    break;
                }
            } else if (wantClose_) {
                wantClose_ = false;
                lock.unlock();
                closeAudio();
                lock.lock();
            }
        }
        lock.unlock();
        closeAudio();
        sdl_.unload();
    }

    // Loading the library and starting its audio part is the costly step: it runs where the
    // processor has nothing better to do. The device's own thread is started afterwards, by
    // the manager at its normal priority.
    bool loadAtLowPriority() {
        bool loaded = false;
        std::thread loader([this, &loaded] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
            loaded = sdl_.load();
            if (loaded) {
                sdl_.LogSetOutputFunction(ignoreSdlLog, nullptr);
                sdl_.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
                loaded = startSubsystem();
            }
        });
        loader.join();
        return loaded;
    }

    bool startSubsystem() {
        if (!subsystemUp_) subsystemUp_ = sdl_.InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!subsystemUp_) return false;
        const char* driver = sdl_.GetCurrentAudioDriver();
        // The dummy driver plays nothing and keeps no real time.
        return driver != nullptr && std::strcmp(driver, "dummy") != 0;
    }

    bool openAudio() {
        if (!startSubsystem()) return false;
        SDL_AudioSpec wanted{};
        wanted.freq = deviceRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 1;
        wanted.samples = deviceFrames;
        wanted.callback = &SdlHostSound::callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        renderer_.resume();
        closeAsked_ = false;
        closing_.store(false);
        device_ = sdl_.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device_ == 0) return false;
        {
            const std::lock_guard lock(mutex_);
            deviceOpen_ = true;
        }
        sdl_.PauseAudioDevice(device_, 0);
        return true;
    }

    // Closes the device and stops the library's audio part (its threads with it).
    void closeAudio() {
        if (device_ != 0) {
            // With the callback locked out, mark the device as going: a callback that comes
            // before it is closed renders nothing, so no note can be cut off.
            sdl_.LockAudioDevice(device_);
            closing_.store(true);
            sdl_.UnlockAudioDevice(device_);
            sdl_.CloseAudioDevice(device_);
            device_ = 0;
        }
        if (subsystemUp_) {
            sdl_.QuitSubSystem(SDL_INIT_AUDIO);
            subsystemUp_ = false;
        }
        const std::lock_guard lock(mutex_);
        deviceOpen_ = false;
        wake_.notify_all();
    }

    static void callback(void* userdata, Uint8* stream, int bytes) {
        static_cast<SdlHostSound*>(userdata)->fill(reinterpret_cast<float*>(stream),
                                                   static_cast<std::size_t>(bytes) / sizeof(float));
    }

    void fill(float* out, std::size_t frames) {
        if (closing_.load()) {
            std::fill(out, out + frames, 0.0f);
            return;
        }
        const bool mayClose = renderer_.render(out, frames);
        if (mayClose != closeAsked_) {
            closeAsked_ = mayClose;
            if (mayClose) {
                const std::lock_guard lock(mutex_);
                wantClose_ = true;
                wake_.notify_all();
            }
        }
    }

    bool muted_;
    Sound sound_;
    SoundTimer timer_;
    SoundTicks ticks_{sound_};
    DeviceRenderer renderer_{deviceRate, ticks_}; // used by the callback alone while open
    std::atomic<Mode> mode_{Mode::notStarted};
    std::mutex mutex_; // guards the fields below and the change of mode
    std::condition_variable wake_;
    bool quit_ = false;
    bool wantOpen_ = false;
    bool wantClose_ = false;
    bool deviceOpen_ = false;
    std::thread manager_;
    // The manager's own, and the callback's.
    SdlLibrary sdl_;
    SDL_AudioDeviceID device_ = 0;
    bool subsystemUp_ = false;
    std::atomic<bool> closing_{false};
    bool closeAsked_ = false;
};

} // namespace

std::unique_ptr<HostSound> makeHostSound(bool mute, SoundListener* listener) {
    return std::make_unique<SdlHostSound>(mute, listener);
}

} // namespace antena
