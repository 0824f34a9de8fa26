// Giving the terminal back: for good at the end, or for the time another program runs.
#include "posix/terminal.h"

#include "posix/terminal_raw_mode.h"
#include "posix/terminal_signals.h"

#include <fcntl.h>

namespace antena {

void Terminal::restore() {
    if (restored_) return;
    restored_ = true;
    if (handedOver_) return; // the terminal is in its normal mode already
    {
        const TerminalOwnership own(writeMutex_, *shared_);
        leaveRawMode(*shared_);
    }
    releaseStandardError(true);
}

void Terminal::handOver(const TextScreen& screen) {
    if (handedOver_ || restored_) return;
    present(screen);
    {
        const TerminalOwnership own(writeMutex_, *shared_);
        leaveRawMode(*shared_);
    }
    // The other program may share the descriptor's flags: it gets them as they were found,
    // and the real standard error.
    if (fdFlags_ >= 0) fcntl(fd_, F_SETFL, fdFlags_);
    releaseStandardError(false);
    handedOver_ = true;
    renderer_.forgetCursorAndAttributes();
}

void Terminal::takeBack() {
    if (!handedOver_ || restored_) return;
    if (fdFlags_ >= 0) fcntl(fd_, F_SETFL, fdFlags_ | O_NONBLOCK);
    if (const int held = shared_->heldErrors.load(); held >= 0) dup2(held, STDERR_FILENO);
    {
        const TerminalOwnership own(writeMutex_, *shared_);
        enterRawMode(*shared_);
        writeWatchingSignals(*shared_, "\x1b[?25l", 6);
    }
    handedOver_ = false;
    renderer_.forgetCursorAndAttributes();
    // What the other program wrote stays: neither a resume nor a resize while it ran brings a
    // repaint, and its cursor stays where it left it (the end gives the terminal back there,
    // so the shell's prompt comes after its output) until the program writes again.
    drainWakePipe(*shared_);
    querySize();
    repaint_ = false;
    cursorLeftToCompanion_ = true;
    prepareRestoreBytes();
}

} // namespace antena
