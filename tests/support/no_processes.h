// A process runner under which every companion program "runs" at once and succeeds (as
// /bin/true would), so that a dialogue ends as the program's does; each launch is recorded
// as one line, the path and its arguments. The hand-over of the console does nothing.
#pragma once

#include "console/command_launch.h"

#include <optional>
#include <string>
#include <vector>

namespace antena::test {

class NothingRuns : public ProcessRunner, public ConsoleHandover {
  public:
    std::optional<PlatformFailure> run(const std::string& path,
                                       const std::vector<std::string>& arguments) override {
        std::string line = path;
        for (const auto& a : arguments) line += " " + a;
        launched.push_back(line);
        return std::nullopt;
    }
    void handOver(const TextScreen&) override {}
    void takeBack(const TextScreen&) override {}

    std::vector<std::string> launched;
};

} // namespace antena::test
