// Keys: read when there, waited for in poll() without using the processor.
#include "posix/terminal.h"

#include "posix/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <poll.h>
#include <unistd.h>

namespace antena {

void Terminal::readInput() {
    unsigned char buffer[256];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i]);
        // A lone ESC may be the Esc key or the start of a longer sequence. Each read that leaves
        // bytes held starts the timeout afresh.
        if (decoder_.waiting())
            escDeadline_ = nowMilliseconds() + KeyDecoder::escapeTimeoutMilliseconds;
        return;
    }
    // Nothing to read after all; end of input or another error means the terminal is closed.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    terminalGone();
}

void Terminal::waitForInput(bool block) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {shared_->wakeRead, POLLIN, 0}};
    int timeout = block ? -1 : 0;
    // With 30 ms left, poll() waits at most 30; a deadline already past gives 0, since a negative
    // timeout would block without end.
    if (block && decoder_.waiting())
        timeout = static_cast<int>(std::max(0LL, escDeadline_ - nowMilliseconds()));
    int n = ::poll(fds, 2, timeout);
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) readInput();
    if (decoder_.waiting() && nowMilliseconds() >= escDeadline_) decoder_.expire();
}

void Terminal::terminalGone() {
    // A hang-up, whether or not its signal reached us, ends the program as that signal does.
    if (handleSignals_ && handlesSignal(*shared_, SIGHUP)) raise(SIGHUP);
    throw TerminalUnavailable("antena: the terminal was closed");
}

std::optional<Key> Terminal::pollKey() {
    handleEvents();
    // Tested before repaintIfNeeded(), which would wait for a resize; input is still read, so keys
    // queue up.
    if (screen_ && tooSmall()) {
        if (!noticeShown_) showNotice();
        waitForInput(false);
        return std::nullopt;
    }
    repaintIfNeeded();
    waitForInput(false);
    return decoder_.next();
}

Key Terminal::waitKey() {
    for (;;) {
        handleEvents();
        repaintIfNeeded();
        // One read can bring several keys, and poll() knows nothing of those already decoded, so
        // the queue is emptied before blocking.
        if (auto key = decoder_.next()) return *key;
        waitForInput(true);
    }
}

} // namespace antena
