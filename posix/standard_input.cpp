// Standard input's reads on a POSIX host, for the batches' line reader.
#include "app/batch_entries.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace antena::input_host {

int descriptorOf(std::FILE* in) {
    return fileno(in);
}

bool closedDescriptor(int fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) return false;
    // Filling a closed standard number keeps a later open from landing on it. Once /dev/null sits
    // there, a second call for the same fd returns false.
    if (fd <= STDERR_FILENO) {
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd) ::close(held);
    }
    return true;
}

long long readDescriptor(int fd, char* data, std::size_t size, int& error) {
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        // A non-blocking descriptor with nothing to read is waited on without a timeout, so
        // callers see a blocking read; poll's result needs no check, as the next read reports any
        // error.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        error = errno;
        return -1;
    }
}

} // namespace antena::input_host
