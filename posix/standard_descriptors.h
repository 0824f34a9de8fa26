// The standard descriptors a program may be started without (`<&-`, `>&-`).
#pragma once

namespace antena {

// Gives each closed standard descriptor (0, 1, 2) to /dev/null, opened the other way round,
// so that no file or pipe the program opens later takes its number (and is read as the input
// or written as the output), while a read or write through it still fails as on a closed
// one (EBADF). Call first thing, before any thread or file exists.
void holdClosedStandardDescriptors();

} // namespace antena
