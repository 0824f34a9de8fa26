// The antenna simulator on Windows: nec2c.exe, the one beside antena.exe (never one found on
// PATH or in the current folder: a program or library put there by someone else would run
// as the user), run on a deck written to a private folder of the user's temporary folder,
// which goes with all it holds on every way out. Each run has a time limit and ends with
// everything it started; any number may run at once, from any threads.
#pragma once

#include "analysis/simulator.h"
#include "windows/control_watch.h"

#include <optional>
#include <string>
#include <string_view>

namespace antena {

class Nec2cExeSimulator : public AntennaSimulator {
  public:
    // nec2c.exe beside antena.exe; another full path is for tests, as is another watch.
    // Without a time limit, each run gets defaultTimeLimitSeconds of its deck.
    explicit Nec2cExeSimulator(std::optional<double> timeLimitSeconds = std::nullopt);
    Nec2cExeSimulator(std::wstring program, std::optional<double> timeLimitSeconds,
                      ControlWatch& watch, std::wstring temporaryBase = {});
    // The deck's text (deckText), nec2c on it, and its output read against the deck.
    Result<NecOutput> simulate(const NecDeck& deck) override;
    // One run of a deck's text as it is: what the program wrote. The run ends at the time
    // limit (given, or else that of a deck of no size) and at a console event (Ctrl-C,
    // Ctrl-Break, a closed window: control_watch.h), with all it started.
    Result<std::string> run(std::string_view deckText) const;

  private:
    Result<std::string> run(std::string_view deckText, double timeLimitSeconds) const;

    std::wstring program_;
    std::optional<double> timeLimit_;
    ControlWatch& watch_;
    std::wstring temporaryBase_;
};

// nec2c.exe in the folder of the running executable, as a full path (empty if that folder
// cannot be told).
std::wstring nec2cBesideExecutable();

// What is said when there is no nec2c.exe to run.
extern const char* const nec2cMissingLine;

// An exit code as the line of a failed run gives it: the status a C program's exit() gave
// (exit(-1) reads 255, as on every other host), or the exception that ended the process.
std::string exitCodeText(unsigned long code);
// Whether the code is that of an exception that ended the process (not an exit()).
bool exceptionExit(unsigned long code);

} // namespace antena
