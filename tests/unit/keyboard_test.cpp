#include "console/keyboard.h"
#include "console/text_screen.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace antena {
namespace {

// Remembers every screen it was asked to show.
struct RecordingDisplay : Display {
    // Whole copies, oldest first, so later writes to the live screen leave an earlier frame as it
    // was.
    std::vector<TextScreen> frames;
    void present(const TextScreen& screen) override { frames.push_back(screen); }
};

// Scripted keys that also note whether the display was brought up to date before each
// wait for a key.
struct ScriptedKeys : test::ScriptedKeys {
    // While this is null, no frames are counted and the check in waitKey is off.
    const RecordingDisplay* display = nullptr;
    // Once false it stays false, so one look at the end of a test covers all the waits before it.
    bool presentedBeforeEveryWait = true;
    // The mark a wait is measured against: there must be more frames than this by then. Starting
    // at 0, it asks for one frame before the first wait too.
    std::size_t framesAtLastKey = 0;

    // A poll that finds no key leaves the mark alone, so a frame shown around it still counts for
    // the wait that follows.
    std::optional<Key> pollKey() override {
        auto key = test::ScriptedKeys::pollKey();
        if (key) noteFrames();
        return key;
    }
    Key waitKey() override {
        // Checked before the key is taken, because taking it moves the mark. With 2 frames at the
        // last key, a wait that still finds 2 clears the flag, and one that finds 3 passes.
        if (!empty() && display && display->frames.size() <= framesAtLastKey)
            presentedBeforeEveryWait = false;
        const Key key = test::ScriptedKeys::waitKey();
        noteFrames();
        return key;
    }
    void noteFrames() {
        if (display) framesAtLastKey = display->frames.size();
    }
};

// Character code first, key code second. A zero character marks an extended key, so the left arrow
// is told by its 75 alone.
constexpr Key enterKey{13, 28};
constexpr Key escKey{27, 1};
constexpr Key backspaceKey{8, 14};
constexpr Key leftKey{0, 75};
// Twenty characters long: from column 50 it fills 50 to 69, the question mark and blank take 70
// and 71, and typing starts at 72.
const std::string prompt = "Frecuencia en Mhz...";

// GoogleTest builds a new fixture for each test, so no keys, frames or screen text carry over from
// one to the next. The keyboard is declared last because it is given the other three members.
struct KeyboardTest : ::testing::Test {
    TextScreen screen;
    RecordingDisplay display;
    ScriptedKeys keys;
    Keyboard keyboard{keys, screen, &display};
    KeyboardTest() { keys.display = &display; }

