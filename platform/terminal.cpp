/*
 * Holds a terminal in raw mode and writes to it without clashing with the signal handlers. The
 * constructor saves the settings and makes the wake pipe before it installs the handlers, since a
 * handler may run at once and uses that shared state. Each write takes ownership of the terminal,
 * and a signal arriving meanwhile is acted on when it is released. The destructor undoes this in
 * order: terminal restored, handlers removed, descriptors closed.
 */
#include "platform/terminal.h"

#include "platform/terminal_raw_mode.h"
#include "platform/terminal_signals.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace antena {

bool Terminal::announcesTruecolor(const char* colorterm) {
    return colorterm != nullptr &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

Terminal::Terminal(const TerminalOptions& options)
    : shared_(std::make_unique<TerminalShared>()),
      renderer_(options.truecolor ? ColorMode::truecolor : ColorMode::ansi16) {
    if (options.fd >= 0) {
        fd_ = options.fd;
    } else {
        fd_ = ::open(options.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            throw TerminalUnavailable("antena: no terminal to run in (" + options.path + ": " +
                                      std::strerror(errno) + ")");
        ownsFd_ = true;
    }
    // The destructor does not run when a constructor throws, so whatever is open by now is closed
    // here; a descriptor supplied by the caller stays open.
    auto fail = [&](const std::string& why) {
        if (ownsFd_) ::close(fd_);
        if (shared_->wakeRead >= 0) ::close(shared_->wakeRead);
        if (shared_->wakeWrite >= 0) ::close(shared_->wakeWrite);
        throw TerminalUnavailable("antena: " + why);
    };
    std::string name = options.fd >= 0 ? "the given descriptor" : options.path;
    if (!isatty(fd_)) fail(name + " is not a terminal");
    TerminalShared& s = *shared_;
    s.tty = fd_;
    if (tcgetattr(fd_, &s.saved) != 0) fail(name + ": " + std::strerror(errno));
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    s.wakeRead = pipeEnds[0];
    s.wakeWrite = pipeEnds[1];
    for (int end : pipeEnds) {
        // Non-blocking, so a handler never stalls on a full pipe and draining stops once it is
        // empty.
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    s.raw = rawSettings(s.saved);

    if (options.handleSignals) {
        if (!installSignalHandlers(s)) fail("another terminal already handles the signals");
        handleSignals_ = true;
    }
    // Must come before raw mode, because from then on a handler may write these bytes.
    prepareRestoreBytes();
    enterRawMode(s);
    querySize();
}

Terminal::~Terminal() {
    restore();
    TerminalShared& s = *shared_;
    if (handleSignals_) removeSignalHandlers(s);
    ::close(s.wakeRead);
    ::close(s.wakeWrite);
    if (ownsFd_) ::close(fd_);
}

void Terminal::write(const std::string& bytes, bool updateRestoreBytes) {
    const TerminalOwnership own(writeMutex_, *shared_);
    writeAll(fd_, bytes.data(), bytes.size());
    // Still under ownership, so no handler reads the bytes half rewritten.
    if (updateRestoreBytes) prepareRestoreBytes();
}

// The bytes a signal handler writes: attributes reset, cursor shown at the screen's cursor.
void Terminal::prepareRestoreBytes() {
    std::string bytes = "\x1b[0m";
    if (screen_) {
        // With 24 visible rows, a cursor on row 25 is put on row 24.
        int row = std::min(screen_->cursorRow(), visibleRows());
        appendCursorMove(bytes, row, screen_->cursorColumn());
    }
    bytes += "\x1b[?25h";
    TerminalShared& s = *shared_;
    s.restoreLength = std::min(bytes.size(), s.restoreBytes.size());
    std::memcpy(s.restoreBytes.data(), bytes.data(), s.restoreLength);
}

void Terminal::ringBell() {
    write("\a", false);
}

} // namespace antena
