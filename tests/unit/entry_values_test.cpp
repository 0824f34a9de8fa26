// An entry to its stored values, as the deck, the analysis, the build sheet and the CSV read
// it: the typed line's rules, the number reading and the computing steps.
#include "calc/entry_values.h"

#include <gtest/gtest.h>

#include <string>

namespace antena {
namespace {

TEST(EntryValues, EntriesReadAsTyped) {
    const struct {
        std::string entry;
        float frequency; // 0: refused with `failure`
        const char* failure;
    } cases[] = {
        {"14.2", 14.2f, ""},
        {"14,2", 14, ""},          // the field ends at the comma
        {"  7.05", 7.05f, ""},     // blanks before the field
        {"\"144.3\"", 144.3f, ""}, // a quoted field
        {"&H1C", 28, ""},
        {"-14.2", -14.2f, ""},
        {"1\b"
         "4.2",
         4.2f, ""}, // Backspace erases the 1
        {"99\x1b"
         "21.2",
         21.2f, ""},       // Esc erases the line so far
        {"14\n2", 14, ""}, // an entry ends at its first LF, as Enter would end it
        {"14\r2", 14, ""}, // or at its first CR
        {"14.2\r\n", 14.2f, ""},
        {"0", 0, "reads as zero, not a frequency"},
        {"-0", 0, "reads as zero, not a frequency"},
        {"abc", 0, "reads as zero, not a frequency"},
        {"", 0, "reads as zero, not a frequency"},
        {"\n14.2", 0, "reads as zero, not a frequency"},
        // Too large to store, and so small that the boom overflows (below about 7.2411e-37).
        {"1e39", 0, "error 6 (overflow)"},
        {"1e-37", 0, "error 6 (overflow)"},
    };
    EntryReader reader; // one reader for them all, as a batch reads them
    for (const auto& c : cases) {
        for (const Result<EntryValues>& read : {reader.read(c.entry), entryValues(c.entry)}) {
            ASSERT_EQ(read.ok(), c.frequency != 0) << c.entry;
            if (read)
                EXPECT_EQ(read->frequencyMHz, c.frequency) << c.entry;
            else
                EXPECT_EQ(read.message(), c.failure) << c.entry;
        }
    }
}

// The stored values of the worked examples, each the exact single.
TEST(EntryValues, TheNineStoredValues) {
    const struct {
        const char* entry;
        double length132, length134, length138, length143, length150, gap588, gap70, overall,
            length066;
    } cases[] = {
        {"14.2", 9.2957744598388671875, 9.43661975860595703125, 9.71831035614013671875,
         10.070423126220703125, 10.56338024139404296875, 4.14084529876708984375,
         4.929577350616455078125, 17.3521137237548828125, 6.971830844879150390625},
        {"144", 0.916666686534881591796875, 0.9305555820465087890625, 0.958333313465118408203125,
         0.9930555820465087890625, 1.04166662693023681640625, 0.4083333313465118408203125,
         0.486111104488372802734375, 1.7111110687255859375, 0.6875},
    };
    for (const auto& c : cases) {
        const Result<EntryValues> read = entryValues(c.entry);
        ASSERT_TRUE(read) << c.entry;
        const AntennaResults& r = read->results;
        EXPECT_EQ(r.length132, c.length132) << c.entry;
        EXPECT_EQ(r.length134, c.length134) << c.entry;
        EXPECT_EQ(r.length138, c.length138) << c.entry;
        EXPECT_EQ(r.length143, c.length143) << c.entry;
        EXPECT_EQ(r.length150, c.length150) << c.entry;
        EXPECT_EQ(r.gap588, c.gap588) << c.entry;
        EXPECT_EQ(r.gap70, c.gap70) << c.entry;
        EXPECT_EQ(r.overallLength, c.overall) << c.entry;
        EXPECT_EQ(r.length066, c.length066) << c.entry;
    }
}

} // namespace
} // namespace antena
