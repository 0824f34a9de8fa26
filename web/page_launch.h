// A page has no command interpreter: a launched command counts as run, with nothing run and
// the screen left as it is.
#pragma once

#include "console/command_launch.h"

namespace antena {

class PageRunner : public ProcessRunner {
  public:
    std::optional<PlatformFailure> run(const std::string&,
                                       const std::vector<std::string>&) override {
        return std::nullopt;
    }
};

// The environment of a run in the page: an interpreter is named, so that the launch counts
// as done rather than failing for want of one.
inline std::vector<StringValue> pageEnvironment() {
    return {"COMSPEC=COMMAND.COM"};
}

} // namespace antena
