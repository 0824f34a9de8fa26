/*
 * Starts a program and blocks until it ends. The command line is built in UTF-16 from UTF-8 parts,
 * and the child gets the console's handles if there is a console. Only a failure to start is
 * reported.
 */
#include "windows/process_runner.h"

#include "windows/error_codes.h"
#include "windows/files.h"
#include "windows/windows_console.h"

#include <windows.h>

namespace antena {

std::wstring interpreterCommandLine(const std::wstring& path,
                                    const std::vector<std::string>& arguments) {
    std::wstring line = L"\"" + path + L"\"";
    if (arguments.size() == 2 && arguments[0] == "-c") {
        // With the path C:\cmd.exe, the arguments "-c" and "DIR" give "C:\cmd.exe" /C DIR, the
        // command text itself unquoted.
        line += L" /C " + widenUtf8(arguments[1]);
        return line;
    }
    for (const std::string& a : arguments) line += L" " + widenUtf8(a);
    return line;
}

std::optional<PlatformFailure>
WindowsProcessRunner::run(const std::string& path, const std::vector<std::string>& arguments) {
    const std::wstring program = widenUtf8(path);
    std::wstring line = interpreterCommandLine(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (console_ != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = console_->inputHandle();
        startup.hStdOutput = console_->screenBuffer();
        startup.hStdError = console_->screenBuffer();
    }
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it needs a modifiable buffer. Handles are
    // inherited only with a console, where the startup block names them.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr,
                        console_ != nullptr ? TRUE : FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return failureForWindowsError(GetLastError());
    // Both returned handles belong to the caller; the process handle must stay open until the wait
    // is over.
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    return std::nullopt;
}

} // namespace antena
