/*
 * Derives the raw settings from the saved ones and switches the terminal between them, with
 * rawMode telling the signal handlers whether there is anything to give back.
 */
#include "posix/terminal_raw_mode.h"

namespace antena {

termios rawSettings(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG; // Ctrl-C, Ctrl-\ and Ctrl-Z keep their signals
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void leaveRawMode(TerminalShared& s) {
    writeWatchingSignals(s, s.restoreBytes.data(), s.restoreLength);
    tcsetattr(s.tty, TCSANOW, &s.saved);
    // Cleared last: a fault signal arriving midway still finds it set and restores the terminal
    // itself.
    s.rawMode.store(false);
}

void enterRawMode(TerminalShared& s) {
    tcsetattr(s.tty, TCSANOW, &s.raw);
    s.rawMode.store(true);
}

} // namespace antena
