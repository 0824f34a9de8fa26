// The floor for a console program under Wine: starts, writes one line and ends; with the
// argument "wait" it then blocks on the console input until a key comes, as antena does at
// its prompt, and with "wait-audio" it first asks for the audio device as antena does (the
// multimedia library loaded then, as antena loads it, so that it imports only what a
// one-line program imports).
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <windows.h>

#include <mmsystem.h> // after windows.h, which it builds on

namespace {

void askForAudioDevice() {
    wchar_t path[MAX_PATH + 16];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::wcscpy(path + length, L"\\winmm.dll");
    HMODULE winmm = LoadLibraryW(path);
    if (winmm == nullptr) return;
    // GetProcAddress hands every function back as the one generic pointer type.
    const auto open = reinterpret_cast<decltype(&waveOutOpen)>(
        reinterpret_cast<void*>(GetProcAddress(winmm, "waveOutOpen")));
    const auto close = reinterpret_cast<decltype(&waveOutClose)>(
        reinterpret_cast<void*>(GetProcAddress(winmm, "waveOutClose")));
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
    HWAVEOUT device = nullptr;
    if (open != nullptr && close != nullptr &&
        open(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
        close(device);
}

} // namespace

int main(int argc, char** argv) {
    std::puts("ready");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "wait-audio") == 0) askForAudioDevice();
    if (argc > 1 && std::strncmp(argv[1], "wait", 4) == 0) {
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
        INPUT_RECORD record{};
        DWORD read = 0;
        while (ReadConsoleInputW(input, &record, 1, &read) && record.EventType != KEY_EVENT) {
        }
    }
    return 0;
}
