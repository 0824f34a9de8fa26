#include "app/print_adapters.h"
#include "calc/program.h"
#include "calc/program_positions.h"
#include "tests/support/screen_text.h"
#include "tests/support/sound_events.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace antena {
namespace {

struct OutOfKeys {};

// Keys typed ahead, all of them before the program starts.
class ScriptedKeys : public KeySource {
  public:
    void type(const std::string& text) {
        for (char c : text) keys.push_back(Key{static_cast<std::uint8_t>(c), 0});
    }
    void extended(std::uint8_t code) { keys.push_back(Key{0, code}); }
    std::optional<Key> pollKey() override {
        if (keys.empty()) return std::nullopt;
        Key k = keys.front();
        keys.pop_front();
        return k;
    }
    Key waitKey() override {
        if (keys.empty()) throw OutOfKeys{};
        return *pollKey();
    }
    std::deque<Key> keys;
};

class MemoryFiles : public FileReader {
  public:
    std::map<std::string, std::vector<std::uint8_t>> files;
    int opens = 0;
    struct File : OpenFile {
        std::vector<std::uint8_t> bytes;
        std::size_t at = 0;
        std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buf) override {
            std::size_t n = std::min(buf.size(), bytes.size() - at);
            std::copy_n(bytes.begin() + static_cast<long>(at), n, buf.begin());
            at += n;
            return n;
        }
    };
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure>
    open(const StringValue& name) override {
        ++opens;
        auto it = files.find(name);
        if (it == files.end()) return PlatformFailure{FailureCode::fileNotFound};
        auto f = std::make_unique<File>();
        f->bytes = it->second;
        return f;
    }
};

class FakeRunner : public ProcessRunner, public ConsoleHandover {
  public:
    std::vector<std::string> launched;
    std::optional<PlatformFailure> run(const std::string& path,
                                       const std::vector<std::string>& args) override {
        std::string line = path;
        for (const auto& a : args) line += " " + a;
        launched.push_back(line);
        return std::nullopt;
    }
    void handOver(const TextScreen&) override {}
    void takeBack(const TextScreen&) override {}
};

// The drawing: a recognisable full image with a dot in every cell.
std::vector<std::uint8_t> drawing(std::uint8_t tag = 0xFD) {
    std::vector<std::uint8_t> bytes = {tag, 0, 0xB8, 0, 0, 0xA0, 0x0F};
    for (int i = 0; i < 2000; ++i) {
        bytes.push_back('.');
        bytes.push_back(0x05);
    }
    bytes.push_back(0x1A);
    return bytes;
}

struct FlowRun {
    ScriptedKeys keys;
    test::SoundEvents events;
    InstantSound driver{sound}; // every note played the moment it is queued
    Sound sound{&driver, &events};
    MemoryFiles files;
    FakeRunner runner;
    std::vector<StringValue> environment{"PATH=/bin", "COMSPEC=/bin/sh"};
    std::optional<Program> program;
    bool ranOutOfKeys = false;

    FlowRun() { files.files["antena1.cdr"] = drawing(); }

    void run() {
        program.emplace(ProgramAdapters{.keys = keys,
                                        .display = nullptr,
                                        .sound = sound,
                                        .files = files,
                                        .processes = runner,
                                        .handover = runner,
                                        .environment = environment});
        try {
            program->run();
        } catch (OutOfKeys) {
            ranOutOfKeys = true;
        }
    }

    int beeps() const { return events.beeps.load(); }
    const TextScreen& screen() const { return program->screen(); }
    const ProgramVariables& vars() const { return program->variables(); }

    std::string text(int row, int column, std::size_t length) const {
        return test::rowText(screen(), row, column, column + static_cast<int>(length) - 1);
    }
};

