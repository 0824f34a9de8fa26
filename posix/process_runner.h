// Running a program on the host: posix_spawn and a wait for its end, with the signal
// handling of system(): the parent ignores the terminal's interrupt and quit keys while the
// child runs, and the child starts with default dispositions and no signal blocked.
#pragma once

#include "console/command_launch.h"
#include "console/numeric_types.h"

#include <optional>
#include <string>
#include <vector>

namespace antena {

class PosixProcessRunner : public ProcessRunner {
  public:
    // The program gets the process's environment unchanged. Failures to start it (the spawn
    // call's own error, which with glibc includes a missing or non-executable file) come back
    // through failureForErrno; its exit status is not looked at.
    std::optional<PlatformFailure> run(const std::string& path,
                                       const std::vector<std::string>& arguments) override;
};

// The process's environment entries ("NAME=value"), in the host's order.
std::vector<StringValue> hostEnvironment();

} // namespace antena
