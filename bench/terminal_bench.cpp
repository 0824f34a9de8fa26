// Bytes and time of terminal frames: a first full frame of a drawing-like screen, and the
// frame that echoes one typed key.
#include "portable/screen_renderer.h"
#include "posix/terminal.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace antena {
namespace {

// A screen like the program's: a double-line border, five elements on a boom in box-drawing
// characters, labels and a prompt, in the program's three colours on black.
TextScreen drawingScreen() {
    TextScreen s;
    s.setColors(3, 0);
    s.clearScreen();
    // These are code page 437 bytes, not UTF-8; a std::string serves here as a row of 80 cells.
    std::string top(80, '\xcd'), middle(80, ' ');
    top.front() = '\xc9';
    top.back() = '\xbb';
    middle.front() = middle.back() = '\xba';
    for (int row = 1; row <= 25; ++row) {
        std::string line = row == 1 ? top : middle;
        if (row == 25) {
            line = std::string(80, '\xcd');
            line.front() = '\xc8';
            line.back() = '\xbc';
        }
        for (int c = 0; c < 80; ++c) {
            std::uint8_t cell[2] = {static_cast<std::uint8_t>(line[static_cast<std::size_t>(c)]),
                                    3};
            // Each cell takes two bytes, character then attribute, row by row. Row 2 starts at
            // offset 2 * 80 = 160, and the last cell is at 2 * (24 * 80 + 79) = 3998.
            s.storeBytes(static_cast<std::size_t>(2 * ((row - 1) * 80 + c)), cell);
        }
    }
    for (int element = 0; element < 5; ++element) {
        int column = 8 + element * 8;
        // Each element loses one row at both ends: the first, in column 8, covers rows 3 to 17,
        // and the fifth, in column 40, rows 7 to 13.
        for (int row = 3 + element; row <= 17 - element; ++row) {
            s.moveCursor(row, column);
            s.writeText("\xb3");
        }
        // Five characters centred under the element, from column - 2 to column + 2, with the
        // junction in the middle.
        s.moveCursor(18, column - 2);
        s.writeText("\xc4\xc4\xc1\xc4\xc4");
    }
    s.setColors(11, 0);
    s.moveCursor(22, 50);
    s.writeText("Ramiro Quintal");
    s.moveCursor(22, 68);
    s.writeText("QX7RB");
    s.setColors(10, 0);
    for (int row = 3; row <= 14; ++row) {
        s.moveCursor(row, 52);
        s.writeText("l = 9.8765 m");
    }
    s.setColors(3, 0);
    // The prompt is 22 characters long, so from column 50 it leaves the cursor at column 72. The
    // echo benchmarks type their key there, which is why it is written last.
    s.moveCursor(19, 50);
    s.writeText("Frecuencia en Mhz...? ");
    s.setCursorVisible(true);
    return s;
}

void BM_FirstFullFrame(benchmark::State& state) {
    TextScreen s = drawingScreen();
    std::string out;
    for (auto _ : state) {
        // A new renderer for each pass has no earlier frame to compare with, so it must write the
        // whole screen every time. Its construction is part of the time.
        ScreenRenderer r(state.range(0) ? ColorMode::truecolor : ColorMode::ansi16);
        out.clear();
        r.frame(s, 25, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FirstFullFrame)->Arg(0)->Arg(1)->ArgName("truecolor");

// Each iteration types one key and erases it again; the echo frame's bytes are counted.
void BM_EchoedKey(benchmark::State& state) {
    TextScreen s = drawingScreen();
    ScreenRenderer r(state.range(0) ? ColorMode::truecolor : ColorMode::ansi16);
    std::string out;
    // Untimed: it gives the renderer its starting frame, so that the loop measures only what one
    // key changes.
    r.frame(s, 25, out);
    std::size_t echoBytes = 0, eraseBytes = 0;
    for (auto _ : state) {
        s.writeText("7");
        out.clear();
        r.frame(s, 25, out);
        echoBytes = out.size();
        // Steps left, writes a blank over the 7 and steps left again, so the next iteration starts
        // from the same screen and cursor position.
        s.writeText("\x1d \x1d");
        out.clear();
        r.frame(s, 25, out);
        eraseBytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["echo_bytes"] = static_cast<double>(echoBytes);
    state.counters["erase_bytes"] = static_cast<double>(eraseBytes);
}
BENCHMARK(BM_EchoedKey)->Arg(0)->Arg(1)->ArgName("truecolor");

// The same through Terminal::present on a pseudo-terminal, with a reader on the other side.
struct PtyReader {
    // Opens both ends of an 80 x 25 pseudo-terminal and discards what arrives at the master.
    // Without that reader the terminal's buffer would fill up and the writes on the slave side
    // would block.
    int master = -1, slave = -1;
    std::atomic<bool> stop{false};
    std::thread reader;
    PtyReader() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        winsize w{};
        w.ws_col = 80;
        w.ws_row = 25;
        ioctl(master, TIOCSWINSZ, &w);
        reader = std::thread([this] {
            char buffer[8192];
            while (!stop) {
                pollfd p{master, POLLIN, 0};
                // The 50 ms limit on the wait lets the loop look at stop again even when no output
                // comes.
                if (::poll(&p, 1, 50) > 0 && ::read(master, buffer, sizeof buffer) <= 0) break;
            }
        });
    }
    ~PtyReader() {
        // The thread is stopped and joined before the descriptors are closed, so it cannot poll or
        // read a closed one. The join may take up to about 50 ms.
        stop = true;
        reader.join();
        ::close(slave);
        ::close(master);
    }
};

TerminalOptions ptyOptions(const PtyReader& pty) {
    TerminalOptions o;
    o.fd = pty.slave;
    o.truecolor = false;
    o.handleSignals = false;
    return o;
}

void BM_PresentFullFrameOnPty(benchmark::State& state) {
    PtyReader pty;
    TextScreen s = drawingScreen();
    for (auto _ : state) {
        // The Terminal is made and destroyed in each iteration, so every present is a first one,
        // and the time includes setting the terminal up and putting it back.
        Terminal t(ptyOptions(pty));
        t.present(s);
    }
}
BENCHMARK(BM_PresentFullFrameOnPty);

void BM_PresentEchoOnPty(benchmark::State& state) {
    PtyReader pty;
    TextScreen s = drawingScreen();
    // Declared after pty, so it is destroyed first, while the slave descriptor is still open.
    Terminal t(ptyOptions(pty));
    t.present(s);
    // One iteration is two presents, the echo and the erase; the time reported covers both.
    for (auto _ : state) {
        s.writeText("7");
        t.present(s);
        s.writeText("\x1d \x1d");
        t.present(s);
    }
}
BENCHMARK(BM_PresentEchoOnPty);

} // namespace
} // namespace antena
