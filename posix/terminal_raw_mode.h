// Raw mode and its end. Both directions are async-signal-safe: a handler gives the terminal
// back with them too.
#pragma once

#include "posix/terminal_signals.h"

#include <termios.h>

namespace antena {

// Raw mode from the settings the terminal was found with: no echo, no line editing, eight
// bits; the interrupt, quit and suspend keys keep their signals.
termios rawSettings(const termios& saved);

// The terminal as it was found: the restore bytes written, then the saved settings. For the
// program, under a TerminalOwnership.
void leaveRawMode(TerminalShared& shared);
// Raw mode again. Typed-ahead keys stay: the settings change at once, without flushing input.
void enterRawMode(TerminalShared& shared);

} // namespace antena