    // The program's frequency prompt at row 19, column 50.
    void askAtRow19() {
        screen.moveCursor(19, 50);
        keyboard.inputLine(prompt);
    }
};

using test::rowText;

void expectCursor(const TextScreen& s, int row, int column) {
    EXPECT_EQ(s.cursorRow(), row);
    EXPECT_EQ(s.cursorColumn(), column);
}

TEST_F(KeyboardTest, PollGivesOneByteForCharactersAndTwoForExtendedKeys) {
    const struct {
        Key key;
        // Texts with a zero byte need the explicit length: built from the bare literal, the string
        // would end at that byte and come out empty.
        std::string text;
    } cases[] = {
        {{'s', 31}, "s"},
        {{0, 72}, std::string("\0\x48", 2)}, // up arrow
        {{0, 59}, std::string("\0\x3b", 2)}, // F1
        {{164, 0}, "\xa4"},                  // small n with tilde
        {{3, 46}, "\x03"},                   // Ctrl-C is just a key
        {{0, 0}, std::string("\0\0", 2)},
    };
    for (const auto& c : cases) {
        keys.ahead(c.key);
        EXPECT_EQ(keyboard.pollKey(), c.text);
        EXPECT_EQ(keyText(c.key), c.text);
    }
    EXPECT_TRUE(display.frames.empty()); // a key was there each time: nothing to wait for
    EXPECT_EQ(keys.waits(), 0);
}

TEST_F(KeyboardTest, PollWithoutKeyReturnsEmptyAtOnceAfterShowingTheScreen) {
    screen.writeText("shown");
    keys.later("x"); // not typed yet
    // The empty string can stand for "no key" because even the key {0, 0} gives two bytes.
    EXPECT_EQ(keyboard.pollKey(), "");
    EXPECT_EQ(keys.waits(), 0);
    ASSERT_EQ(display.frames.size(), 1u);
    EXPECT_EQ(rowText(display.frames[0], 1, 1, 5), "shown");
}

TEST_F(KeyboardTest, KeysTypedAheadComeOneByOneInTypingOrder) {
    keys.ahead("a");
    keys.ahead(Key{0, 72});
    keys.ahead("B");
    keys.ahead(Key{0, 59});
    keys.ahead(Key{164, 0});
    EXPECT_EQ(keyboard.pollKey(), "a");
    EXPECT_EQ(keyboard.pollKey(), std::string("\0\x48", 2));
    // waitKey takes from the same queue as pollKey, so mixing the two keeps the typing order.
    EXPECT_EQ(keyboard.waitKey(), "B");
    EXPECT_EQ(keyboard.pollKey(), std::string("\0\x3b", 2));
    EXPECT_EQ(keyboard.pollKey(), "\xa4");
    EXPECT_EQ(keyboard.pollKey(), "");
}

TEST_F(KeyboardTest, WaitKeyShowsTheScreenThenBlocks) {
    screen.writeText("press");
    keys.later(Key{0, 80});
    EXPECT_EQ(keyboard.waitKey(), std::string("\0\x50", 2));
    EXPECT_EQ(keys.waits(), 1);
    ASSERT_EQ(display.frames.size(), 1u);
    EXPECT_EQ(rowText(display.frames[0], 1, 1, 5), "press");
    EXPECT_TRUE(keys.presentedBeforeEveryWait);
}

TEST_F(KeyboardTest, KeyboardWithoutDisplayStillWorks) {
    // The script still watches the fixture's display, which gets no frames from this keyboard, so
    // presentedBeforeEveryWait says nothing here.
    Keyboard bare(keys, screen);
    keys.later("q");
    EXPECT_EQ(bare.pollKey(), "");
    EXPECT_EQ(bare.waitKey(), "q");
}

// Blanks before a field are dropped and those after it kept. An opening quote takes everything up
// to the next quote, or to the end of the line if there is none, while a quote further in is an
// ordinary character.
TEST_F(KeyboardTest, FieldRule) {
    const struct {
        std::string typed;
        std::string field;
    } cases[] = {
        {"7,05", "7"},  {"  14.2  ", "14.2  "}, {"", ""},   {"    ", ""}, {"\"7,05\"", "7,05"},
        {"\"12", "12"}, {"a\"b\",c", "a\"b\""}, {",5", ""},
    };
    for (const auto& c : cases) {
        keys.later(c.typed);
        keys.later(enterKey);
        keyboard.inputLine("?", true);
        EXPECT_EQ(keyboard.typedLine(), c.typed);
        EXPECT_EQ(keyboard.nextField(), c.field) << "typed [" << c.typed << "]";
    }
}

TEST_F(KeyboardTest, FieldsFollowOneAnotherFromTheReadPosition) {
    // After a closing quote, blanks and one comma are passed over together, so "q"  , adds no
    // empty field. Without a comma the next field simply starts, as x does, and the two commas
    // after x enclose an empty one. Reading past the end gives an empty field.
    keys.ahead("1, 2 ,\"a,b\" x,,\"q\"  ,r");
    keys.ahead(enterKey);
    keyboard.inputLine("");
    const char* expected[] = {"1", "2 ", "a,b", "x", "", "q", "r", ""};
    for (const char* field : expected) EXPECT_EQ(keyboard.nextField(), field);
    EXPECT_EQ(keyboard.readPosition(), keyboard.typedLine().size());

    // The next line input replaces the line and starts reading from its beginning.
    keys.ahead("9,8");
    keys.ahead(enterKey);
    keyboard.inputLine("");
    EXPECT_EQ(keyboard.readPosition(), 0u);
    EXPECT_EQ(keyboard.nextField(), "9");
    EXPECT_EQ(keyboard.nextField(), "8");
}

TEST_F(KeyboardTest, PromptAndQuestionMarkAtRow19LeaveTypingAtColumn72) {
    keys.later("14");
    keys.later(enterKey);
    askAtRow19();
    EXPECT_EQ(rowText(screen, 19, 50, 73), prompt + "? 14");
    // The first frame dates from before the 1 was typed, so it holds the prompt alone.
    EXPECT_EQ(rowText(display.frames.front(), 19, 50, 71), prompt + "? ");
    expectCursor(display.frames.front(), 19, 72);
    expectCursor(screen, 20, 1);
}

TEST_F(KeyboardTest, OptionsLeaveOutQuestionMarkAndLineEnd) {
    screen.moveCursor(5, 10);
    keys.later("ab");
    keys.later(enterKey);
    keyboard.inputLine(">", true, true);
    // The answer follows the prompt directly in columns 11 and 12, and Enter leaves the cursor at
    // 13 instead of moving to the next row.
    EXPECT_EQ(rowText(screen, 5, 10, 13), ">ab ");
    expectCursor(screen, 5, 13);
}

TEST_F(KeyboardTest, NineCharactersWrapAndBackspaceErasesRow19Column80) {
    for (Key erase : {backspaceKey, leftKey}) {
        TextScreen fresh;
        screen = fresh;
        // The script's mark still holds the count of the previous pass. The typed-ahead keys bring
        // it back to the new count before the first wait.
        display.frames.clear();
        keys.ahead("12345678");
        keys.later("9");
        keys.later(erase);
        keys.later(enterKey);
        askAtRow19();

        // The eight typed-ahead keys cause no wait, so frame 0 shows them all, frame 1 adds the 9
        // and frame 2 follows the erase.
        const TextScreen& afterNine = display.frames.at(1);
        EXPECT_EQ(rowText(afterNine, 19, 72, 80), "123456789");
        expectCursor(afterNine, 20, 1);

        const TextScreen& afterErase = display.frames.at(2);
        EXPECT_EQ(rowText(afterErase, 19, 72, 80), "12345678 ");
        expectCursor(afterErase, 19, 80);
        EXPECT_EQ(keyboard.typedLine(), "12345678");
        expectCursor(screen, 20, 1);
    }
    EXPECT_TRUE(keys.presentedBeforeEveryWait);
}

TEST_F(KeyboardTest, LineHoldsAtMost255BytesAndEnterDoesNotScroll) {
    screen.moveCursor(1, 1);
    screen.writeText("top row");
    std::string typed;
    // Codes 33 to 122, all printable. The pattern repeats after 90 characters, not 80, so
    // neighbouring rows differ and a shifted row would show.
    for (int i = 0; i < 255; ++i) typed += static_cast<char>('!' + i % 90);
    keys.ahead(typed);
    keys.later("Z"); // the 256th printable key
    keys.later(enterKey);
    askAtRow19();

    const TextScreen& full = display.frames.at(0);
    // Row 19 takes 9 bytes from column 72, rows 20 to 22 take 240, and the last 6 go to row 23,
    // leaving the cursor at column 7. Row 22 thus begins at byte 9 + 160 = 169.
    expectCursor(full, 23, 7);
    EXPECT_EQ(full.cell(23, 6).character, static_cast<std::uint8_t>(typed.back()));
    const TextScreen& after256 = display.frames.at(1);
    EXPECT_EQ(after256.storage(), full.storage());
    expectCursor(after256, 23, 7);

    EXPECT_EQ(keyboard.typedLine(), typed);
    expectCursor(screen, 24, 1);
    EXPECT_EQ(rowText(screen, 1, 1, 7), "top row");
    EXPECT_EQ(rowText(screen, 19, 72, 80), typed.substr(0, 9));
    EXPECT_EQ(rowText(screen, 22), typed.substr(169, 80));
}

TEST_F(KeyboardTest, EscErasesTheWholeLineAcrossARowBoundary) {
    screen.moveCursor(19, 76);
    keys.ahead("abc"); // typed from row 19 column 79 on: 79, 80, then row 20 column 1
    keys.later(escKey);
    keys.later(escKey);
    keys.later(enterKey);
    keyboard.inputLine("Q");

    const TextScreen& typed = display.frames.at(0);
    EXPECT_EQ(rowText(typed, 19, 76, 80), "Q? ab");
    EXPECT_EQ(typed.cell(20, 1).character, 'c');
    // Esc blanks the cells on both rows and brings the cursor back to where typing began, not to
    // the prompt's start.
    const TextScreen& erased = display.frames.at(1);
    EXPECT_EQ(rowText(erased, 19, 76, 80), "Q?   ");
    EXPECT_EQ(erased.cell(20, 1).character, ' ');
    expectCursor(erased, 19, 79);
    const TextScreen& secondEsc = display.frames.at(2);
    EXPECT_EQ(secondEsc.storage(), erased.storage());
    expectCursor(secondEsc, 19, 79);
    EXPECT_EQ(keyboard.typedLine(), "");
}

TEST_F(KeyboardTest, EraseKeysOnAnEmptyLineDoNothing) {
    screen.moveCursor(3, 1);
    keys.ahead(backspaceKey);
    keys.ahead(leftKey);
    keys.ahead(escKey);
    keys.ahead(enterKey);
    keyboard.inputLine("P");
    EXPECT_EQ(rowText(screen, 3, 1, 3), "P? ");
    expectCursor(screen, 4, 1);
}

TEST_F(KeyboardTest, EditorTakesOnlyPrintableCodes) {
    screen.setColors(11, 0);
    screen.moveCursor(19, 50);
    // Copied after the colour and cursor are set, so comparing the storage checks attributes as
    // well as characters.
    TextScreen expected = screen;
    expected.writeText(prompt + "? 4x");
    expected.endLine();

    // Codes outside 32 to 126, leaving out 8, 13 and 27, which the editor acts on.
    for (int c : {0, 1, 3, 7, 9, 10, 12, 26, 28, 29, 30, 31, 127, 128, 164, 255})
        keys.ahead(Key{static_cast<std::uint8_t>(c), 0});
    // Extended keys other than 75, the left arrow, which would erase.
    for (int code : {77, 71, 79, 82, 83, 72, 80, 59})
        keys.ahead(Key{0, static_cast<std::uint8_t>(code)});
    keys.ahead(Key{'4', 75}); // a character key is its character, whatever its key code
    keys.ahead(Key{224, 75}); // only the extended left arrow erases
    keys.ahead("x");
    keys.ahead(enterKey);
    keyboard.inputLine(prompt);

    EXPECT_EQ(keyboard.typedLine(), "4x");
    EXPECT_EQ(screen.storage(), expected.storage());
    expectCursor(screen, expected.cursorRow(), expected.cursorColumn());
    EXPECT_EQ(screen.cell(19, 72).attribute, 11); // echo in the current attribute
}

TEST_F(KeyboardTest, CursorIsVisibleExactlyWhileTyping) {
    ASSERT_FALSE(screen.cursorVisible());
    keys.later("12");
    keys.later(backspaceKey);
    keys.later(enterKey);
    askAtRow19();
    ASSERT_EQ(display.frames.size(), 4u); // one before each wait
    for (const TextScreen& frame : display.frames) EXPECT_TRUE(frame.cursorVisible());
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_TRUE(keys.presentedBeforeEveryWait);

    // A cursor that was visible before stays visible.
    screen.setCursorVisible(true);
    keys.later(enterKey);
    keyboard.inputLine("");
    EXPECT_TRUE(screen.cursorVisible());
}

TEST_F(KeyboardTest, PromptWrittenOverAnEarlierAnswerLeavesItsTail) {
    keys.ahead("14.25");
    keys.ahead(enterKey);
    askAtRow19();
    keys.ahead("7");
    keys.ahead(enterKey);
    askAtRow19();
    // The second prompt covers the first exactly and the 7 replaces only the 1 at column 72, so
    // 4.25 remains on the screen but not in the typed line.
    EXPECT_EQ(rowText(screen, 19, 50, 76), prompt + "? 74.25");
    EXPECT_EQ(keyboard.typedLine(), "7");
}

// Bytes typed through the editor and the same bytes taken without the screen make the same
// line, and taking them leaves the screen as it was.
TEST_F(KeyboardTest, ATakenLineIsTheLineTheEditorWouldType) {
    const std::string longest(300, '7');
    // In the longest cases 300 sevens stop at 255; two erases then leave 253, and the 3 makes 254.
    const std::string cases[] = {
        "14.2",
        "",
        "1\b\b44",                            // BS on an empty line does nothing
        "99\03314,2",                         // Esc (octal 33) erases all of it
        std::string("1\0004\177\001.\t2", 8), // codes that are not printable are dropped
        "7\r5",                               // Enter ends the line
        longest,                              // 255 bytes at most
        longest + "\b\b3",                    // an erase makes room again
        "\"14.2\", 3",
    };
    screen.setColors(11, 0);
    screen.moveCursor(19, 50);
    const TextScreen before = screen;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        TextScreen typedScreen;
        // A new script for each case, since the Enter inside "7\r5" ends the input with keys still
        // unread.
        ScriptedKeys typed;
        typed.ahead(bytes);
        typed.ahead(enterKey);
        Keyboard editor(typed, typedScreen);
        editor.inputLine(prompt);

        keyboard.nextField(); // the read position starts again
        keyboard.takeTypedLine(bytes);
        EXPECT_EQ(keyboard.typedLine(), editor.typedLine());
        EXPECT_EQ(keyboard.nextField(), editor.nextField());
        EXPECT_EQ(keyboard.readPosition(), editor.readPosition());
    }
    EXPECT_EQ(screen.storage(), before.storage());
    expectCursor(screen, 19, 50);
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_TRUE(display.frames.empty());
}

