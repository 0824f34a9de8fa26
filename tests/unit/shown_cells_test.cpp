// The damage record of the displays that write only what changed: which cells differ from
// what the console shows, whatever the display writes them with.
#include "portable/cp437.h"
#include "portable/shown_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace antena {
namespace {

void put(TextScreen& screen, int index, std::uint8_t character, std::uint8_t attribute) {
    const std::uint8_t cell[2] = {character, attribute};
    screen.storeBytes(2 * static_cast<std::size_t>(index), cell);
}

TEST(ShownCells, NothingIsKnownBeforeACellIsWritten) {
    TextScreen screen;
    ShownCells shown;
    EXPECT_EQ(shown.countDiffering(screen, ShownCells::cells), ShownCells::cells);
    shown.take(screen, 0);
    shown.take(screen, 1999);
    EXPECT_FALSE(shown.differs(screen, 0));
    EXPECT_FALSE(shown.differs(screen, 1999));
    EXPECT_TRUE(shown.differs(screen, 1));
    EXPECT_EQ(shown.countDiffering(screen, ShownCells::cells), ShownCells::cells - 2);
    shown.forget();
    EXPECT_TRUE(shown.differs(screen, 0));
}

// Two cells look alike exactly when their glyphs and their attributes are the same: for every
// pair of bytes, the record says "differs" where the code-page-437 glyphs differ, so the blank
// bytes 0 and 32 are one blank and the no-break space (255) is another glyph.
TEST(ShownCells, CellsDifferWhereTheirGlyphsOrAttributesDo) {
    TextScreen screen;
    ShownCells shown;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            put(screen, 7, static_cast<std::uint8_t>(a), 0x1E);
            shown.take(screen, 7);
            put(screen, 7, static_cast<std::uint8_t>(b), 0x1E);
            const bool sameGlyph = cp437ToUnicode(static_cast<std::uint8_t>(a)) ==
                                   cp437ToUnicode(static_cast<std::uint8_t>(b));
            ASSERT_EQ(shown.differs(screen, 7), !sameGlyph) << a << " then " << b;
        }
    }
    for (int attribute : {0x00, 0x03, 0x0B, 0x1E, 0x83}) {
        put(screen, 7, 'x', 0x1E);
        shown.take(screen, 7);
        put(screen, 7, 'x', static_cast<std::uint8_t>(attribute));
        EXPECT_EQ(shown.differs(screen, 7), attribute != 0x1E) << attribute;
    }
}

// A clear leaves blanks in one attribute over the cells it reaches, and nothing known beyond.
TEST(ShownCells, AClearShowsBlanksInItsAttribute) {
    TextScreen screen;
    put(screen, 0, ' ', 0x03);
    put(screen, 1, 0, 0x03);      // the other blank byte
    put(screen, 2, ' ', 0x07);    // another attribute
    put(screen, 3, 'A', 0x03);    // no blank
    put(screen, 1919, ' ', 0x03); // the last cell the clear reaches
    put(screen, 1920, ' ', 0x03); // the first it does not
    ShownCells shown;
    shown.blank(0x03, 1920);
    const struct {
        int index;
        bool differs;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, true}, {1919, false}, {1920, true}};
    for (const auto& c : cases) EXPECT_EQ(shown.differs(screen, c.index), c.differs) << c.index;
}

} // namespace
} // namespace antena
