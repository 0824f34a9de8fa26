#include "posix/terminal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace antena {
namespace {

const std::string marker = "<<end of output>>";

// A pseudo-terminal: the Terminal gets the slave side, the test plays the user on the master.
struct Pty {
    int master = -1, slave = -1;

    explicit Pty(int columns = 80, int rows = 25) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0) std::abort();
        resize(columns, rows);
    }
    ~Pty() {
        ::close(slave);
        ::close(master);
    }
    void resize(int columns, int rows) {
        winsize w{};
        w.ws_col = static_cast<unsigned short>(columns);
        w.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &w);
    }
    void type(const std::string& bytes) const {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Everything written to the terminal up to `until`; a guard ends a wait that never ends.
    std::string readUntil(const std::string& until) const {
        std::string got;
        while (got.find(until) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) {
                ADD_FAILURE() << "no " << until << " in output: " << got;
                return got;
            }
            char buffer[4096];
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // What the terminal side wrote since the last call.
    std::string output() const {
        EXPECT_EQ(::write(slave, marker.data(), marker.size()), ssize_t(marker.size()));
        std::string got = readUntil(marker);
        return got.substr(0, got.find(marker));
    }
    termios settings() const {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
};

TerminalOptions onPty(const Pty& pty, bool signals = false) {
    TerminalOptions o;
    o.fd = pty.slave;
    o.truecolor = false;
    o.handleSignals = signals;
    return o;
}

TextScreen sampleScreen() {
    TextScreen s;
    s.setColors(3, 0);
    s.clearScreen();
    s.moveCursor(19, 50);
    s.writeText("Frecuencia en Mhz...? ");
    return s;
}

TEST(Terminal, WithoutATerminalSaysSoInOneLine) {
    for (const char* path : {"/nonexistent/tty", "/dev/null"}) {
        TerminalOptions o;
        o.path = path;
        o.handleSignals = false;
        try {
            Terminal t(o);
            ADD_FAILURE() << path << " accepted";
        } catch (const TerminalUnavailable& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
    }
}

TEST(Terminal, RawModeKeepsSignalsAndRestoreGivesTheSettingsBack) {
    Pty pty;
    termios before = pty.settings();
    Terminal t(onPty(pty));
    termios raw = pty.settings();
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_TRUE(raw.c_lflag & ISIG);
    EXPECT_FALSE(raw.c_iflag & ICRNL);
    EXPECT_FALSE(raw.c_iflag & IXON);
    TextScreen s = sampleScreen();
    t.present(s);
    pty.output();
    t.restore();
    EXPECT_EQ(pty.output(), "\x1b[0m\x1b[19;72H\x1b[?25h");
    termios after = pty.settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    t.restore();
    EXPECT_EQ(pty.output(), ""); // once only
}

// Whether the directory has nothing in it.
bool emptyDirectory(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return false;
    int entries = 0;
    while (const dirent* entry = ::readdir(dir))
        entries += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
    ::closedir(dir);
    return entries == 0;
}

// What a library writes to standard error while the program has the terminal stays off the
// screen and comes after the restore bytes, on the terminal as it was found. The terminal's
// standard error is the pseudo-terminal here, in a child so the test's own stays as it is.
// What is held is kept in a file with no name, in memory: nothing of it is made in a
// directory (not in TMPDIR, not in /tmp), so nothing stays anywhere.
TEST(Terminal, StandardErrorIsHeldUntilTheTerminalIsGivenBack) {
    Pty pty;
    char tmpdir[] = "/tmp/antena_held_XXXXXX";
    ASSERT_NE(mkdtemp(tmpdir), nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (dup2(pty.slave, STDERR_FILENO) < 0) _exit(10);
        ::setenv("TMPDIR", tmpdir, 1);
        TerminalOptions o = onPty(pty);
        o.holdStandardError = true;
        {
            Terminal t(o);
            char held[4096] = {};
            if (::readlink("/proc/self/fd/2", held, sizeof held - 1) < 0) _exit(13);
            if (std::string(held).rfind("/memfd:antena-stderr", 0) != 0) _exit(14);
            if (!emptyDirectory(tmpdir)) _exit(15);
            t.present(sampleScreen());
            const char noise[] = "ALSA lib pcm.c: unknown PCM default\n";
            if (::write(STDERR_FILENO, noise, sizeof noise - 1) < 0) _exit(11);
            t.present(sampleScreen());
            t.restore();
        }
        const char after[] = "after";
        if (::write(STDERR_FILENO, after, sizeof after - 1) < 0) _exit(12);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(emptyDirectory(tmpdir));
    ::rmdir(tmpdir);
    std::string out = pty.output();
    std::size_t restored = out.find("\x1b[0m\x1b[19;72H\x1b[?25h");
    std::size_t noise = out.find("ALSA lib pcm.c");
    ASSERT_NE(restored, std::string::npos) << out;
    ASSERT_NE(noise, std::string::npos) << out;
    EXPECT_GT(noise, restored) << out;
    EXPECT_GT(out.find("after"), noise) << out;
}

// After another program ran, the end leaves the terminal's cursor where that program left it
// (its output is not written over by the shell's prompt), until the program writes again.
TEST(Terminal, CursorStaysWhereTheLaunchedProgramLeftIt) {
    Pty pty;
    Terminal t(onPty(pty));
    TextScreen s = sampleScreen();
    s.clearScreen();
    s.moveCursor(2, 1);
    t.present(s);
    t.handOver(s);
    pty.output();
    ASSERT_EQ(::write(pty.slave, "datos\r\n", 7), 7); // what the other program writes
    pty.resize(100, 30);                              // and a resize while it runs
    pty.output();
    t.takeBack();
    t.present(s);
    t.restore();
    std::string end = pty.output();
    EXPECT_EQ(end.find('H'), std::string::npos) << end;  // no cursor move, no repaint
    EXPECT_EQ(end.find("2J"), std::string::npos) << end; // nothing cleared
    EXPECT_NE(end.find("\x1b[?25h"), std::string::npos) << end;
}

TEST(Terminal, PresentWritesAFullFrameThenOnlyDifferences) {
    Pty pty;
    Terminal t(onPty(pty));
    TextScreen s = sampleScreen();
    t.present(s);
    std::string first = pty.output();
    // A clear in the screen's cyan on black, then only the prompt: every blank is erased.
    EXPECT_EQ(first.rfind("\x1b[0;36;40m\x1b[2J", 0), 0u);
    EXPECT_NE(first.find("\x1b[19;50HFrecuencia en Mhz...?"), std::string::npos);
    EXPECT_EQ(first.find("  "), std::string::npos);
    t.present(s);
    EXPECT_EQ(pty.output(), "");
    s.setCursorVisible(true);
    s.writeText("1");
    t.present(s);
    // The prompt's last blank was left to the clear: the cursor stands just before the key.
    EXPECT_EQ(pty.output(), "\x1b[C1\x1b[?25h");
}

TEST(Terminal, TwentyFourRowsShowRowsOneToTwentyFour) {
    Pty pty(80, 24);
    Terminal t(onPty(pty));
    TextScreen s = sampleScreen();
    s.moveCursor(25, 1);
    s.writeText("row 25");
    t.present(s);
    std::string out = pty.output();
    EXPECT_EQ(out.rfind("\x1b[0;36;40m\x1b[2J", 0), 0u); // the clear covers the 24 rows
    EXPECT_EQ(out.find("\x1b[25H"), std::string::npos);
    EXPECT_EQ(out.find("row 25"), std::string::npos);
}

TEST(Terminal, TruecolorWhenAsked) {
    Pty pty;
    TerminalOptions o = onPty(pty);
    o.truecolor = true;
    Terminal t(o);
    t.present(sampleScreen());
    EXPECT_NE(pty.output().find("\x1b[0;38;2;0;170;170;48;2;0;0;0m"), std::string::npos);
}

TEST(Terminal, TruecolorIsAnnouncedByColorterm) {
    EXPECT_TRUE(announcesTruecolor("truecolor"));
    EXPECT_TRUE(announcesTruecolor("24bit"));
    EXPECT_FALSE(announcesTruecolor("yes"));
    EXPECT_FALSE(announcesTruecolor(""));
    EXPECT_FALSE(announcesTruecolor(nullptr));
}

TEST(Terminal, KeysArriveDecodedAndInOrder) {
    Pty pty;
    Terminal t(onPty(pty));
    EXPECT_EQ(t.pollKey(), std::nullopt);
    pty.type("a\x1b[A\xc3\xb1\r\x7f");
    EXPECT_EQ(t.waitKey(), (Key{'a', 0}));
    EXPECT_EQ(t.waitKey(), (Key{0, 72}));
    EXPECT_EQ(t.waitKey(), (Key{164, 0}));
    EXPECT_EQ(t.waitKey(), (Key{13, 0}));
    EXPECT_EQ(t.waitKey(), (Key{8, 0}));
    pty.type("\x1b");
    EXPECT_EQ(t.waitKey(), (Key{27, 0})); // after the Esc timeout
    pty.type("z");
    std::optional<Key> k;
    while (!(k = t.pollKey())) {
    }
    EXPECT_EQ(*k, (Key{'z', 0}));
}

TEST(Terminal, TooSmallShowsANoticeAndWaitsForAResizeKeepingKeys) {
    Pty pty(60, 20);
    Terminal t(onPty(pty, true));
    TextScreen s = sampleScreen();
    std::thread presenter([&] { t.present(s); });
    std::string notice = pty.readUntil("60x20.");
    EXPECT_NE(notice.find("needs 80x24 or more"), std::string::npos);
    pty.type("k");
    pty.resize(80, 25);
    raise(SIGWINCH);
    presenter.join();
    std::string frame = pty.output();
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(frame.find("Frecuencia"), std::string::npos);
    EXPECT_EQ(t.waitKey(), (Key{'k', 0}));
}

TEST(Terminal, ResizeRepaintsWhileWaitingForAKey) {
    Pty pty;
    Terminal t(onPty(pty, true));
    t.present(sampleScreen());
    pty.output();
    pty.resize(100, 30);
    raise(SIGWINCH);
    pty.type("x");
    EXPECT_EQ(t.waitKey(), (Key{'x', 0}));
    std::string out = pty.output();
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("Frecuencia"), std::string::npos);
}

TEST(Terminal, HandOverAndTakeBackKeepWhatTheOtherProgramWrote) {
    Pty pty;
    termios normal = pty.settings();
    Terminal t(onPty(pty));
    TextScreen s = sampleScreen();
    s.moveCursor(2, 3);
    t.present(s);
    pty.output();
    t.handOver(s);
    EXPECT_EQ(pty.output(), "\x1b[0m\x1b[2;3H\x1b[?25h");
    EXPECT_EQ(pty.settings().c_lflag, normal.c_lflag);
    t.takeBack();
    EXPECT_EQ(pty.output(), "\x1b[?25l");
    EXPECT_FALSE(pty.settings().c_lflag & ICANON);
    s.moveCursor(5, 5);
    s.writeText("q");
    t.present(s);
    std::string out = pty.output();
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(out, "\x1b[5;5H\x1b[0;36;40mq\x1b[?25l");
}

TEST(Terminal, BellIsWrittenFromAnotherThread) {
    Pty pty;
    Terminal t(onPty(pty));
    std::thread bell([&] { t.ringBell(); });
    bell.join();
    EXPECT_EQ(pty.output(), "\a");
}

// An ending signal restores the terminal and then ends the process with that signal, the
// cursor shown at the start of the line below the screen: a line feed from the last row shown
// (25, or 24 on a terminal of 24 rows; the pseudo-terminal turns it into CR LF).
TEST(Terminal, EndingSignalsRestoreTheTerminalFirst) {
    for (int rows : {25, 24, 40}) {
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
            Pty pty(80, rows);
            termios before = pty.settings();
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                rlimit none{0, 0};
                setrlimit(RLIMIT_CORE, &none);
                // A background job of a shell without job control starts with SIGINT and
                // SIGQUIT ignored, and the terminal rightly leaves ignored signals alone: this
                // test is about the default action, so it asks for that first.
                std::signal(sig, SIG_DFL);
                Terminal t(onPty(pty, true));
                TextScreen s = sampleScreen();
                s.moveCursor(7, 3);
                t.present(s);
                raise(sig);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status)) << sig;
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), sig);
            }
            std::string out = pty.output();
            const std::string restore =
                std::string("\x1b[0m\x1b[") + (rows == 24 ? "24" : "25") + "H\r\n\x1b[?25h";
            ASSERT_GE(out.size(), restore.size()) << sig;
            EXPECT_EQ(out.substr(out.size() - restore.size()), restore) << sig << " " << rows;
            EXPECT_EQ(pty.settings().c_lflag, before.c_lflag) << sig;
        }
    }
}

