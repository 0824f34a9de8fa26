// The renderer's byte streams decoded by a terminal model and compared, cell by cell and
// colour by colour, with the cell storage: through the whole dialogue on the real drawing,
// and through random screens, at the sizes and in the colour modes the terminal may have.
#include "calc/program.h"
#include "portable/screen_renderer.h"
#include "posix/file_reader.h"
#include "tests/support/no_processes.h"
#include "tests/support/scripted_keys.h"
#include "tests/support/terminal_model.h"

#include <gtest/gtest.h>

#include <random>

namespace antena {
namespace {

using test::TerminalModel;

struct Size {
    int columns, rows;
};
constexpr Size sizes[] = {{80, 25}, {80, 24}, {100, 30}};
constexpr ColorMode modes[] = {ColorMode::ansi16, ColorMode::truecolor};

std::string describe(Size size, ColorMode mode) {
    return std::to_string(size.columns) + "x" + std::to_string(size.rows) +
           (mode == ColorMode::truecolor ? " truecolor" : " 16 colours");
}

// Renders into the model and checks it after every frame. On a terminal larger than the
// screen, what lies beside and below the screen stays as the first clear left it.
class ModelDisplay : public Display {
  public:
    ModelDisplay(Size size, ColorMode mode) : model_(size.columns, size.rows), renderer_(mode) {
        renderer_.setTerminalSize(size.columns, size.rows);
    }
    void present(const TextScreen& screen) override {
        std::string out;
        renderer_.frame(screen, visibleRows(), out);
        model_.feed(out);
        frames_.push_back(out);
        model_.expectShows(screen, visibleRows(), "frame " + std::to_string(frames_.size()));
        for (int row = 1; row <= model_.rows(); ++row)
            for (int column = 1; column <= model_.columns(); ++column)
                if (row > TextScreen::rows || column > TextScreen::columns) {
                    const auto& c = model_.cell(row, column);
                    EXPECT_TRUE(c.glyph == U' ' && c.background == TerminalModel::defaultColor)
                        << "outside the screen at " << row << "," << column;
                }
    }
    int visibleRows() const { return std::min(model_.rows(), TextScreen::rows); }
    TerminalModel& model() { return model_; }
    ScreenRenderer& renderer() { return renderer_; }
    const std::vector<std::string>& frames() const { return frames_; }

  private:
    TerminalModel model_;
    ScreenRenderer renderer_;
    std::vector<std::string> frames_;
};

// Keys come one at a time, as typed: each only once the display has been brought up to date
// after the one before.
class OneKeyAtATime : public test::ScriptedKeys {
  public:
    OneKeyAtATime(std::string_view keys, const ModelDisplay& display)
        : ScriptedKeys(keys), display_(display) {}
    std::optional<Key> pollKey() override {
        if (display_.frames().size() == framesAtLastKey_) return std::nullopt;
        return take();
    }
    Key waitKey() override { return *take(); }

  private:
    std::optional<Key> take() {
        framesAtLastKey_ = display_.frames().size();
        if (auto k = test::ScriptedKeys::pollKey()) return k;
        throw test::OutOfKeys{};
    }
    const ModelDisplay& display_;
    std::size_t framesAtLastKey_ = 0;
};

class PlayedAtOnce : public SoundDriver {
  public:
    explicit PlayedAtOnce(Sound& sound) : sound_(sound) {}
    void playerStarted() override {
        while (sound_.playing()) sound_.advancePlayer(1u << 20);
    }

