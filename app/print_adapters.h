// The adapters print mode runs the program on: typed entries instead of a keyboard, sound
// that plays out at once, and no programs to launch.
#pragma once

#include "console/command_launch.h"
#include "console/keyboard.h"
#include "console/screen_image.h"
#include "console/sound.h"

#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace antena {

// Types an entry as a user would: its bytes, then Enter.
class TypedEntry final : public KeySource {
  public:
    void type(std::string_view text);
    std::optional<Key> pollKey() override;
    // The line editor only waits inside a line, and every typed entry ends with Enter.
    Key waitKey() override;

  private:
    std::vector<Key> keys_; // taken from `next_` on; kept for the next entry's keys
    std::size_t next_ = 0;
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

// The drawing is read once per run, however many entries there are: the first open of a name
// reads the file through `files` and keeps what it gave (its bytes, or its failure), and
// every later open reads that again. Up to `longestFile` bytes are kept, more than a screen
// image can land in the cell storage.
class ReadOnceFiles final : public FileReader {
  public:
    static constexpr std::size_t longestFile = 65536 + 7;

    explicit ReadOnceFiles(FileReader& files) : files_(files) {}
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure> open(const StringValue& name) override;

  private:
    struct Kept {
        StringValue name;
        std::optional<PlatformFailure> openFailure;
        std::vector<std::uint8_t> bytes;
        std::optional<PlatformFailure> readFailure; // after the bytes
    };
    FileReader& files_;
    std::deque<Kept> kept_; // stays in place: open files refer to it
};

} // namespace antena
