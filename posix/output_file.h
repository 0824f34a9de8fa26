// A file a child program wrote, read back without trusting what stands at its name: only a
// regular file is read (a link is not followed, a FIFO or a device never opened to wait on),
// in blocks, and never more than a bound.
#pragma once

#include "calc/result.h"

#include <cstddef>
#include <string>

namespace antena {

// The file's text, or why not in words to follow "cannot read ...: " ("it is a directory,
// not a file", "it is larger than 32 MiB", or the system's reason). At most `most` bytes are
// ever held.
Result<std::string> readOutputFile(const std::string& path, std::size_t most);

} // namespace antena
