#include "app/print_adapters.h"
#include "portable/edition_runner.h"
#include "tests/support/screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace antena {
namespace {

// A console that records what the runner and the program do with it, in order. Its user
// types each key only when the program waits for one.
class RecordingConsole final : public HostConsole {
  public:
    // One Key for each character, its second field zero. The script has to carry the program to
    // its end, as nothing is typed after it.
    explicit RecordingConsole(const std::string& typed) {
        for (char c : typed) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0});
    }
    // Each call replaces the rows of the one before. Screen rows count from 1 and the vector from
    // 0, so row 1 is shownRows[0].
    void present(const TextScreen& screen) override {
        events.emplace_back("present");
        shownRows.clear();
        for (int row = 1; row <= TextScreen::rows; ++row)
            shownRows.push_back(test::rowText(screen, row, 1, 40));
    }
    // Never offers a key, so each typed key passes through waitKey and leaves its event.
    std::optional<Key> pollKey() override { return std::nullopt; }
    Key waitKey() override {
        events.emplace_back("waitKey");
        // Without this a script too short for its dialogue would take the front of an empty queue.
        // The event is already recorded by then.
        if (keys_.empty()) throw std::logic_error("waited for a key nobody typed");
        const Key key = keys_.front();
        keys_.pop_front();
        return key;
    }
    void handOver(const TextScreen&) override { events.emplace_back("handOver"); }
    void takeBack() override { events.emplace_back("takeBack"); }
    void restore() override { events.emplace_back("restore"); }
    // Counted apart from the events, so a beep doesn't come between neighbours such as "present"
    // and "waitKey" that the tests check.
    void ringBell() override { ++bells; }

    std::vector<std::string> events;
    std::vector<std::string> shownRows; // the last screen presented, columns 1-40
    int bells = 0;

  private:
    std::deque<Key> keys_;
};

// Notes played the moment they are queued; the device, if any, is only pretended.
class FakeHostSound final : public HostSound {
  public:
    FakeHostSound(SoundListener* listener, RecordingConsole& console, bool muted, bool device)
        : console_(console), muted_(muted), device_(device), sound_(&driver_, listener) {}
    Sound& sound() override { return sound_; }
    bool hasAudioDevice() const override { return device_; }
    bool muted() const override { return muted_; }
    // Leaves an event and nothing more; hasAudioDevice() keeps the answer given to the
    // constructor.
    void openDevice() override { console_.events.emplace_back("openDevice"); }

  private:
    RecordingConsole& console_;
    bool muted_;
    bool device_;
    // The two members refer to each other. This one is built first, so its constructor may bind
    // the reference to sound_ but must not use it yet.
    InstantSound driver_{sound_};
    Sound sound_;
};

class MemoryFiles final : public FileReader {
  public:
    struct File : OpenFile {
        std::vector<std::uint8_t> bytes;
        std::size_t at = 0;
        // Gives as much as fits and moves on; at the end it returns 0, not a failure. `at` never
        // passes the size, so the subtraction can't wrap round.
        std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buf) override {
            const std::size_t n = std::min(buf.size(), bytes.size() - at);
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, buf.begin());
            at += n;
            return n;
        }
    };
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure>
    open(const StringValue& name) override {
        auto it = files.find(name);
        // A name not in the map is an ordinary failure, which the fatal report test brings about
        // by emptying the map.
        if (it == files.end()) return PlatformFailure{FailureCode::fileNotFound};
        auto file = std::make_unique<File>();
        // A copy for each opening, so each starts at the first byte and leaves the stored file
        // whole.
        file->bytes = it->second;
        return file;
    }
    std::map<std::string, std::vector<std::uint8_t>> files;
};

class LoggedProcesses final : public ProcessRunner {
  public:
    explicit LoggedProcesses(RecordingConsole& console) : console_(console) {}
    // Nothing is started. The path is logged, the arguments are dropped, and the empty result
    // reports success.
    std::optional<PlatformFailure> run(const std::string& path,
                                       const std::vector<std::string>&) override {
        console_.events.push_back("run " + path);
        return std::nullopt;
    }

  private:
    RecordingConsole& console_;
};

