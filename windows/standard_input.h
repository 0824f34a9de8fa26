// Standard input on Windows: the C run time's descriptor of stdin, read directly, one read at
// a time; a stdin with no descriptor of its own is read through the stream.
#pragma once

#include "app/standard_input.h"

namespace antena {

class WindowsStandardInput final : public StandardInput {
  public:
    WindowsStandardInput();
    // An interrupted read is tried again; a failed one says so (a closed input among them).
    Read read(char* data, std::size_t size) override;

  private:
    int fd_;
};

} // namespace antena
