// Standard input's reads on Windows, for the batches' line reader.
#include "app/batch_entries.h"

#include <algorithm>
#include <cerrno>
#include <io.h>

namespace antena::input_host {

int descriptorOf(std::FILE* in) {
    return _fileno(in);
}

bool closedDescriptor(int) {
    return false;
} // a failed read says so

long long readDescriptor(int fd, char* data, std::size_t size, int& error) {
    for (;;) {
        const int n = _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        error = errno;
        return -1;
    }
}

} // namespace antena::input_host
