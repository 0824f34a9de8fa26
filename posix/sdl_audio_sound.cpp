#include "posix/sdl_audio_sound.h"

// A build without SDL2's headers (a cross build) has no device to open: the timer plays.
#ifdef ANTENA_SDL_AUDIO

#include "portable/sound_timer.h"
#include "portable/square_wave.h"
#include "posix/thread_signals.h"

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
    // SDL's own names, so that each call reads as the SDL_ function it is.
    // NOLINTBEGIN(readability-identifier-naming)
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
    // NOLINTEND(readability-identifier-naming)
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

// What the manager thread shares with the sound. The manager may outlive the sound (an audio
// server that never answers): it then finds `owner` gone and closes what it opened. All of the
// library's calls are the manager's, except closing an open device when the sound ends.
struct DeviceOpening {
    std::mutex mutex; // guards `owner` and `device`; never taken by the callback
    class SdlAudioSound* owner = nullptr; // null once the sound is gone
    SDL_AudioDeviceID device = 0;         // open (and started) device
    SdlLibrary sdl;                       // loaded and unloaded by the manager
    bool subsystemUp = false;             // the manager's
    // The manager's requests, posted by the sound and by the callback.
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool quit = false;
    bool wantOpen = false;
    bool wantClose = false;

    void post(bool DeviceOpening::*request) {
        {
            const std::lock_guard lock(wakeMutex);
            this->*request = true;
        }
        wake.notify_all();
    }
};

// The device is opened by a thread of its own once the first screen is out (or a note is
// queued), and closed again whenever it has been silent for a moment: a device left open
// wakes the processor at every buffer. Whenever no device is open the timer plays, so no note
// waits for an opening; the timer hands the player over when the device starts and takes it
// back when it closes, on the same timeline.
class SdlAudioSound final : public HostSound, private SoundDriver {
  public:
    explicit SdlAudioSound(SoundListener* listener)
        : sound_(this, listener), timer_(sound_, &blockSignalsInThisThread) {}

