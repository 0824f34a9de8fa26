// The host's error codes (errno) sorted into the platform failure kinds of the run time.
#pragma once

#include "console/run_errors.h"

#include <string>

namespace antena {

PlatformFailure failureForErrno(int error);

// The same for a failure to open or run `path`: the host says "no such entry" for a missing
// directory too, and the two are told apart here (a missing directory is "path not found").
PlatformFailure failureForPath(int error, const std::string& path);

} // namespace antena
