// The console on a real terminal: the controlling terminal in raw mode shows the text screen
// through differential frames and delivers key presses. The terminal is always given back as
// it was found: at the orderly end (restore), when the program is ended by a signal (Ctrl-C,
// Ctrl-\, hang-up, termination), and while it is suspended (Ctrl-Z); resuming repaints.
// No alternate screen: the last screen stays in the terminal after the end.
#pragma once

#include "console/keyboard.h"
#include "console/text_screen.h"
#include "portable/host_console.h"
#include "portable/key_decoder.h"
#include "portable/screen_renderer.h"

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace antena {

struct TerminalShared; // what the signal handlers see (terminal_signals.h)

// No usable terminal; what() is a one-line message for the user.
class TerminalUnavailable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TerminalOptions {
    std::string path = "/dev/tty"; // opened when fd is negative
    int fd = -1;                   // an open terminal to use instead; it is not closed
    bool truecolor = false;        // 24-bit colour; otherwise the 16 ANSI colours
    // No colours at all (NO_COLOR, --no-color, fewer than 8 colours): bold, reverse video and
    // blink only.
    bool monochrome = false;
    OutputCharset charset = OutputCharset::utf8(); // the locale's character set
    // Restore the terminal on every signal that ends or stops the program (terminal_signals.h
    // lists them), repaint on SIGWINCH and SIGCONT. Only one terminal at a time may do so.
    bool handleSignals = true;
    // While the program has the terminal, what is written to standard error (when it is a
    // terminal: audio libraries' messages) is kept in a file and shown after the end, once the
    // terminal is given back, instead of landing on the screen.
    bool holdStandardError = false;
};

class Terminal final : public HostConsole {
  public:
    // Opens the terminal and enters raw mode (no echo, no line editing; the interrupt, quit
    // and suspend keys keep their signals). Throws TerminalUnavailable.
    explicit Terminal(const TerminalOptions& options = {});
    ~Terminal() override; // restore(), then the signal handlers as they were
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Writes what differs since the last frame. On a terminal smaller than 80 x 24 it shows a
    // notice and waits for a resize, reading keys meanwhile so none is lost.
    void present(const TextScreen& screen) override;
    // Never waits (beyond reading what input is there). While the terminal is too small no
    // key is delivered; keys stay queued.
    std::optional<Key> pollKey() override;
    // Blocks in poll() without using the processor; repaints on resize and resume.
    Key waitKey() override;

    // The orderly end: attributes reset, the cursor shown at the screen's cursor, the terminal
    // settings as they were. The screen's content stays. Idempotent.
    void restore() override;
    // Brings the terminal up to date with the screen, then gives it to another program in its
    // normal mode with the cursor shown at the screen's cursor.
    void handOver(const TextScreen& screen) override;
    // Raw mode again with the cursor hidden. Nothing is redrawn: the next frames write only
    // the cells the program changes, so what the other program wrote stays.
    void takeBack() override;
    // Sounds the terminal's bell; may be called from any thread.
    void ringBell() override;

    int columns() const { return columns_; }
    int rows() const { return rows_; }

    static constexpr int minimumColumns = 80;
    static constexpr int minimumRows = 24;

  private:
    bool tooSmall() const { return columns_ < minimumColumns || rows_ < minimumRows; }
    int visibleRows() const { return rows_ >= TextScreen::rows ? TextScreen::rows : rows_; }
    void querySize();
    void handleEvents();
    void repaintIfNeeded();
    void waitWhileTooSmall();
    void showNotice();
    void paint();
    void waitForInput(bool block);
    void readInput();
    void write(const std::string& bytes, bool updateRestoreBytes);
    void prepareRestoreBytes();
    void holdStandardError();
    void releaseStandardError(bool show);
    [[noreturn]] void terminalGone();

    // Defined by part: terminal.cpp (opening, closing, writing), terminal_size.cpp (size,
    // resize, resume, the too-small notice), terminal_input.cpp (keys), terminal_frames.cpp
    // (frames), terminal_handover.cpp (restore, hand-over and take-back).

    int fd_ = -1;
    int fdFlags_ = -1; // the descriptor's status flags as found
    bool ownsFd_ = false;
    bool handleSignals_ = false;
    std::unique_ptr<TerminalShared> shared_;
    ScreenRenderer renderer_;
    KeyDecoder decoder_;
    std::optional<TextScreen> screen_; // the last screen presented
    int columns_ = minimumColumns, rows_ = minimumRows;
    bool repaint_ = false;      // a resize or resume left the terminal's content unknown
    bool noticeShown_ = false;  // the too-small notice is on the terminal
    long long escDeadline_ = 0; // when the decoder's held bytes expire, in monotonic ms
    bool handedOver_ = false;
    // The terminal's cursor is where the launched program left it; no frame has moved it since.
    bool cursorLeftToCompanion_ = false;
    bool restored_ = false;
    std::mutex writeMutex_;
};

} // namespace antena