// The frames fill the pseudo-terminal until its writer waits in the middle of one; the signal
// then comes to the writing thread. An ending signal that comes while a frame is being written to a
// terminal that reads slowly stops the frame at the end of a sequence or a cell, never inside one,
// and then ends the program with the terminal given back.
TEST(Terminal, EndingSignalStopsTheFrameBetweenSequences) {
    Pty pty;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Terminal t(onPty(pty, true));
        TextScreen screens[2];
        for (int i = 0; i < 2; ++i) {
            std::vector<std::uint8_t> cells;
            for (int n = 0; n < 25 * 80; ++n)
                cells.insert(cells.end(), {std::uint8_t(i ? 'B' : 'A'), 7});
            screens[i].storeBytes(0, cells);
            screens[i].moveCursor(25, 80);
        }
        pthread_t writer = pthread_self();
        std::thread sender([&] {
            usleep(200000); // long enough for the writer to fill the terminal and block
            // The writer's own handler is what is tested, not an end of the thread.
            // NOLINTNEXTLINE(bugprone-bad-signal-to-kill-thread)
            pthread_kill(writer, SIGTERM);
            (void)!::write(ready[1], "s", 1);
        });
        sender.detach();
        for (int i = 0;; i ^= 1) t.present(screens[i]);
    }
    ::close(ready[1]);
    // Drain only once the signal is on its way; should the child never say so, drain anyway
    // so a broken hold-off shows as a cut frame instead of a hang.
    pollfd r{ready[0], POLLIN, 0};
    ::poll(&r, 1, 10000);
    ::close(ready[0]);
    std::string out;
    int status = 0;
    for (int idle = 0; waitpid(child, &status, WNOHANG) == 0;) {
        pollfd p{pty.master, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[4096];
            ssize_t n = ::read(pty.master, buffer, sizeof buffer);
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
            idle = 0;
        } else if (++idle == 100) {
            ADD_FAILURE() << "the child did not end";
            kill(child, SIGKILL);
        }
    }
    out += pty.output();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    const std::string restore = "\x1b[0m\x1b[25H\r\n\x1b[?25h";
    ASSERT_GE(out.size(), restore.size());
    EXPECT_EQ(out.substr(out.size() - restore.size()), restore);
    // The frame may stop anywhere between two sequences or characters, never inside one:
    // what comes before the restore bytes ends with a whole cursor move or a cell.
    std::string frameEnd = out.substr(0, out.size() - restore.size());
    ASSERT_FALSE(frameEnd.empty());
    std::size_t lastEsc = frameEnd.rfind('\x1b');
    ASSERT_NE(lastEsc, std::string::npos);
    std::string tail = frameEnd.substr(lastEsc);
    std::size_t final = tail.find_first_of("HmJlh", 2);
    EXPECT_TRUE(tail.size() > 2 && tail[1] == '[' && final != std::string::npos) << tail;
    EXPECT_EQ(tail.find_first_not_of("AB", final + 1), std::string::npos) << tail;
    EXPECT_EQ(frameEnd.find('\x18'), std::string::npos); // nothing was cut to cancel
}

} // namespace
} // namespace antena
