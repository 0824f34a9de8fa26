// The floor for a console program under Wine: starts, writes one line and ends; with the
// argument "wait" it then blocks on the console input until a key comes, as antena does at
// its prompt, and with "wait-audio" it first asks for the audio device as antena does.
#include <cstdio>
#include <cstring>
#include <windows.h>

#include <mmsystem.h> // after windows.h, which it builds on

int main(int argc, char** argv) {
    std::puts("ready");
    std::fflush(stdout);
    if (argc > 1 && std::strcmp(argv[1], "wait-audio") == 0) {
        WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
        HWAVEOUT device = nullptr;
        if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
            waveOutClose(device);
    }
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
