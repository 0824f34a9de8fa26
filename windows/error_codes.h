// The host's error codes (GetLastError) sorted into the platform failure kinds of the run
// time. Win32 keeps the old numbering for the low codes: 2-18 are the failure codes
// themselves and 19-31 the device failures 0-12.
#pragma once

#include "console/run_errors.h"

namespace antena {

PlatformFailure failureForWindowsError(unsigned long code);

} // namespace antena
