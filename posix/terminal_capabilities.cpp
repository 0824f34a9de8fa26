#include "posix/terminal_capabilities.h"

#include <cstdint>
#include <cstring>

#ifdef ANTENA_TERMINFO
#include <curses.h>
#include <term.h>
#endif

namespace antena {

TerminalCapabilities readTerminalCapabilities(const char* term) {
    TerminalCapabilities caps;
    if (term == nullptr || term[0] == '\0') return caps;
#ifdef ANTENA_TERMINFO
    // With an error pointer setupterm reports instead of printing and exiting. The terminal's
    // size is not wanted, so no descriptor is looked at.
    int error = 0;
    if (setupterm(term, -1, &error) != OK) return caps;
    char cup[] = "cup";
    char colors[] = "colors";
    const char* move = tigetstr(cup);
    // (char*)-1 says "not a string capability".
    caps.cursorAddressing =
        move != nullptr && reinterpret_cast<std::intptr_t>(move) != -1 && move[0] != '\0';
    const int count = tigetnum(colors);
    caps.colors = count > 0 ? count : 0;
    del_curterm(cur_term);
    cur_term = nullptr;
#else
    // A build without terminfo (a cross build without the target's library) knows only the
    // type that says it has nothing.
    caps.cursorAddressing = std::strcmp(term, "dumb") != 0;
    caps.colors = caps.cursorAddressing ? 8 : 0;
#endif
    return caps;
}

} // namespace antena