TEST(ProgramFlow, WholeDialogueRestartThenFinish) {
    FlowRun f;
    f.keys.type("14.2\rkS144\rkT");
    f.run();
    EXPECT_FALSE(f.ranOutOfKeys);
    EXPECT_EQ(f.beeps(), 0);
    ASSERT_EQ(f.runner.launched.size(), 1u);
    EXPECT_EQ(f.runner.launched[0], "/bin/sh -c datos.com");
    EXPECT_EQ(f.text(1, 1, 19), "73 Dx de QX7RB.... ");
    EXPECT_EQ(f.screen().cursorRow(), 2);
    EXPECT_EQ(f.screen().cursorColumn(), 1);
    EXPECT_EQ(f.files.opens, 2); // the drawing is read at every pass
    EXPECT_EQ(f.vars().frequencyMHz, 144.0f);
    EXPECT_EQ(f.vars().results.length066, 0.6875f);
    EXPECT_EQ(f.vars().creditName, "Ramiro Quintal");
    EXPECT_EQ(f.vars().creditCallSign, "QX7RB");
    EXPECT_EQ(f.vars().chime.chimeRound, 11.0f);
    EXPECT_EQ(f.vars().chime.chimeOffset, 2401.0f);
}

TEST(ProgramFlow, ScreenAfterResultsAndChoicePrompt) {
    FlowRun f;
    f.keys.type("14.2\rk");
    f.run(); // stops in the choice wait
    EXPECT_TRUE(f.ranOutOfKeys);
    EXPECT_EQ(f.text(22, 54, 14), "Ramiro Quintal");
    EXPECT_EQ(f.text(22, 70, 5), "QX7RB");
    EXPECT_EQ(f.screen().cell(22, 54).attribute, 11);
    EXPECT_EQ(f.text(19, 50, 31), "( S:Seguir  T:Terminar )...    ");
    EXPECT_EQ(f.screen().cell(19, 50).attribute, 11);
    EXPECT_EQ(f.text(19, 49, 1), "."); // the drawing around is kept
    EXPECT_EQ(f.text(20, 1, 80), std::string(80, '.'));
    EXPECT_EQ(f.text(1, 58, 12), "  10.563  m.");
    EXPECT_EQ(f.screen().cell(1, 58).attribute, 3);
    EXPECT_EQ(f.screen().cell(3, 58).attribute, 10);
    EXPECT_EQ(f.text(21, 37, 9), "17.352  m");
    EXPECT_EQ(f.text(22, 38, 5), "56 mm");
    EXPECT_EQ(f.text(23, 38, 6), "6.97 m");
    EXPECT_EQ(f.screen().cursorRow(), 21);
    EXPECT_FALSE(f.screen().cursorVisible());
}

TEST(ProgramFlow, EntriesThatReadAsZeroBeepAndAskAgain) {
    FlowRun f;
    f.keys.type("0\r-0\r0.000\r\rabc\r14.2\rkT");
    f.run();
    EXPECT_EQ(f.beeps(), 5);
    EXPECT_EQ(f.runner.launched.size(), 1u);
    EXPECT_EQ(f.files.opens, 1); // the prompt comes again without a new drawing
}

TEST(ProgramFlow, EntriesAreReadByTheFieldRule) {
    const struct {
        const char* typed;
        Single frequency;
        const char* row1;
    } cases[] = {
        {"14,2", 14.0f, "  10.714  m"},
        {"  14.2", 14.2f, "  10.563  m"},
        {"-14.2", -14.2f, " -10.563  m"},
        {"7.05", 7.05f, "  21.277  m"},
    };
    for (const auto& c : cases) {
        FlowRun f;
        f.keys.type(std::string(c.typed) + "\r");
        f.run();
        EXPECT_EQ(f.vars().frequencyMHz, c.frequency) << c.typed;
        EXPECT_EQ(f.text(1, 58, 11), c.row1) << c.typed;
    }
    FlowRun low;
    low.keys.type("7.05\r");
    low.run();
    EXPECT_EQ(low.text(23, 38, 21), "%14.04255294799805  m");
}

TEST(ProgramFlow, ChoiceKeys) {
    struct Case {
        std::string keys;
        bool extendedAtChoice;
        int beeps;
        int launches;
        int opens;
    };
    for (const Case& c : {Case{"14.2\rkt", false, 0, 1, 1}, Case{"14.2\rkT", true, 1, 1, 1},
                          Case{"14.2\rTx0T", false, 2, 1, 1}, Case{"14.2\rks", false, 0, 0, 2},
                          Case{"14.2\rTT", false, 0, 1, 1}}) {
        FlowRun f;
        if (c.extendedAtChoice) {
            f.keys.type(c.keys.substr(0, c.keys.size() - 1));
            f.keys.extended(72);
            f.keys.type(c.keys.substr(c.keys.size() - 1));
        } else {
            f.keys.type(c.keys);
        }
        f.run();
        EXPECT_EQ(f.beeps(), c.beeps) << c.keys;
        EXPECT_EQ(static_cast<int>(f.runner.launched.size()), c.launches) << c.keys;
        EXPECT_EQ(f.files.opens, c.opens) << c.keys;
    }
}

