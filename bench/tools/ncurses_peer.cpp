// The peer for byte counts: the same dialogue, on the same program flow and the same cell
// storage, shown through ncurses instead of the program's own renderer. Every time the flow
// would bring the terminal up to date, all 25 x 80 cells are handed to ncurses and it writes
// what it finds changed, with its own cursor moves, erases and colour changes. Sound is
// played out at once (nothing is heard), so only the screen's bytes differ between the two.
//
//   antena_ncurses_peer        (run from a directory where antena1.cdr is found, or beside it)
#include "calc/program.h"
#include "portable/cp437.h"
#include "posix/file_reader.h"
#include "tests/support/no_processes.h"

#include <clocale>
#include <cstdio>
#include <ncurses.h>

namespace antena {
namespace {

// The PC palette has blue in bit 0 and red in bit 2; ANSI the other way round.
short ansiColor(int pc) {
    return static_cast<short>((pc & 8) | (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2));
}
short pairOf(TextAttribute a) {
    return static_cast<short>(1 + (a & 0x0F) + 16 * ((a >> 4) & 0x07));
}

class CursesConsole : public Display, public KeySource {
  public:
    CursesConsole() {
        std::setlocale(LC_ALL, "");
        initscr();
        cbreak();
        noecho();
        nonl();
        start_color();
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(pairOf(static_cast<TextAttribute>(fg | bg << 4)), ansiColor(fg),
                          ansiColor(bg));
    }
    ~CursesConsole() override { endwin(); }

    void present(const TextScreen& screen) override {
        for (int row = 1; row <= TextScreen::rows; ++row) {
            for (int column = 1; column <= TextScreen::columns; ++column) {
                const ScreenCell c = screen.cell(row, column);
                wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(c.character)), 0};
                cchar_t cell{};
                const attr_t attributes = (c.attribute & 0x80) ? A_BLINK : A_NORMAL;
                setcchar(&cell, text, attributes, pairOf(c.attribute), nullptr);
                // The bottom right cell too: ncurses writes it without scrolling.
                mvadd_wch(row - 1, column - 1, &cell);
            }
        }
        const bool shown = screen.cursorVisible();
        curs_set(shown ? 1 : 0);
        move(screen.cursorRow() - 1, screen.cursorColumn() - 1);
        refresh();
    }

    std::optional<Key> pollKey() override {
        nodelay(stdscr, TRUE);
        const int c = getch();
        nodelay(stdscr, FALSE);
        return toKey(c);
    }
    Key waitKey() override {
        for (;;)
            if (auto k = toKey(getch())) return *k;
    }

  private:
    static std::optional<Key> toKey(int c) {
        if (c == ERR || c < 0 || c > 255) return std::nullopt;
        if (c == 127) c = 8;
        return Key{static_cast<std::uint8_t>(c), 0};
    }
};

int run() {
    CursesConsole console;
    // Notes are played out at once: the chime costs no time and writes nothing.
    Sound* sound = nullptr;
    struct Driver final : SoundDriver {
        Sound** sound;
        explicit Driver(Sound** s) : sound(s) {}
        void playerStarted() override {
            while ((*sound)->playing()) (*sound)->advancePlayer(1u << 20);
        }
    } driver(&sound);
    Sound played(&driver);
    sound = &played;
    // The drawing is found as by the program, or in the build tree one level up.
    std::vector<std::string> directories = installedDataDirectories();
    if (!directories.empty()) directories.push_back(directories.front() + "/..");
    HostFileReader files(directories);
    test::NothingRuns none; // the companion "runs" at once, as /bin/true would
    Program program({.keys = console,
                     .display = &console,
                     .sound = played,
                     .files = files,
                     .processes = none,
                     .handover = none,
                     .environment = {StringValue("COMSPEC=/bin/true")}});
    program.run();
    console.present(program.screen());
    return 0;
}

} // namespace
} // namespace antena

int main() {
    return antena::run();
}
