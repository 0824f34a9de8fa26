#include "platform/terminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace antena {

struct TerminalShared {
    int tty = -1;
    int wakeRead = -1, wakeWrite = -1;
    termios saved{}, raw{};
    // Who may write to the terminal: 0 nobody is, 1 a frame is being written, 2 a signal
    // handler is giving the terminal back.
    std::atomic<int> owner{0};
    std::atomic<int> pending{0}; // a signal that came while a frame was being written
    std::atomic<bool> rawMode{
        false}; // the program has the terminal (not handed over, not restored)
    char restoreBytes[64] = {};
    std::size_t restoreLength = 0;
    struct sigaction previous[5] = {};
    bool installed[5] = {};
};

namespace {

// Signals that end the program, and the stop signal; all held off while a frame is written.
constexpr int heldSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};
constexpr std::size_t hangUpIndex = 3;
constexpr int wakeSignals[] = {SIGWINCH, SIGCONT};

// The one terminal whose signal handlers are installed; a handler can reach nothing else.
std::atomic<TerminalShared*> active{nullptr};

sigset_t heldSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : heldSignals) sigaddset(&set, s);
    return set;
}

long long nowMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Async-signal-safe: write and poll only.
void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return; // the terminal is gone; nothing to restore on it
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void wake(TerminalShared& s, char why) {
    if (s.wakeWrite >= 0) {
        ssize_t ignored = ::write(s.wakeWrite, &why, 1); // a full pipe has the news already
        (void)ignored;
    }
}

void onSignal(int sig);

void setHandler(int sig, void (*handler)(int)) {
    struct sigaction a {};
    a.sa_handler = handler;
    a.sa_mask = heldSet();
    a.sa_flags = SA_RESTART;
    sigaction(sig, &a, nullptr);
}

// The terminal as it was found; then the signal's own action. Runs in a handler, or in the
// writer right after a frame for a signal that came meanwhile; either way with owner == 2.
void giveBackAndAct(TerminalShared& s, int sig) {
    bool wasRaw = s.rawMode.exchange(false);
    if (wasRaw) {
        writeAll(s.tty, s.restoreBytes, s.restoreLength);
        tcsetattr(s.tty, TCSANOW, &s.saved);
    }
    setHandler(sig, SIG_DFL);
    sigset_t only, old;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, &old);
    raise(sig);
    if (sig != SIGTSTP) _exit(128 + sig); // not reached: the default action ends the program
    // Resumed after the stop.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    setHandler(SIGTSTP, onSignal);
    if (wasRaw) {
        tcsetattr(s.tty, TCSANOW, &s.raw);
        s.rawMode.store(true);
    }
    wake(s, 'C');
    s.owner.store(0);
    if (int later = s.pending.exchange(0); later != 0) {
        int expected = 0;
        if (s.owner.compare_exchange_strong(expected, 2)) giveBackAndAct(s, later);
    }
}

void onSignal(int sig) {
    int savedErrno = errno;
    TerminalShared* s = active.load();
    if (s == nullptr) {
        setHandler(sig, SIG_DFL);
        raise(sig);
    } else if (sig == SIGWINCH || sig == SIGCONT) {
        wake(*s, sig == SIGWINCH ? 'W' : 'C');
    } else {
        int expected = 0;
        bool mine = s->owner.compare_exchange_strong(expected, 2);
        if (!mine) {
            // A frame is being written on another thread, or a stop is being resumed from:
            // whoever holds the terminal acts on the signal when done, unless done just now.
            s->pending.store(sig);
            expected = 0;
            mine = s->owner.compare_exchange_strong(expected, 2);
            if (mine) {
                int p = sig;
                s->pending.compare_exchange_strong(p, 0);
            }
        }
        if (mine) giveBackAndAct(*s, sig);
    }
    errno = savedErrno;
}

} // namespace

bool Terminal::announcesTruecolor(const char* colorterm) {
    return colorterm != nullptr &&
           (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
}

Terminal::Terminal(TerminalOptions options)
    : shared_(std::make_unique<TerminalShared>()),
      renderer_(options.truecolor.value_or(announcesTruecolor(std::getenv("COLORTERM")))
                    ? ColorMode::truecolor
                    : ColorMode::ansi16) {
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
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }

    s.raw = s.saved;
    s.raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    s.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    s.raw.c_lflag |= ISIG; // Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals
    s.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    s.raw.c_cflag |= CS8;
    s.raw.c_cc[VMIN] = 1;
    s.raw.c_cc[VTIME] = 0;

    if (options.handleSignals) {
        TerminalShared* none = nullptr;
        if (!active.compare_exchange_strong(none, &s))
            fail("another terminal already handles the signals");
        handleSignals_ = true;
        for (std::size_t i = 0; i < std::size(heldSignals); ++i) {
            sigaction(heldSignals[i], nullptr, &s.previous[i]);
            if (s.previous[i].sa_handler == SIG_IGN) continue; // ignored by whoever started us
            setHandler(heldSignals[i], onSignal);
            s.installed[i] = true;
        }
        for (int sig : wakeSignals) setHandler(sig, onSignal);
    }
    prepareRestoreBytes();
    // Typed-ahead keys stay: the settings change at once, without flushing input.
    tcsetattr(fd_, TCSANOW, &s.raw);
    s.rawMode.store(true);
    querySize();
}

