// The antenna simulator as the analysis sees it: a deck in, the printed output back.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace antena {

struct SimulatorFailure {
    std::string message;  // one line: what went wrong, and what to do when there is a remedy
    bool missing = false; // the simulator is not there at all: no run can work
};

class AntennaSimulator {
  public:
    virtual ~AntennaSimulator() = default;
    // The whole printed output of a run that ended well, or why there is none. The message
    // may quote the simulator's own text as it is: whoever shows it escapes it.
    virtual std::variant<std::string, SimulatorFailure> simulate(std::string_view deck) = 0;
};

} // namespace antena
