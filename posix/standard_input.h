// Standard input on a POSIX host: its descriptor, read directly, one read() at a time.
#pragma once

#include "app/standard_input.h"

namespace antena {

class DescriptorInput final : public StandardInput {
  public:
    // A descriptor that is not open is noted at once (every read fails with EBADF) and, among
    // the standard three, its number is held by /dev/null, so that no file the program opens
    // later is read as the input.
    explicit DescriptorInput(int fd = 0);
    // An interrupted read is tried again; a descriptor left non-blocking by whoever shares it
    // is waited for in poll(), never spun on.
    Read read(char* data, std::size_t size) override;

  private:
    int fd_;
    bool closed_ = false;
};

} // namespace antena
