// Running a program on Windows: CreateProcess with the program's environment, the console's
// input and the program's screen buffer as its standard handles, and a wait for its end.
#pragma once

#include "console/command_launch.h"

#include <optional>
#include <string>
#include <vector>

namespace antena {

class WindowsConsole;

// The command line of an interpreter run: its path quoted, then the DOS command tail. The
// launch hands over the arguments it would give a POSIX shell: "-c" and the command text
// become "/C text", as the interpreter takes it; no arguments give no tail.
std::wstring interpreterCommandLine(const std::wstring& path,
                                    const std::vector<std::string>& arguments);

class WindowsProcessRunner : public ProcessRunner {
  public:
    // With a console, the program writes into the program's screen buffer; without one it
    // inherits the standard handles as they are.
    explicit WindowsProcessRunner(const WindowsConsole* console = nullptr) : console_(console) {}
    // The path is UTF-8 (as the environment gives it). Failures to start the program come
    // back through failureForWindowsError; its exit status is not looked at.
    std::optional<PlatformFailure> run(const std::string& path,
                                       const std::vector<std::string>& arguments) override;

  private:
    const WindowsConsole* console_;
};

} // namespace antena
