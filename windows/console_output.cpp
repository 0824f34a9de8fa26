#include "windows/console_output.h"

#include <cstdio>
#include <windows.h>

namespace antena {

Utf8ConsoleOutput::Utf8ConsoleOutput() {
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE || !GetConsoleMode(handle_, &mode))
        return;
    console_ = true;
    savedMode_ = mode;
    savedCodePage_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
}

Utf8ConsoleOutput::~Utf8ConsoleOutput() {
    if (!console_) return;
    std::fflush(stdout);
    SetConsoleMode(handle_, savedMode_);
    SetConsoleOutputCP(savedCodePage_);
}

bool Utf8ConsoleOutput::enableColors() {
    return console_ && SetConsoleMode(handle_, savedMode_ | ENABLE_PROCESSED_OUTPUT |
                                                   ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
}

} // namespace antena
