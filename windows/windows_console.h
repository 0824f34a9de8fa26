// The console on Windows: a screen buffer of its own, 80 x 25, shows the text screen through
// the console writer while the program runs, and the console input delivers key presses.
// The console is always given back as it was found (its active buffer, its modes, its
// cursor): at the orderly end, and on Ctrl-C, Ctrl-Break, closing the window, logging off
// and shutting down. What the last screen showed is then written into the console's own
// buffer, so that the farewell, a fatal report or what the companion program wrote stays
// in view after the end.
#pragma once

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "portable/host_console.h"
#include "windows/console_writer.h"
#include "windows/key_records.h"

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>

namespace antena {

// No usable console; what() is a one-line message for the user.
class ConsoleUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct WindowsConsoleState; // what the control handler sees

class WindowsConsole final : public HostConsole {
  public:
    // Opens CONIN$ and CONOUT$ (so redirected standard handles do not matter), makes an
    // 80 x 25 buffer active and sets the input to key records without echo or line editing;
    // Ctrl-C and Ctrl-Break keep their meaning. Throws ConsoleUnavailable.
    WindowsConsole();
    ~WindowsConsole() override; // restore()
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    void present(const TextScreen& screen) override;
    std::optional<Key> pollKey() override;
    // Waits on the console input handle: no processor time is used.
    Key waitKey() override;

    // The orderly end: the console's own buffer active again with its modes and cursor, the
    // last screen written into it, the cursor after it. Idempotent.
    void restore() override;
    // Brings the console up to date, then gives it to another program: the input in its
    // normal line mode, the cursor visible at the screen's cursor. Ctrl-C and Ctrl-Break
    // go to that program alone while it runs.
    void handOver(const TextScreen& screen) override;
    // The program's modes again; nothing is redrawn, so what the other program wrote stays.
    void takeBack() override;

    // The handles a launched program gets as its standard input and output.
    void* inputHandle() const;
    void* screenBuffer() const;

  private:
    void readRecords(bool block);

    std::unique_ptr<WindowsConsoleState> state_;
    ConsoleWriter writer_;
    KeyRecordDecoder decoder_;
    std::deque<Key> keys_;
};

} // namespace antena