TEST(ProgramFlow, OverflowIsTrappedOnceThenFatal) {
    FlowRun f;
    f.keys.type("1E-37\r1E-37\r");
    f.run();
    EXPECT_FALSE(f.ranOutOfKeys);
    EXPECT_EQ(f.beeps(), 1);
    EXPECT_EQ(f.files.opens, 2);
    std::string report = "Error 6  at pgm-ctr: " + std::to_string(posLength132) + " ";
    EXPECT_EQ(f.text(21, 1, report.size()), report);
    EXPECT_EQ(f.screen().cell(21, 1).attribute, 7);
    EXPECT_EQ(f.screen().cursorRow(), 21);
    EXPECT_EQ(f.screen().cursorColumn(), static_cast<int>(report.size()) + 1);
    EXPECT_TRUE(f.runner.launched.empty());
}

TEST(ProgramFlow, EachOverflowingStepReportsItsOwnPosition) {
    const struct {
        const char* entry;
        int position;
    } cases[] = {{"1E39", posStoreFrequency},
                 {"1E-37", posLength132},
                 {"3.9E-37", posLength134},
                 {"6E-37", posOverallLength}};
    for (const auto& c : cases) {
        FlowRun f;
        f.keys.type(std::string(c.entry) + "\r" + c.entry + "\r");
        f.run();
        std::string report = "Error 6  at pgm-ctr: " + std::to_string(c.position) + " ";
        EXPECT_EQ(f.text(21, 1, report.size()), report) << c.entry;
    }
}

TEST(ProgramFlow, TrapStaysEngagedAcrossRestarts) {
    FlowRun f;
    f.keys.type("1E-37\r14.2\rkS14.2\rkS1E-37\r");
    f.run();
    EXPECT_FALSE(f.ranOutOfKeys);
    EXPECT_EQ(f.beeps(), 1);
    EXPECT_EQ(f.text(21, 1, 8), "Error 6 ");
}

TEST(ProgramFlow, DrawingMissingOrNotAnImage) {
    for (auto [bytes, number] :
         {std::pair{std::vector<std::uint8_t>{}, 53}, std::pair{drawing(0x00), 54}}) {
        FlowRun f;
        if (number == 53)
            f.files.files.clear();
        else
            f.files.files["antena1.cdr"] = bytes;
        f.keys.type("14.2\r");
        f.run();
        EXPECT_FALSE(f.ranOutOfKeys); // it ends, it does not loop
        EXPECT_EQ(f.beeps(), 1);
        EXPECT_EQ(f.files.opens, 2);
        std::string report = "Error " + std::to_string(number) +
                             "  at pgm-ctr: " + std::to_string(posLoadDrawing) + " ";
        EXPECT_EQ(f.text(2, 1, report.size()), report);
        EXPECT_EQ(f.text(1, 1, 80), std::string(80, ' '));
    }
}

TEST(ProgramFlow, NoCommandInterpreterIsTrappedThenFatal) {
    FlowRun f;
    f.environment = {"PATH=/bin", "comspec=/bin/sh", "COMSPECX=/bin/sh"};
    f.keys.type("14.2\rkT14.2\rkT");
    f.run();
    EXPECT_FALSE(f.ranOutOfKeys);
    EXPECT_TRUE(f.runner.launched.empty());
    EXPECT_EQ(f.beeps(), 1);
    EXPECT_EQ(f.text(1, 1, 18), "73 Dx de QX7RB....");
    std::string report = "Error 5  at pgm-ctr: " + std::to_string(posLaunchCompanion) + " ";
    EXPECT_EQ(f.text(3, 1, report.size()), report);
}

} // namespace
} // namespace antena
