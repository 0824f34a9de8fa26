/*
 * Walks descriptors 0 to 2 upwards and parks /dev/null on each one fcntl reports as EBADF; open
 * takes the lowest free number, normally fd itself.
 */
#include "posix/standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace antena {

void holdClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) { // a lower number was free after all
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

} // namespace antena
