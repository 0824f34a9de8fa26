// Standard input as a host gives it to the batches: bytes as they come, one read at a time,
// so that a line typed at a terminal is an entry as soon as it is typed.
#pragma once

#include <cstddef>

namespace antena {

class StandardInput {
  public:
    // What one read gave: `bytes` of them, or none with `error` (an errno value) set; none
    // and no error is the end of the input.
    struct Read {
        std::size_t bytes = 0;
        int error = 0;
    };

    virtual ~StandardInput() = default;
    // At most `size` bytes into `data`, waiting for the first of them without using the
    // processor. An input that is not open at all fails with EBADF.
    virtual Read read(char* data, std::size_t size) = 0;
};

} // namespace antena
