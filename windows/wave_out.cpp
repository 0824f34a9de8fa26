/*
 * Plays a square wave through waveOut functions found at run time. WaveOutLibrary owns the loaded
 * module and its function table, and WaveOut::open builds a Device on that table, with an event,
 * an open handle and prepared buffers. play then renders floats into one scratch array, converts
 * them with toPcm16 and hands each buffer to the device, sleeping on the event between passes. The
 * library must outlive each WaveOut opened on it, because Device keeps a reference to its table.
 */
#include "windows/wave_out.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>
#include <windows.h>

#include <mmsystem.h> // after windows.h, which it builds on

namespace antena {

void toPcm16(std::span<const float> in, std::span<std::int16_t> out) {
    for (std::size_t i = 0; i < in.size() && i < out.size(); ++i) {
        // In the default rounding mode 0.5 gives 16383.5 and so 16384, the even neighbour; 2.0
        // gives 65534 and is clipped to 32767. Clipping comes before the cast because converting
        // an out-of-range float is undefined.
        const float scaled = std::nearbyint(in[i] * 32767.0f);
        out[i] = static_cast<std::int16_t>(scaled > 32767.0f    ? 32767.0f
                                           : scaled < -32768.0f ? -32768.0f
                                                                : scaled);
    }
}

struct WaveOutLibrary::Functions {
    decltype(&::waveOutOpen) open;
    decltype(&::waveOutClose) close;
    decltype(&::waveOutReset) reset;
    decltype(&::waveOutPrepareHeader) prepareHeader;
    decltype(&::waveOutUnprepareHeader) unprepareHeader;
    decltype(&::waveOutWrite) write;
};

namespace {

// A function of the module by name, as the type it has in the import library's header.
template <typename F> bool lookUp(HMODULE module, const char* name, F& f) {
    // GetProcAddress hands every function back as the one generic pointer type.
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return f != nullptr;
}

} // namespace

WaveOutLibrary::WaveOutLibrary(void* module, std::unique_ptr<Functions> functions)
    : module_(module), functions_(std::move(functions)) {}

WaveOutLibrary::~WaveOutLibrary() {
    FreeLibrary(static_cast<HMODULE>(module_));
}

std::unique_ptr<WaveOutLibrary> WaveOutLibrary::load(const wchar_t* path) {
    HMODULE module = LoadLibraryW(path);
    if (module == nullptr) return nullptr;
    auto f = std::make_unique<Functions>();
    if (!lookUp(module, "waveOutOpen", f->open) || !lookUp(module, "waveOutClose", f->close) ||
        !lookUp(module, "waveOutReset", f->reset) ||
        !lookUp(module, "waveOutPrepareHeader", f->prepareHeader) ||
        !lookUp(module, "waveOutUnprepareHeader", f->unprepareHeader) ||
        !lookUp(module, "waveOutWrite", f->write)) {
        FreeLibrary(module);
        return nullptr;
    }
    return std::unique_ptr<WaveOutLibrary>(new WaveOutLibrary(module, std::move(f)));
}

const WaveOutLibrary* WaveOutLibrary::system() {
    // Kept to the end of the process: a device's thread may still be inside it.
    static const WaveOutLibrary* const library = [] {
        // The full path: a bare name would be looked for beside the program first.
        std::wstring path(MAX_PATH, L'\0');
        const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
        // On success the length leaves out the terminating null; when the buffer is too small it
        // is the size needed, so a value not below the buffer's size means the path was not
        // written.
        if (length == 0 || length >= path.size()) return static_cast<WaveOutLibrary*>(nullptr);
        path.resize(length);
        path += L"\\winmm.dll";
        return load(path.c_str()).release();
    }();
    return library;
}

struct WaveOut::Device {
    const WaveOutLibrary::Functions& api;
    HWAVEOUT handle = nullptr;
    HANDLE done = nullptr; // set by the device each time a buffer has been played
    std::array<WAVEHDR, buffers> headers{};
    std::array<std::vector<std::int16_t>, buffers> samples;
    std::array<bool, buffers> queued{};
    std::array<float, bufferFrames> scratch{};

    explicit Device(const WaveOutLibrary::Functions& functions) : api(functions) {}
    // Also cleans up after an open that failed halfway, hence the checks. The order matters: reset
    // makes the device give back queued buffers, which can't be unprepared while it holds them,
    // and the event is closed only after the device that signals it.
    ~Device() {
        if (handle != nullptr) {
            api.reset(handle);
            for (WAVEHDR& h : headers)
                if (h.dwFlags & WHDR_PREPARED) api.unprepareHeader(handle, &h, sizeof h);
            api.close(handle);
        }
        if (done != nullptr) CloseHandle(done);
    }
};

WaveOut::WaveOut(std::unique_ptr<Device> device) : device_(std::move(device)) {}
WaveOut::~WaveOut() = default;

std::unique_ptr<WaveOut> WaveOut::open(const WaveOutLibrary* library) {
    if (library == nullptr) return nullptr;
    auto d = std::make_unique<Device>(library->functions());
    // Auto-reset: one wait uses up the signal, and two buffers ending close together may leave
    // just one. So play checks every header after a wake-up instead of counting signals.
    d->done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (d->done == nullptr) return nullptr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = rate * 2;
    if (d->api.open(&d->handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(d->done), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        d->handle = nullptr;
        return nullptr;
    }
    for (std::size_t i = 0; i < buffers; ++i) {
        d->samples[i].assign(bufferFrames, 0);
        WAVEHDR& h = d->headers[i];
        // The header keeps this raw pointer, so the vector must not be resized from here on.
        h.lpData = reinterpret_cast<LPSTR>(d->samples[i].data());
        h.dwBufferLength = static_cast<DWORD>(bufferFrames * sizeof(std::int16_t));
        if (d->api.prepareHeader(d->handle, &h, sizeof h) != MMSYSERR_NOERROR) return nullptr;
    }
    return std::unique_ptr<WaveOut>(new WaveOut(std::move(d)));
}

void WaveOut::play(SquareWave& wave, PlayerTicks& ticks) {
    Device& d = *device_;
    for (;;) {
        bool waiting = false;
        for (std::size_t i = 0; i < buffers; ++i) {
            WAVEHDR& h = d.headers[i];
            // Still with the device: its samples must not be touched until WHDR_DONE appears.
            if (d.queued[i] && !(h.dwFlags & WHDR_DONE)) {
                waiting = true;
                continue;
            }
            d.queued[i] = false;
            // Nothing left to sound, so this buffer stays out while the others finish. Each one
            // refilled holds 1024 frames, about 21 ms at 48 kHz, so three keep the output some 64
            // ms ahead.
            if (!ticks.playerActive() && wave.settled()) continue;
            wave.render(d.scratch.data(), bufferFrames, ticks);
            toPcm16(d.scratch, d.samples[i]);
            h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
            if (d.api.write(d.handle, &h, sizeof h) != MMSYSERR_NOERROR) continue;
            d.queued[i] = true;
            waiting = true;
        }
        if (!waiting) return;
        // Reached only with a buffer queued; with none, no signal would come to end the wait.
        WaitForSingleObject(d.done, INFINITE);
    }
}

} // namespace antena
