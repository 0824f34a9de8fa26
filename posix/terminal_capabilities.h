// What the user's terminal can do, from its terminfo description (TERM), read once.
#pragma once

namespace antena {

struct TerminalCapabilities {
    bool cursorAddressing = false; // the terminal can place the cursor (cup)
    int colors = 0;                // the colours it has; 0 where it names none
};

// The description of the terminal type `term` (usually TERM; null or empty: none). A type
// that terminfo does not know, or that cannot place the cursor (dumb), has no capabilities.
TerminalCapabilities readTerminalCapabilities(const char* term);

} // namespace antena
