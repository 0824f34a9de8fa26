// The host's error codes (GetLastError) sorted into the platform failure kinds of the run
// time. Win32 keeps the old numbering for the low codes: 2-18 are the failure codes
// themselves and 19-31 the device failures 0-12.
#pragma once

#include "console/run_errors.h"

#include <string>

namespace antena {

PlatformFailure failureForWindowsError(unsigned long code);

// The system's own words for an error code, in UTF-8, on one line without a final full stop
// ("error N" when the system has none).
std::string windowsErrorText(unsigned long code);

} // namespace antena