// A full screen image of dots.
std::vector<std::uint8_t> drawing() {
    std::vector<std::uint8_t> bytes = {0xFD, 0, 0xB8, 0, 0, 0xA0, 0x0F};
    // 2000 cells of two bytes each, 25 rows of 80, after seven leading bytes: 4007 bytes in all.
    for (int i = 0; i < 2000; ++i) {
        bytes.push_back('.');
        bytes.push_back(0x03);
    }
    return bytes;
}

// The parts for one session. It must stay where it was built, because makeSound captures `this`
// and the runner is given references to its members.
struct EditionRun {
    explicit EditionRun(const std::string& typed, bool muted = false, bool device = false)
        : console(typed), processes(console), mutedSound(muted), withDevice(device) {
        files.files["antena1.cdr"] = drawing();
    }

    // The runner lives only inside this call, so its screen and keyboard are looked at here and
    // the findings kept in members for the test.
    int run() {
        EditionRunner runner({.console = console,
                              .makeSound = makeSound,
                              .files = files,
                              .processes = processes,
                              .messages = messages,
                              .environment = {"COMSPEC=/bin/sh"}});
        keyboardBeforeRun = runner.keyboard() != nullptr;
        const int status = runner.run();
        shownAfterRun = runner.screen() != nullptr;
        if (const Keyboard* keyboard = runner.keyboard()) lastLine = keyboard->typedLine();
        return status;
    }

    std::ptrdiff_t count(const std::string& event) const {
        return std::count(console.events.begin(), console.events.end(), event);
    }
    // Index of the first such event, or -1 when there is none; check it before using it as an
    // index.
    std::ptrdiff_t position(const std::string& event) const {
        auto it = std::find(console.events.begin(), console.events.end(), event);
        return it == console.events.end() ? -1 : it - console.events.begin();
    }

    // Everything written to the messages so far.
    std::string messagesWritten() const {
        // Text may still sit in the stream's buffer, so it is flushed before going back to the
        // start.
        std::fflush(messages);
        std::rewind(messages);
        std::string text;
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, messages))
            text.append(buffer, n);
        return text;
    }

    RecordingConsole console;
    MemoryFiles files;
    LoggedProcesses processes;
    // The temporary file vanishes when closed. It has to be declared before `messages`, which
    // takes its pointer from it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> messageFile{std::tmpfile(), &std::fclose};
    std::FILE* messages = messageFile.get();
    bool mutedSound, withDevice;
    // The flags are read when the runner calls this, and a test may put another maker in its place
    // before run().
    HostSoundMaker makeSound = [this](SoundListener* listener) {
        return std::make_unique<FakeHostSound>(listener, console, mutedSound, withDevice);
    };
    bool shownAfterRun = false;
    // Starts at the answer the test does not want, so a run that never set it would fail.
    bool keyboardBeforeRun = true;
    std::optional<StringValue> lastLine;
};

TEST(EditionRunner, RunsTheDialogueHandsTheConsoleOverAndRestoresItAtTheEnd) {
    EditionRun r("14.2\rkT");
    EXPECT_EQ(r.run(), 0);
    const auto& events = r.console.events;
    // The launch runs between the hand-over and the take-back.
    const std::ptrdiff_t over = r.position("handOver");
    // A missing hand-over gives -1, which the casts below would turn into a huge index.
    ASSERT_GE(over, 0);
    ASSERT_LT(over + 2, static_cast<std::ptrdiff_t>(events.size()));
    EXPECT_EQ(events[static_cast<std::size_t>(over + 1)], "run /bin/sh");
    EXPECT_EQ(events[static_cast<std::size_t>(over + 2)], "takeBack");
    // The last screen is shown, then the console given back, once.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2], "present");
    EXPECT_EQ(events.back(), "restore");
    EXPECT_EQ(r.count("restore"), 1);
    ASSERT_EQ(r.console.shownRows.size(), 25u);
    EXPECT_EQ(r.console.shownRows[0].substr(0, 18), "73 Dx de QX7RB....");
    EXPECT_TRUE(r.shownAfterRun);
}