Terminal::~Terminal() {
    restore();
    TerminalShared& s = *shared_;
    if (handleSignals_) {
        for (std::size_t i = 0; i < std::size(heldSignals); ++i)
            if (s.installed[i]) sigaction(heldSignals[i], &s.previous[i], nullptr);
        for (int sig : wakeSignals) setHandler(sig, SIG_DFL);
        active.store(nullptr);
    }
    ::close(s.wakeRead);
    ::close(s.wakeWrite);
    if (ownsFd_) ::close(fd_);
}

template <class F> void Terminal::withTerminal(F&& step) {
    std::lock_guard lock(writeMutex_);
    sigset_t held = heldSet(), old;
    pthread_sigmask(SIG_BLOCK, &held, &old);
    TerminalShared& s = *shared_;
    int expected = 0;
    // Owner 2: a signal handler on another thread is ending the program, or has just been
    // resumed from a stop and is about to let go.
    while (!s.owner.compare_exchange_strong(expected, 1)) {
        expected = 0;
        sched_yield();
    }
    step();
    s.owner.store(0);
    if (int sig = s.pending.exchange(0); sig != 0) {
        expected = 0;
        if (s.owner.compare_exchange_strong(expected, 2)) giveBackAndAct(s, sig);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void Terminal::write(const std::string& bytes, bool updateRestoreBytes) {
    withTerminal([&] {
        writeAll(fd_, bytes.data(), bytes.size());
        if (updateRestoreBytes) prepareRestoreBytes();
    });
}

// The bytes a signal handler writes: attributes reset, cursor shown at the screen's cursor.
void Terminal::prepareRestoreBytes() {
    std::string bytes = "\x1b[0m";
    if (screen_) {
        int row = std::min(screen_->cursorRow(), visibleRows());
        appendCursorMove(bytes, row, screen_->cursorColumn());
    }
    bytes += "\x1b[?25h";
    TerminalShared& s = *shared_;
    s.restoreLength = std::min(bytes.size(), sizeof s.restoreBytes);
    std::memcpy(s.restoreBytes, bytes.data(), s.restoreLength);
}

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
    char buffer[64];
    bool resized = false, resumed = false;
    ssize_t n;
    while ((n = ::read(shared_->wakeRead, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i) (buffer[i] == 'W' ? resized : resumed) = true;
    }
    if (resized) {
        repaint_ = true;
        noticeShown_ = false;
    }
    if (resumed && !handedOver_ && !restored_) {
        // Whoever had the terminal meanwhile may have changed its settings and its content.
        withTerminal([&] {
            tcsetattr(fd_, TCSANOW, &shared_->raw);
            shared_->rawMode.store(true);
        });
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

void Terminal::readInput() {
    unsigned char buffer[256];
    ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i]);
        if (decoder_.waiting())
            escDeadline_ = nowMilliseconds() + KeyDecoder::escapeTimeoutMilliseconds;
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    terminalGone();
}

void Terminal::waitForInput(bool block) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {shared_->wakeRead, POLLIN, 0}};
    int timeout = block ? -1 : 0;
    if (block && decoder_.waiting())
        timeout = static_cast<int>(std::max(0LL, escDeadline_ - nowMilliseconds()));
    int n = ::poll(fds, 2, timeout);
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) readInput();
    if (decoder_.waiting() && nowMilliseconds() >= escDeadline_) decoder_.expire();
}

void Terminal::terminalGone() {
    // A hang-up, whether or not its signal reached us, ends the program as that signal does.
    if (handleSignals_ && shared_->installed[hangUpIndex]) raise(SIGHUP);
    throw TerminalUnavailable("antena: the terminal was closed");
}

std::optional<Key> Terminal::pollKey() {
    handleEvents();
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
        if (auto key = decoder_.next()) return *key;
        waitForInput(true);
    }
}

void Terminal::restore() {
    if (restored_) return;
    restored_ = true;
    if (handedOver_) return; // the terminal is in its normal mode already
    withTerminal([&] {
        TerminalShared& s = *shared_;
        writeAll(fd_, s.restoreBytes, s.restoreLength);
        tcsetattr(fd_, TCSANOW, &s.saved);
        s.rawMode.store(false);
    });
}

void Terminal::handOver(const TextScreen& screen) {
    if (handedOver_ || restored_) return;
    present(screen);
    withTerminal([&] {
        TerminalShared& s = *shared_;
        writeAll(fd_, s.restoreBytes, s.restoreLength);
        tcsetattr(fd_, TCSANOW, &s.saved);
        s.rawMode.store(false);
    });
    handedOver_ = true;
    renderer_.forgetCursorAndAttributes();
}

void Terminal::takeBack() {
    if (!handedOver_ || restored_) return;
    withTerminal([&] {
        TerminalShared& s = *shared_;
        tcsetattr(fd_, TCSANOW, &s.raw);
        s.rawMode.store(true);
        writeAll(fd_, "\x1b[?25l", 6);
    });
    handedOver_ = false;
    renderer_.forgetCursorAndAttributes();
    // A resume while the other program ran needs no repaint: what it wrote stays. A resize
    // still does.
    char buffer[64];
    bool resized = false;
    ssize_t n;
    while ((n = ::read(shared_->wakeRead, buffer, sizeof buffer)) > 0)
        for (ssize_t i = 0; i < n; ++i) resized = resized || buffer[i] == 'W';
    if (resized) repaint_ = true;
    querySize();
}

void Terminal::ringBell() {
    write("\a", false);
}

} // namespace antena
