// The console in the page: the screen is drawn on a canvas by the page's script, keys come
// from the page's keyboard events and on-screen keys. Waiting for a key suspends the program
// (Asyncify) and gives the page back its event loop.
#pragma once

#include "console/keyboard.h"
#include "console/text_screen.h"

namespace antena {

class PageDisplay : public Display {
  public:
    void present(const TextScreen& screen) override;
};

class PageKeys : public KeySource {
  public:
    std::optional<Key> pollKey() override;
    Key waitKey() override;
};

// Says below the screen that the program has ended, then waits for the key that starts it
// again; the key is not handed to the next run.
void announceEndAndWait();

} // namespace antena
