// Command launch: runs a command text through the interpreter named by COMSPEC, with the
// console handed over to it for the time it runs.
#pragma once

#include "console/numeric_types.h"
#include "console/run_errors.h"
#include "console/text_screen.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace antena {

// Runs a program and waits until it has ended.
class ProcessRunner {
  public:
    virtual ~ProcessRunner() = default;
    // Starts path with the arguments after its name and the program's own environment, and
    // returns when it has ended: empty once it has run (whatever its exit status), else the
    // failure that kept it from running.
    virtual std::optional<PlatformFailure> run(const std::string& path,
                                               const std::vector<std::string>& arguments) = 0;
};

// Gives the terminal to a launched program and takes it back afterwards.
class ConsoleHandover {
  public:
    virtual ~ConsoleHandover() = default;
    // The terminal in its normal mode, the cursor visible at the screen's cursor position.
    virtual void handOver(const TextScreen& screen) = 0;
    // Raw mode again, the cursor as the screen says (hidden unless a line is being read);
    // nothing is redrawn: what the other program wrote stays.
    virtual void takeBack(const TextScreen& screen) = 0;
};

inline constexpr std::size_t maxCommandTextLength = 123;

// The interpreter path from the environment's entries ("NAME=value", in the host's order):
// the first entry that begins with "COMSPEC" followed by "=" or a blank; the path starts
// after its "=" and any blanks around it. Empty when no entry matches.
std::optional<StringValue> interpreterPath(std::span<const StringValue> environment);

// The interpreter's arguments for a command text: none for the empty text, "-c" and the text
// otherwise. Empty when the text is longer than maxCommandTextLength.
std::optional<std::vector<StringValue>> interpreterArguments(std::string_view commandText);

class CommandLauncher {
  public:
    // The default interpreter (empty: none) stands in when the environment has no COMSPEC
    // entry at all; an entry with an empty path still names none.
    CommandLauncher(std::vector<StringValue> environment, ProcessRunner& runner,
                    ConsoleHandover& console, const TextScreen& screen,
                    StringValue defaultInterpreter = {})
        : environment_(std::move(environment)), runner_(runner), console_(console), screen_(screen),
          defaultInterpreter_(std::move(defaultInterpreter)) {}

    // Runs the command text through the interpreter and returns when it has ended. Raises
    // error 5 without running anything when no interpreter is named (none in the environment
    // and no default, or an empty path) or the text is too long;
    // raises the error for the platform's failure when the interpreter cannot be run, after
    // the console has been taken back.
    void launchCommand(const StringValue& commandText);

  private:
    std::vector<StringValue> environment_;
    ProcessRunner& runner_;
    ConsoleHandover& console_;
    const TextScreen& screen_;
    StringValue defaultInterpreter_;
};

} // namespace antena
