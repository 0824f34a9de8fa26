/*
 * Settles once, at construction, whether the descriptor is open; reads then fail at once or retry
 * until data, end of input or a lasting error.
 */
#include "posix/standard_input.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace antena {

DescriptorInput::DescriptorInput(int fd) : fd_(fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) return;
    closed_ = true;
    if (fd >= STDIN_FILENO && fd <= STDERR_FILENO) {
        // open() takes the lowest free number: with 0 closed it returns 0, which stays open; a
        // number other than fd is released.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) ::close(held);
    }
}

StandardInput::Read DescriptorInput::read(char* data, std::size_t size) {
    if (closed_) return {.bytes = 0, .error = EBADF};
    for (;;) {
        const ssize_t n = ::read(fd_, data, size);
        // Zero bytes with error 0 tells the caller the input has ended.
        if (n >= 0) return {.bytes = static_cast<std::size_t>(n), .error = 0};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        return {.bytes = 0, .error = errno};
    }
}

} // namespace antena