TEST(EditionRunner, ItsKeyboardKeepsTheLineTheProgramTookLast) {
    struct Case {
        std::string typed;
        StringValue line;
    };
    // In the second case Backspace takes the x, leaving 7.05. In the third the 9 is dropped and 21
    // entered, but 3.5 comes later and is the line kept. The literal is split after \x1b because 2
    // and 1 are hex digits and would join the escape.
    const Case cases[] = {
        {"14.2\rkT", "14.2"},
        {"7x\b.05\rkT", "7.05"}, // the editor's backspace
        {"9\x1b"
         "21\rks3.5\rkT",
         "3.5"}, // Esc, then a second entry
    };
    for (const Case& c : cases) {
        EditionRun r(c.typed);
        EXPECT_EQ(r.run(), 0) << c.typed;
        EXPECT_FALSE(r.keyboardBeforeRun);
        EXPECT_EQ(r.lastLine, c.line) << c.typed;
    }
}

// Two entries are typed, yet the device is opened once.
TEST(EditionRunner, OpensTheDeviceAtTheFirstKeyWaitWithTheScreenShown) {
    EditionRun r("14.2\rkS7\rkT");
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(r.count("openDevice"), 1);
    const std::ptrdiff_t opened = r.position("openDevice");
    ASSERT_GE(opened, 1);
    EXPECT_EQ(r.console.events[static_cast<std::size_t>(opened - 1)], "present");
    EXPECT_EQ(r.console.events[static_cast<std::size_t>(opened + 1)], "waitKey");
    // position() finds the first key wait, so this also shows that none came before the opening.
    EXPECT_EQ(r.position("waitKey"), opened + 1);
}

TEST(EditionRunner, EveryKeyWaitFollowsAPresentedScreen) {
    EditionRun r("0\r14.2\rkT");
    ASSERT_EQ(r.run(), 0);
    const auto& events = r.console.events;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i] != "waitKey") continue;
        // The first wait has "openDevice" between it and its screen, so those events are stepped
        // over.
        std::size_t before = i;
        while (before > 0 && events[before - 1] == "openDevice") --before;
        ASSERT_GT(before, 0u) << "key wait " << i << " before any screen";
        EXPECT_EQ(events[before - 1], "present") << "key wait " << i;
    }
}

TEST(EditionRunner, ABeepRingsTheConsoleOnlyWhenNoDeviceSoundsIt) {
    struct Case {
        bool muted;
        bool device;
        int bells; // a zero entry beeps once
    };
    // Of the four combinations, just the one neither muted nor with a device rings the bell.
    const Case cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}, {true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "muted " << c.muted << ", device " << c.device);
        EditionRun r("0\r14.2\rkT", c.muted, c.device);
        ASSERT_EQ(r.run(), 0);
        EXPECT_EQ(r.console.bells, c.bells);
    }
}

// With no keys typed, any wait for one would throw, so the run has to end by itself.
TEST(EditionRunner, AFatalReportEndsWithStatusOneAndTheConsoleRestored) {
    // No drawing: the trap takes the first failure, the second one is fatal.
    EditionRun r("");
    r.files.files.clear();
    EXPECT_EQ(r.run(), 1);
    ASSERT_EQ(r.console.shownRows.size(), 25u);
    const auto report = [](const std::string& row) {
        // rfind with position 0 matches only at the start of the row.
        return row.rfind("Error 53 ", 0) == 0 && row.find(" at pgm-ctr:") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(r.console.shownRows.begin(), r.console.shownRows.end(), report), 1);
    EXPECT_EQ(r.console.events.back(), "restore");
}

TEST(EditionRunner, AProgramThatCannotBeSetUpSaysSoAndEndsWithStatusOne) {
    EditionRun r("14.2\rkT");
    // The failure comes from the sound maker, before there is any screen or keyboard.
    r.makeSound = [](SoundListener*) -> std::unique_ptr<HostSound> { throw std::bad_alloc(); };
    testing::internal::CaptureStdout();
    const int status = r.run();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(r.messagesWritten(), "Program too big to fit in memory");
    EXPECT_EQ(out, ""); // the host said where the message goes
    // Nothing was presented and no key awaited, yet the console is still given back.
    EXPECT_EQ(r.console.events, std::vector<std::string>{"restore"});
    EXPECT_FALSE(r.shownAfterRun);
}

} // namespace
} // namespace antena
