// The adapters print mode runs the program on: typed entries instead of a keyboard, sound
// that plays out at once, and no programs to launch.
#pragma once

#include "console/command_launch.h"
#include "console/keyboard.h"
#include "console/screen_image.h"
#include "console/sound.h"

#include <deque>
#include <string_view>

namespace antena {

// Types an entry as a user would: its bytes, then Enter.
class TypedEntry final : public KeySource {
  public:
    void type(std::string_view text);
    std::optional<Key> pollKey() override;
    // The line editor only waits inside a line, and every typed entry ends with Enter.
    Key waitKey() override;

  private:
    std::deque<Key> keys_;
};

// Nothing is heard here: every queued note is played out at once, so a request never waits.
class InstantSound final : public SoundDriver {
  public:
    // The sound is only used once a note is queued.
    explicit InstantSound(Sound& sound) : sound_(sound) {}
    void playerStarted() override;

  private:
    Sound& sound_;
};

// Launching has no place in print mode.
class NoProcesses final : public ProcessRunner, public ConsoleHandover {
  public:
    std::optional<PlatformFailure> run(const std::string& path,
                                       const std::vector<std::string>& arguments) override;
    void handOver(const TextScreen&) override {}
    void takeBack(const TextScreen&) override {}
};

// The values do not depend on the drawing, so it is neither needed nor read there.
class NoFiles final : public FileReader {
  public:
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure> open(const StringValue&) override;
};

} // namespace antena
