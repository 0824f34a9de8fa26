// The terminal's size, resizes and resumes, and the notice shown while it is too small.
#include "posix/terminal.h"

#include "posix/terminal_raw_mode.h"
#include "posix/terminal_signals.h"

#include <sys/ioctl.h>

namespace antena {

void Terminal::querySize() {
    winsize w{};
    int columns = minimumColumns, rows = minimumRows; // a terminal that does not say
    if (ioctl(fd_, TIOCGWINSZ, &w) == 0 && w.ws_col > 0 && w.ws_row > 0) {
        columns = w.ws_col;
        rows = w.ws_row;
    }
    if (columns != columns_ || rows != rows_) {
        columns_ = columns;
        rows_ = rows;
        repaint_ = true;
        noticeShown_ = false;
    }
}

void Terminal::handleEvents() {
    const WakeEvents events = drainWakePipe(*shared_);
    if (events.resized) {
        repaint_ = true;
        noticeShown_ = false;
    }
    if (events.resumed && !handedOver_ && !restored_) {
        // Whoever had the terminal meanwhile may have changed its settings and its content.
        {
            const TerminalOwnership own(writeMutex_, *shared_);
            enterRawMode(*shared_);
        }
        repaint_ = true;
        noticeShown_ = false;
    }
    querySize();
}

void Terminal::showNotice() {
    std::string text = "\x1b[0m\x1b[H\x1b[2J";
    // Short lines, so that even a narrow terminal shows them whole.
    text += "antena needs " + std::to_string(minimumColumns) + "x" + std::to_string(minimumRows) +
            " or more;\r\nthis terminal is " + std::to_string(columns_) + "x" +
            std::to_string(rows_) + ".";
    write(text, false);
    noticeShown_ = true;
    repaint_ = true;
}

void Terminal::waitWhileTooSmall() {
    while (tooSmall()) {
        if (!noticeShown_) showNotice();
        waitForInput(true); // keys typed meanwhile are queued, not lost
        handleEvents();
    }
}

} // namespace antena