  private:
    Sound& sound_;
};

// The sound, its driver playing every note out at once.
struct SoundPlayedAtOnce {
    PlayedAtOnce driver{sound};
    Sound sound{&driver};
};

// The whole 14.2 MHz dialogue on the real drawing: a key and its erase, the entry, the
// results, the choice line and the farewell.
std::vector<std::string> runDialogue(ModelDisplay& display) {
    OneKeyAtATime keys("1\b14.2\rxT", display);
    SoundPlayedAtOnce sound;
    HostFileReader files({ANTENA_SOURCE_DIR "/assets"});
    test::NothingRuns none;
    Program program({.keys = keys,
                     .display = &display,
                     .sound = sound.sound,
                     .files = files,
                     .processes = none,
                     .handover = none,
                     .environment = {StringValue("COMSPEC=/bin/true")}});
    program.run();
    display.present(program.screen());
    return display.frames();
}

TEST(RendererOnATerminalModel, TheDialogueShowsEveryCellAtEverySizeAndInBothModes) {
    for (Size size : sizes) {
        for (ColorMode mode : modes) {
            SCOPED_TRACE(describe(size, mode));
            ModelDisplay display(size, mode);
            const auto frames = runDialogue(display);
            ASSERT_GE(frames.size(), 10u);
        }
    }
}

TEST(RendererOnATerminalModel, DialogueFramesUseTheTerminalsEraseAndShortMoves) {
    ModelDisplay display({80, 25}, ColorMode::ansi16);
    const auto frames = runDialogue(display);
    const std::string& first = frames.front();
    // One clear paints the drawing's blanks; no row is written out in blanks.
    EXPECT_EQ(first.rfind("\x1b[0;37;40m\x1b[2J", 0), 0u);
    EXPECT_EQ(first.find("          "), std::string::npos);
    // The frames as a key is typed: after the first frame the cursor waits behind the prompt.
    // A key's erase: back, a blank, back. Then each typed key is its own glyph, nothing more:
    // the cursor already stands there and the attribute is already set.
    auto erase = std::find(frames.begin(), frames.end(), "\b \b");
    ASSERT_NE(erase, frames.end());
    ASSERT_LT(erase + 4, frames.end());
    EXPECT_EQ(std::vector<std::string>(erase + 1, erase + 5),
              (std::vector<std::string>{"1", "4", ".", "2"}));
    // The farewell: one clear, then its line from the top left.
    const std::string& last = frames.back();
    EXPECT_EQ(std::count(last.begin(), last.end(), 'J'), 1);
    EXPECT_NE(last.find("\x1b[H73 Dx de QX7RB...."), std::string::npos);
    EXPECT_LT(last.size(), 60u);
}

// Random screens: text runs and blank runs in random attributes, clears, cursor changes;
// between frames sometimes another program has moved the cursor and changed the attributes,
// or the terminal's content is lost altogether.
TEST(RendererOnATerminalModel, RandomScreensShowExactly) {
    for (Size size : sizes) {
        for (ColorMode mode : modes) {
            SCOPED_TRACE(describe(size, mode));
            std::mt19937 random(static_cast<unsigned>(size.columns * 7 + size.rows) +
                                (mode == ColorMode::truecolor ? 1000u : 0u));
            auto pick = [&](int low, int high) {
                return std::uniform_int_distribution<int>(low, high)(random);
            };
            ModelDisplay display(size, mode);
            TextScreen screen;
            for (int frame = 0; frame < 300; ++frame) {
                const int changes = pick(0, 3) == 0 ? pick(20, 200) : pick(0, 6);
                for (int k = 0; k < changes; ++k) {
                    const int kind = pick(0, 40);
                    const auto attribute = static_cast<std::uint8_t>(
                        pick(0, 3) == 0 ? pick(0, 255) : (pick(0, 1) ? 0x07 : 0x1F));
                    if (kind == 0) {
                        screen.setColors(attribute & 0x0F, (attribute >> 4) & 7);
                        screen.clearScreen();
                        continue;
                    }
                    const int row = pick(1, 25), column = pick(1, 80);
                    const int length = std::min(pick(1, kind < 10 ? 80 : 12), 81 - column);
                    std::vector<std::uint8_t> bytes;
                    for (int i = 0; i < length; ++i) {
                        const int character = kind < 20 ? (pick(0, 1) ? 32 : 0) : pick(0, 255);
                        bytes.push_back(static_cast<std::uint8_t>(character));
                        bytes.push_back(attribute);
                    }
                    screen.storeBytes(static_cast<std::size_t>(2 * ((row - 1) * 80 + column - 1)),
                                      bytes);
                }
                if (pick(0, 4) == 0) {
                    screen.moveCursor(pick(1, 25), pick(1, 80));
                    screen.setCursorVisible(pick(0, 2) != 0);
                }
                if (pick(0, 40) == 0) {
                    display.renderer().forgetCursorAndAttributes();
                    display.model().scramble(pick(1, size.rows), pick(1, size.columns),
                                             pick(-1, 15), pick(-1, 7));
                }
                if (pick(0, 60) == 0) display.renderer().forgetScreen();
                display.present(screen);
                if (HasFailure()) return;
            }
        }
    }
}

} // namespace
} // namespace antena
