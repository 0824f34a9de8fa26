#include "windows/console_output.h"

#include <cstdio>
#include <windows.h>

namespace antena {

Utf8ConsoleOutput::Utf8ConsoleOutput() {
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE || !GetConsoleMode(handle_, &mode)) {
        // The C run time takes any character device (NUL among them) for a terminal and
        // writes to it unbuffered, a system call for each row; a file, a pipe or a device
        // that is not a console gets whole buffers instead.
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
        return;
    }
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
