// Giving the terminal back: for good at the end, or for the time another program runs.
#include "platform/terminal.h"

#include "platform/terminal_raw_mode.h"
#include "platform/terminal_signals.h"

namespace antena {

void Terminal::restore() {
    if (restored_) return;
    restored_ = true;
    if (handedOver_) return; // the terminal is in its normal mode already
    const TerminalOwnership own(writeMutex_, *shared_);
    leaveRawMode(*shared_);
}

void Terminal::handOver(const TextScreen& screen) {
    if (handedOver_ || restored_) return;
    present(screen);
    {
        const TerminalOwnership own(writeMutex_, *shared_);
        leaveRawMode(*shared_);
    }
    handedOver_ = true;
    renderer_.forgetCursorAndAttributes();
}

void Terminal::takeBack() {
    if (!handedOver_ || restored_) return;
    {
        const TerminalOwnership own(writeMutex_, *shared_);
        enterRawMode(*shared_);
        writeAll(fd_, "\x1b[?25l", 6);
    }
    handedOver_ = false;
    renderer_.forgetCursorAndAttributes();
    // A resume while the other program ran needs no repaint: what it wrote stays. A resize
    // still does.
    if (drainWakePipe(*shared_).resized) repaint_ = true;
    querySize();
}

} // namespace antena
