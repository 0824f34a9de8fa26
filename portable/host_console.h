// What an edition's console offers the program: the screen shown, the keys, and the console
// handed to a launched program and taken back.
#pragma once

#include "console/keyboard.h"
#include "console/text_screen.h"

namespace antena {

// The host's console: it shows the screen, delivers the keys, and is handed to a launched
// program and taken back.
class HostConsole : public Display, public KeySource {
  public:
    // Brings the console up to date with the screen, then gives it to another program in its
    // normal mode with the cursor shown at the screen's cursor.
    virtual void handOver(const TextScreen& screen) = 0;
    // The program's mode again; nothing is redrawn, so what the other program wrote stays.
    virtual void takeBack() = 0;
    // The orderly end: the console as it was found, the last screen left in view. Idempotent.
    virtual void restore() = 0;
    // A beep that no audio device sounds: the console's own bell where it has one. Called on
    // the player's thread; must not block or allocate.
    virtual void ringBell() {}
};

} // namespace antena
