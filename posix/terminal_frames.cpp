// The frame writer: what differs since the last frame, once the terminal is big enough.
#include "posix/terminal.h"

namespace antena {

namespace {

// Whether a frame does more than hide or show the cursor: anything else writes cells or moves
// the cursor.
bool movesCursor(std::string_view frame) {
    constexpr std::string_view hide = "\x1b[?25l", show = "\x1b[?25h";
    while (frame.starts_with(hide) || frame.starts_with(show)) frame.remove_prefix(hide.size());
    return !frame.empty();
}

} // namespace

void Terminal::paint() {
    if (repaint_) renderer_.forgetScreen();
    repaint_ = false;
    renderer_.setTerminalSize(columns_, rows_);
    std::string out;
    renderer_.frame(*screen_, visibleRows(), out);
    if (cursorLeftToCompanion_ && movesCursor(out)) cursorLeftToCompanion_ = false;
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
