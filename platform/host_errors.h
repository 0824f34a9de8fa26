// The host's error codes (errno) sorted into the platform failure kinds of the run time.
#pragma once

#include "console/run_errors.h"

namespace antena {

PlatformFailure failureForErrno(int error);

} // namespace antena
