/*
 * Keeps a console window open until a key is pressed when the window would vanish with the
 * process. The facts about the host are gathered first and handed to a predicate that makes no
 * system calls. Once it says yes, both standard handles are known to be consoles, which the notice
 * and the key loop rely on.
 */
#include "windows/console_ownership.h"

#include <windows.h>

namespace antena {

namespace {

// Wine's own library exports its version; Windows' does not.
bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace

bool consoleClosesWithProgram(unsigned long attachedProcesses, bool onUnixTerminal,
                              bool inputIsConsole, bool outputIsConsole) {
    return attachedProcesses == 1 && !onUnixTerminal && inputIsConsole && outputIsConsole;
}

void waitForKeyIfConsoleClosesWithProgram() {
    DWORD processes[2];
    // Two slots are enough: the call returns the full count even when the array is too small, and
    // only a count of 1 matters. A failure returns 0, which means no wait.
    const DWORD attached = GetConsoleProcessList(processes, 2);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    const bool inputIsConsole = in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode);
    const bool outputIsConsole = out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode);
    if (!consoleClosesWithProgram(attached, runningUnderWine(), inputIsConsole, outputIsConsole))
        return;

    static const wchar_t notice[] = L"\r\nPress any key to close this window...";
    DWORD written = 0;
    WriteConsoleW(out, notice, static_cast<DWORD>(sizeof notice / sizeof notice[0] - 1), &written,
                  nullptr);
    // Keys typed before the notice (the T that ended the dialogue) do not count.
    FlushConsoleInputBuffer(in);
    DWORD inputMode = 0;
    GetConsoleMode(in, &inputMode);
    SetConsoleMode(in, inputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    // A failed or empty read ends the wait instead of looping for ever. Key releases, mouse and
    // resize records are passed over.
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(in, &record, 1, &read) || read == 0) break;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    }
    SetConsoleMode(in, inputMode);
}

} // namespace antena