// The screen and line the editor leaves after the program's prompt when `bytes` are typed.
struct Typed {
    TextScreen screen;
    StringValue line;
};
Typed typeAfterPrompt(const std::string& bytes) {
    Typed t;
    // A drawing of its own under the typing, so that an erased cell shows as blank.
    std::vector<std::uint8_t> drawing(TextScreen::storageBytes);
    for (std::size_t i = 0; i < drawing.size(); ++i)
        drawing[i] = static_cast<std::uint8_t>(i % 2 == 0 ? 'A' + i / 2 % 26 : 0x03);
    t.screen.storeBytes(0, drawing);
    t.screen.setColors(11, 0);
    t.screen.moveCursor(19, 50);
    ScriptedKeys keys;
    keys.ahead(bytes);
    keys.ahead(enterKey);
    Keyboard editor(keys, t.screen);
    editor.inputLine(prompt);
    t.line = editor.typedLine();
    return t;
}

// Keys typed in pieces and kept in a few bytes stand for all of them: their few equivalent
// keys leave the line and the echo on the screen (erased cells blank over the drawing's
// place) as the whole sequence does, whatever the pieces and however long the sequence.
TEST(TypedKeys, AFewKeysStandForAnyNumber) {
    const std::string ones(5000, '1');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"short line", "14.2"},
        {"empty", ""},
        {"long, then Esc and a frequency", ones + "\x1b"
                                                  "14.2"},
        {"long, then backspaces", ones + std::string(250, '\b') + ".5"},
        {"erased to nothing", "777\b\b\b"},
        {"shorter after an erase, longer before", "123456\b\b\b9"},
        {"Enter in the middle ends it", "7.1\r" + ones},
        {"full, Esc, a shorter line, full again", ones +
                                                      "\x1b"
                                                      "3" +
                                                      ones},
        {"backspace past the start", "12" + std::string(9, '\b') + "28"},
        {"bytes the editor drops", std::string("\0\x01\x7f\xff"
                                               "21.2\t",
                                               9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Typed whole = typeAfterPrompt(c.bytes);
        for (std::size_t piece : {1u, 7u, 4096u}) {
            TypedKeys keys;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                keys.type(std::string_view(c.bytes).substr(at, piece));
            EXPECT_EQ(keys.line(), whole.line) << piece;
            const StringValue equivalent = keys.equivalent();
            EXPECT_LE(equivalent.size(), 2 * Keyboard::maxLineBytes + 1);
            const Typed replayed = typeAfterPrompt(equivalent);
            EXPECT_EQ(replayed.line, whole.line) << piece;
            EXPECT_EQ(replayed.screen.storage(), whole.screen.storage()) << piece;
        }
    }
}

// Enter ends the typing: what comes after it is not taken, in the same piece or a later one.
TEST(TypedKeys, NothingAfterEnter) {
    TypedKeys keys;
    EXPECT_TRUE(keys.type("14"));
    EXPECT_FALSE(keys.type(".2\r9"));
    EXPECT_FALSE(keys.type("99"));
    EXPECT_EQ(keys.line(), "14.2");
    EXPECT_EQ(keys.equivalent(), "14.2");
}

} // namespace
} // namespace antena
