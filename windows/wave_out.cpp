/*
 * Turns the rendered square wave into 16-bit samples and keeps a small set of buffers circulating
 * through a waveOut device. open() sets up the event, the device and the prepared headers; play()
 * then loops on its caller's thread, refilling what has been played, queuing it and sleeping until
 * the event fires. Device holds the handles and the sample memory, so destroying it is the whole
 * clean-up, also after an open() that failed halfway.
 */
#include "windows/wave_out.h"

#include <array>
#include <cmath>
#include <vector>
#include <windows.h>

#include <mmsystem.h> // after windows.h, which it builds on

namespace antena {

// The clip comes before the cast because converting an out-of-range float to an integer is
// undefined: 1.5 scales to about 49150 and becomes 32767. Conversion stops at the end of the
// shorter span.
void toPcm16(std::span<const float> in, std::span<std::int16_t> out) {
    for (std::size_t i = 0; i < in.size() && i < out.size(); ++i) {
        const float scaled = std::nearbyint(in[i] * 32767.0f);
        out[i] = static_cast<std::int16_t>(scaled > 32767.0f    ? 32767.0f
                                           : scaled < -32768.0f ? -32768.0f
                                                                : scaled);
    }
}

struct WaveOut::Device {
    HWAVEOUT handle = nullptr;
    HANDLE done = nullptr; // set by the device each time a buffer has been played
    std::array<WAVEHDR, buffers> headers{};
    std::array<std::vector<std::int16_t>, buffers> samples;
    std::array<bool, buffers> queued{};
    std::array<float, bufferFrames> scratch{};

    ~Device() {
        if (handle != nullptr) {
            // The reset hands back buffers still queued; a header cannot be unprepared while the
            // device holds it.
            waveOutReset(handle);
            for (WAVEHDR& h : headers)
                if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(handle, &h, sizeof h);
            waveOutClose(handle);
        }
        if (done != nullptr) CloseHandle(done);
    }
};

WaveOut::WaveOut(std::unique_ptr<Device> device) : device_(std::move(device)) {}
WaveOut::~WaveOut() = default;

std::unique_ptr<WaveOut> WaveOut::open() {
    auto d = std::make_unique<Device>();
    // Auto-reset: buffers finishing close together may leave a single signal, so play() checks
    // each header after a wake-up instead of counting signals.
    d->done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (d->done == nullptr) return nullptr;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = rate * 2;
    if (waveOutOpen(&d->handle, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(d->done), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        d->handle = nullptr;
        return nullptr;
    }
    for (std::size_t i = 0; i < buffers; ++i) {
        d->samples[i].assign(bufferFrames, 0);
        WAVEHDR& h = d->headers[i];
        h.lpData = reinterpret_cast<LPSTR>(d->samples[i].data());
        h.dwBufferLength = static_cast<DWORD>(bufferFrames * sizeof(std::int16_t));
        if (waveOutPrepareHeader(d->handle, &h, sizeof h) != MMSYSERR_NOERROR) return nullptr;
    }
    return std::unique_ptr<WaveOut>(new WaveOut(std::move(d)));
}

void WaveOut::play(SquareWave& wave, PlayerTicks& ticks) {
    Device& d = *device_;
    for (;;) {
        bool waiting = false;
        for (std::size_t i = 0; i < buffers; ++i) {
            WAVEHDR& h = d.headers[i];
            if (d.queued[i] && !(h.dwFlags & WHDR_DONE)) {
                waiting = true;
                continue;
            }
            d.queued[i] = false;
            // Nothing new to render, but buffers queued earlier keep the loop waiting until they
            // are played.
            if (!ticks.playerActive() && wave.settled()) continue;
            wave.render(d.scratch.data(), bufferFrames, ticks);
            toPcm16(d.scratch, d.samples[i]);
            h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
            if (waveOutWrite(d.handle, &h, sizeof h) != MMSYSERR_NOERROR) continue;
            d.queued[i] = true;
            waiting = true;
        }
        if (!waiting) return;
        // A buffer that finished since the check above has left the event set, so this wait
        // returns at once.
        WaitForSingleObject(d.done, INFINITE);
    }
}

} // namespace antena
