// The frame writer: what differs since the last frame, once the terminal is big enough.
#include "platform/terminal.h"

namespace antena {

void Terminal::paint() {
    if (repaint_) renderer_.forgetScreen();
    repaint_ = false;
    renderer_.setTerminalSize(columns_, rows_);
    std::string out;
    renderer_.frame(*screen_, visibleRows(), out);
    write(out, true);
}

void Terminal::repaintIfNeeded() {
    if (!screen_) return;
    waitWhileTooSmall();
    if (repaint_) paint();
}

void Terminal::present(const TextScreen& screen) {
    screen_ = screen;
    handleEvents();
    waitWhileTooSmall();
    paint();
}

} // namespace antena
