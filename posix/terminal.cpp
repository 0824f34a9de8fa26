#include "posix/terminal.h"

#include "posix/terminal_raw_mode.h"
#include "posix/terminal_signals.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace antena {

Terminal::Terminal(const TerminalOptions& options)
    : shared_(std::make_unique<TerminalShared>()),
      renderer_(options.monochrome  ? ColorMode::monochrome
                : options.truecolor ? ColorMode::truecolor
                                    : ColorMode::ansi16,
                options.charset) {
    if (options.fd >= 0) {
        fd_ = options.fd;
    } else {
        fd_ = ::open(options.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            throw TerminalUnavailable("antena: no terminal to run in (" + options.path + ": " +
                                      std::strerror(errno) + ")");
        ownsFd_ = true;
    }
    auto fail = [&](const std::string& why) {
        if (ownsFd_) ::close(fd_);
        for (int end :
             {shared_->wakeRead, shared_->wakeWrite, shared_->signalRead, shared_->signalWrite})
            if (end >= 0) ::close(end);
        throw TerminalUnavailable("antena: " + why);
    };
    std::string name = options.fd >= 0 ? "the given descriptor" : options.path;
    if (!isatty(fd_)) fail(name + " is not a terminal");
    TerminalShared& s = *shared_;
    s.tty = fd_;
    if (tcgetattr(fd_, &s.saved) != 0) fail(name + ": " + std::strerror(errno));
    for (int* ends : {&s.wakeRead, &s.signalRead}) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) fail(std::string("cannot make a pipe: ") + std::strerror(errno));
        ends[0] = pipeEnds[0];
        ends[1] = pipeEnds[1];
        for (int end : pipeEnds) {
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    s.raw = rawSettings(s.saved);
    // Writes never block: a terminal that stops reading cannot hold the program, nor an
    // ending signal, in write(). The flags go back as they were at the end.
    fdFlags_ = fcntl(fd_, F_GETFL);
    if (fdFlags_ >= 0) fcntl(fd_, F_SETFL, fdFlags_ | O_NONBLOCK);

    if (options.handleSignals) {
        if (!installSignalHandlers(s)) fail("another terminal already handles the signals");
        handleSignals_ = true;
    }
    prepareRestoreBytes();
    if (options.holdStandardError) holdStandardError();
    enterRawMode(s);
    querySize();
}

void Terminal::holdStandardError() {
    TerminalShared& s = *shared_;
    if (!isatty(STDERR_FILENO)) return; // a file or a pipe takes it as it comes
    // A file with no name, in memory: no directory to choose, nothing left behind, and next
    // to nothing before the first screen.
    const int held = ::memfd_create("antena-stderr", MFD_CLOEXEC);
    if (held < 0) return;
    s.realStandardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (s.realStandardError < 0 || dup2(held, STDERR_FILENO) < 0) {
        ::close(held);
        return;
    }
    s.heldErrors.store(held);
}

// show: the end; otherwise another program gets the real standard error for a while.
void Terminal::releaseStandardError(bool show) {
    TerminalShared& s = *shared_;
    if (show) {
        showHeldErrors(s);
        if (s.realStandardError >= 0) ::close(s.realStandardError);
        s.realStandardError = -1;
    } else if (s.heldErrors.load() >= 0) {
        // The held file stays open, so takeBack() can point standard error at it again.
        dup2(s.realStandardError, STDERR_FILENO);
    }
}

Terminal::~Terminal() {
    restore();
    // restore() returns early after a hand-over, or if it has run before, so the messages are
    // released here too; realStandardError is -1 after the first time.
    releaseStandardError(true);
    TerminalShared& s = *shared_;
    if (handleSignals_) removeSignalHandlers(s);
    if (fdFlags_ >= 0) fcntl(fd_, F_SETFL, fdFlags_);
    for (int end : {s.wakeRead, s.wakeWrite, s.signalRead, s.signalWrite}) ::close(end);
    if (ownsFd_) ::close(fd_);
}

void Terminal::write(const std::string& bytes, bool updateRestoreBytes) {
    const TerminalOwnership own(writeMutex_, *shared_);
    writeWatchingSignals(*shared_, bytes.data(), bytes.size());
    // The bell passes false: it may ring on any thread, and rebuilding these bytes reads the
    // screen and cursor state.
    if (updateRestoreBytes) prepareRestoreBytes();
}

namespace {

template <std::size_t N>
void keep(std::array<char, N>& to, std::size_t& length, const std::string& bytes) {
    length = std::min(bytes.size(), to.size());
    std::memcpy(to.data(), bytes.data(), length);
}

} // namespace

// The bytes a signal handler writes: attributes reset, the cursor shown at the screen's cursor
// (a stop; the orderly end), or for a signal that ends the program at column 1 of the line
// below the screen (a line feed from column 1 of its last row, which scrolls a terminal of 25
// rows or fewer by one), so that the shell's prompt does not land in the drawing. Where the
// companion program left the cursor, it stays for both.
void Terminal::prepareRestoreBytes() {
    std::string bytes = "\x1b[0m", ending = bytes;
    if (screen_ && !cursorLeftToCompanion_) {
        int row = std::min(screen_->cursorRow(), visibleRows());
        appendCursorMove(bytes, row, screen_->cursorColumn());
        appendCursorMove(ending, visibleRows(), 1);
        ending += '\n'; // from column 1, with or without the terminal's CR before it
    }
    bytes += "\x1b[?25h";
    ending += "\x1b[?25h";
    TerminalShared& s = *shared_;
    keep(s.restoreBytes, s.restoreLength, bytes);
    keep(s.endingBytes, s.endingLength, ending);
}

void Terminal::ringBell() {
    write("\a", false);
}

} // namespace antena