    ~SdlAudioSound() override {
        if (opening_) {
            opening_->post(&DeviceOpening::quit);
            const std::lock_guard lock(opening_->mutex);
            closeDeviceLocked(*opening_);
            opening_->owner = nullptr;
        }
    }

    Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return deviceFound_.load(); }
    bool muted() const override { return false; }
    void openDevice() override {
        const std::lock_guard lock(modeMutex_);
        startLocked();
    }

  private:
    enum class Mode { device, timer };

    void startLocked() {
        if (opening_ || finished_) return;
        opening_ = std::make_shared<DeviceOpening>();
        opening_->owner = this;
        // Nobody waits for this thread: it ends by itself, or with the process.
        std::thread([opening = opening_] { manage(opening); }).detach();
    }

    // SoundDriver
    void playerStarted() override {
        const std::lock_guard lock(modeMutex_);
        // An open device's callback picks a started player up by itself.
        if (mode_.load() == Mode::timer) {
            timer_.playerStarted();
            startLocked();
            // A device closed while idle opens again for this note.
            if (opening_ && !finished_) opening_->post(&DeviceOpening::wantOpen);
        }
    }

    void finish() override {
        {
            const std::lock_guard lock(modeMutex_);
            finished_ = true;
        }
        if (!opening_) return;
        // A device still being opened is not waited for: the notes have played on the timer.
        // An open one closes by itself once the last note has been heard.
        if (mode_.load() == Mode::device) {
            std::unique_lock lock(drainMutex_);
            drained_.wait_until(lock, std::chrono::steady_clock::now() + longestDrain,
                                [this] { return mode_.load() != Mode::device; });
        }
        // Anything requested after this plays on the timer.
        opening_->post(&DeviceOpening::quit);
        const std::lock_guard lock(opening_->mutex);
        closeDeviceLocked(*opening_);
        deviceClosed();
    }

    // On the manager thread.
    static void manage(const std::shared_ptr<DeviceOpening>& opening) {
        blockSignalsInThisThread(); // SDL's threads inherit this mask
        DeviceOpening& o = *opening;
        {
            const std::lock_guard lock(o.wakeMutex);
            o.wantOpen = false; // this first opening serves it
        }
        SDL_AudioDeviceID device = 0;
        if (deviceMayExist() && loadAtLowPriority(o)) device = openPaused(o);
        if (!startDevice(o, device)) {
            unload(o);
            return;
        }
        while (true) {
            std::unique_lock wait(o.wakeMutex);
            o.wake.wait(wait, [&o] { return o.quit || o.wantOpen || o.wantClose; });
            if (o.quit) break;
            if (o.wantOpen) {
                o.wantOpen = false; // a close asked for by an open device stays asked for
                wait.unlock();
                {
                    const std::lock_guard lock(o.mutex);
                    if (o.owner == nullptr) break;
                    if (o.device != 0) continue;
                }
                // Opened outside the lock: the sound's end never waits for a slow server.
                if (!startDevice(o, openPaused(o))) break; // gone: the timer plays on
            } else {
                o.wantClose = false;
                wait.unlock();
                const std::lock_guard lock(o.mutex);
                closeDeviceLocked(o);
                if (o.owner != nullptr) o.owner->deviceClosed();
                // Stopping the library's audio part stops its threads and its device polling.
                if (o.subsystemUp) o.sdl.QuitSubSystem(SDL_INIT_AUDIO);
                o.subsystemUp = false;
            }
        }
        unload(o);
    }

    // Loading the library and starting its audio part is the costly step: it runs where the
    // processor has nothing better to do. The device's own thread is started afterwards, by
    // the manager at its normal priority.
    static bool loadAtLowPriority(DeviceOpening& o) {
        bool loaded = false;
        std::thread loader([&o, &loaded] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
            loaded = o.sdl.load();
            if (loaded) {
                o.sdl.LogSetOutputFunction(ignoreSdlLog, nullptr);
                o.sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
                loaded = startSubsystem(o);
            }
        });
        loader.join();
        return loaded;
    }

    static bool startSubsystem(DeviceOpening& o) {
        if (!o.subsystemUp) o.subsystemUp = o.sdl.InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!o.subsystemUp) return false;
        const char* driver = o.sdl.GetCurrentAudioDriver();
        // The dummy driver plays nothing and keeps no real time.
        return driver != nullptr && std::strcmp(driver, "dummy") != 0;
    }

    // The device opens paused: nothing calls back until the sound has handed it the player.
    static SDL_AudioDeviceID openPaused(DeviceOpening& o) {
        if (!startSubsystem(o)) return 0;
        SDL_AudioSpec wanted{};
        wanted.freq = deviceRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = 1;
        wanted.samples = deviceFrames;
        wanted.callback = &SdlAudioSound::callback;
        {
            const std::lock_guard lock(o.mutex);
            if (o.owner == nullptr) return 0;
            wanted.userdata = o.owner; // only ever called back once started, with the owner there
            // The callback's own state, set before the device's thread exists; no earlier
            // device's thread is left (a closed device's has ended).
            o.owner->renderer_.resume();
            o.owner->closeAsked_ = false;
            o.owner->closing_.store(false);
        }
        SDL_AudioSpec obtained{};
        return o.sdl.OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    }

    // Starts a device just opened, if the sound still wants one; false when it does not (or
    // the opening failed), with the device closed.
    static bool startDevice(DeviceOpening& o, SDL_AudioDeviceID device) {
        bool quit = false;
        {
            const std::lock_guard lock(o.wakeMutex);
            quit = o.quit;
        }
        const std::lock_guard lock(o.mutex);
        if (device == 0 || o.owner == nullptr || quit) {
            if (device != 0) o.sdl.CloseAudioDevice(device); // opened too late, or not at all
            if (o.owner != nullptr) o.owner->deviceFound_.store(false);
            return false;
        }
        o.device = device;
        o.owner->deviceOpened(device);
        return true;
    }

    // The manager's last act: nothing of the library is left loaded, nor any of its threads.
    static void unload(DeviceOpening& o) {
        const std::lock_guard lock(o.mutex);
        closeDeviceLocked(o);
        if (o.subsystemUp) o.sdl.QuitSubSystem(SDL_INIT_AUDIO);
        o.subsystemUp = false;
        o.sdl.unload();
    }

    // Under the opening's lock, with the sound still there: the timer hands the player to the
    // device on the same timeline, then the device starts.
    void deviceOpened(SDL_AudioDeviceID device) {
        deviceFound_.store(true);
        const std::lock_guard lock(modeMutex_);
        timer_.handOff();
        mode_.store(Mode::device);
        opening_->sdl.PauseAudioDevice(device, 0);
    }

    // Under the opening's lock, the device closed: the timer takes the player back.
    void deviceClosed() {
        {
            const std::lock_guard lock(modeMutex_);
            if (mode_.load() != Mode::timer) {
                mode_.store(Mode::timer);
                timer_.resume();
            }
            // A note that came while the device was closing opens it again.
            if (sound_.playing() && !finished_) opening_->post(&DeviceOpening::wantOpen);
        }
        const std::lock_guard lock(drainMutex_);
        drained_.notify_all();
    }

    // Under the opening's lock.
    static void closeDeviceLocked(DeviceOpening& o) {
        if (o.device == 0) return;
        if (o.owner != nullptr) {
            // With the callback locked out, mark the device as going: a callback that comes
            // before it is closed renders nothing, so no note can be cut off.
            o.sdl.LockAudioDevice(o.device);
            o.owner->closing_.store(true);
            o.sdl.UnlockAudioDevice(o.device);
        }
        o.sdl.CloseAudioDevice(o.device);
        o.device = 0;
    }

    static void callback(void* userdata, Uint8* stream, int bytes) {
        static_cast<SdlAudioSound*>(userdata)->fill(
            reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / sizeof(float));
    }

    void fill(float* out, std::size_t frames) {
        if (closing_.load()) {
            std::fill(out, out + frames, 0.0f);
            return;
        }
        const bool mayClose = renderer_.render(out, frames);
        if (mayClose != closeAsked_) {
            closeAsked_ = mayClose;
            if (mayClose) opening_->post(&DeviceOpening::wantClose);
        }
    }

    Sound sound_;
    SoundTimer timer_;
    SoundTicks ticks_{sound_};
    DeviceRenderer renderer_{deviceRate, ticks_}; // used by the callback alone while started
    std::mutex modeMutex_;                        // guards the change of mode and the fields below
    std::atomic<Mode> mode_{Mode::timer};
    std::shared_ptr<DeviceOpening> opening_; // set once, under modeMutex_
    bool finished_ = false;
    std::atomic<bool> deviceFound_{false}; // a device has opened and not gone away since
    std::mutex drainMutex_;
    std::condition_variable drained_;
    // The callback's own.
    std::atomic<bool> closing_{false};
    bool closeAsked_ = false;
};

} // namespace

std::unique_ptr<HostSound> makeSdlAudioSound(SoundListener* listener) {
    return std::make_unique<SdlAudioSound>(listener);
}

} // namespace antena

#else

namespace antena {

std::unique_ptr<HostSound> makeSdlAudioSound(SoundListener*) {
    return nullptr;
}

} // namespace antena

#endif
