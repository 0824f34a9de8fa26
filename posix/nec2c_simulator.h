// The antenna simulator on the host: Debian's nec2c, found on PATH, run on a deck written to
// a private temporary directory that is removed on every way out.
#pragma once

#include "analysis/simulator.h"

#include <string>

namespace antena {

class Nec2cSimulator : public AntennaSimulator {
  public:
    // The program is looked up on PATH; another name is for tests.
    explicit Nec2cSimulator(std::string program = "nec2c") : program_(std::move(program)) {}
    // An interrupt, hang-up or termination that comes during the run ends the simulator,
    // the files are removed, and then the signal takes its usual effect.
    std::variant<std::string, SimulatorFailure> simulate(std::string_view deck) override;

  private:
    std::string program_;
};

extern const char* const nec2cInstallHint;

} // namespace antena
