/*
 * Reads standard input through its descriptor, or through the stdio stream when there is none, and
 * returns a byte count or an errno value.
 */
#include "windows/standard_input.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <io.h>

namespace antena {

WindowsStandardInput::WindowsStandardInput() : fd_(_fileno(stdin)) {}

StandardInput::Read WindowsStandardInput::read(char* data, std::size_t size) {
    if (fd_ < 0) {
        errno = 0;
        const std::size_t n = std::fread(data, 1, size, stdin);
        if (n == 0 && std::ferror(stdin)) return {.bytes = 0, .error = errno != 0 ? errno : EIO};
        return {.bytes = n, .error = 0};
    }
    for (;;) {
        // The cap keeps the count within the int that _read returns, so a larger request is read
        // in part.
        const int n =
            _read(fd_, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
        if (n >= 0) return {.bytes = static_cast<std::size_t>(n), .error = 0};
        if (errno == EINTR) continue;
        return {.bytes = 0, .error = errno};
    }
}

} // namespace antena
