// Entries from standard input: one per line, a CR before the line end part of the line end,
// and the batches they make in print mode and CSV mode.
#include "app/batch_entries.h"
#include "app/print_mode.h"
#include "tests/support/printed_batch.h"
#include "tests/support/scripted_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace antena {
namespace {

using test::lines;
using test::printBatch;
using test::Printed;
using test::readBack;
using test::ScriptedInput;

std::vector<std::string> all(EntrySource& source) {
    std::vector<std::string> entries;
    while (auto e = source.next()) entries.emplace_back(*e);
    return entries;
}

std::vector<std::string> linesOf(const std::string& bytes) {
    ScriptedInput in({bytes});
    LineReader reader(in);
    return all(reader);
}

TEST(LineReader, OneEntryPerLine) {
    const struct {
        std::string bytes;
        std::vector<std::string> entries;
    } cases[] = {
        {"14.2\n7.1\n", {"14.2", "7.1"}},
        {"14.2\r\n7.1\r\n", {"14.2", "7.1"}},   // CRLF: the CR belongs to the line end
        {"14.2\n\n7.1\n", {"14.2", "", "7.1"}}, // an empty line is an empty entry
        {"14.2\n7.1", {"14.2", "7.1"}},         // the last line without a line end
        {"14.2\r", {"14.2"}},                   // nor after a CR
        {"", {}},                               // nothing at all
        {"\n", {""}},
        {"14\r7\n21\n", {"14", "21"}}, // an entry ends at its first CR
        {"  3,5 \n", {"  3,5 "}},      // the bytes as they are
        {std::string("1\0002\n", 4), {std::string("1\0002", 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(c.bytes), c.entries) << c.bytes;
}

TEST(LineReader, LinesAcrossReadsAndOverlongLines) {
    // A line that ends just past the reader's 64 KiB block, its CR in one block and its LF
    // in the next; then one far longer than any entry, kept only to its first 4096 bytes.
    const std::string filler(65533, '9');
    const std::string overlong(100000, '7');
    const auto entries = linesOf(filler + "\n12.5\r\n" + overlong + "\n3\n");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].size(), LineReader::longestEntry);
    EXPECT_EQ(entries[1], "12.5");
    EXPECT_EQ(entries[2], std::string(LineReader::longestEntry, '7'));
    EXPECT_EQ(entries[3], "3");
}

// Every line is one entry whatever the size of the reads that bring it: blocks of one byte
// up, so that LF, CR and the line's end fall on every side of a block's edge.
TEST(LineReader, TheSameEntriesForEveryBlockSize) {
    const struct {
        std::string bytes;
        std::vector<std::string> entries;
    } cases[] = {
        {"14.2\n7.1\n", {"14.2", "7.1"}},
        {"14.2\r\n7.1\r\n", {"14.2", "7.1"}},
        {"\n\n\n", {"", "", ""}},
        {"14\r7\r\n21", {"14", "21"}},
        {"abc\rdef\rghi\njk", {"abc", "jk"}},
    };
    for (const auto& c : cases) {
        for (std::size_t block = 1; block <= 8; ++block) {
            ScriptedInput in({c.bytes});
            LineReader reader(in, block);
            EXPECT_EQ(all(reader), c.entries) << c.bytes << " in blocks of " << block;
            EXPECT_EQ(reader.readError(), 0);
        }
    }
}

// Reads shorter than the reader's block, as a pipe or a terminal gives them: a line is one
// entry however the reads cut it, and an empty line between reads is an entry too.
TEST(LineReader, TheSameEntriesHoweverTheReadsCutTheLines) {
    const struct {
        std::vector<std::string> chunks;
        std::vector<std::string> entries;
    } cases[] = {
        {{"14", ".2\n7.1\n"}, {"14.2", "7.1"}},
        {{"14.2\r", "\n7.1"}, {"14.2", "7.1"}},
        {{"14.2\n", "\n", "7.1\n"}, {"14.2", "", "7.1"}},
        {{"14\r7", "7\n21"}, {"14", "21"}},
        {{"1", "4", "\n"}, {"14"}},
    };
    for (const auto& c : cases) {
        ScriptedInput in(c.chunks);
        LineReader reader(in);
        EXPECT_EQ(all(reader), c.entries) << c.chunks.size() << " reads";
        EXPECT_EQ(reader.readError(), 0);
    }
}

// Input that cannot be read ends the entries with its error, never as a plain end: a
// closed input (before anything is read), a directory, and a terminal whose other end went
// away after a line and a half: the line cut short by the failure is no entry.
TEST(LineReader, AFailedReadIsAnErrorNotAnEnd) {
    const struct {
        std::vector<std::string> chunks;
        int error;
        std::vector<std::string> entries;
    } cases[] = {
        {{}, EBADF, {}},
        {{}, EISDIR, {}},
        {{"14.2\n7."}, EIO, {"14.2"}},
        {{"14.2\n", "7.1\n"}, EIO, {"14.2", "7.1"}},
    };
    for (const auto& c : cases) {
        ScriptedInput in(c.chunks, c.error);
        LineReader reader(in);
        EXPECT_EQ(all(reader), c.entries) << std::strerror(c.error);
        EXPECT_EQ(reader.readError(), c.error);
        EXPECT_EQ(reader.next(), std::nullopt); // and nothing more after it
    }
}

// The reader says when its next entry must wait for more input, so that the rows before it
// can go out first.
TEST(LineReader, SaysWhenTheNextEntryMustWait) {
    ScriptedInput in({"1\n2\n3"});
    LineReader reader(in);
    EXPECT_TRUE(reader.mayWait()); // nothing read yet
    EXPECT_EQ(reader.next(), "1");
    EXPECT_FALSE(reader.mayWait()); // "2" is whole in the buffer
    EXPECT_EQ(reader.next(), "2");
    EXPECT_TRUE(reader.mayWait()); // "3" has no line end yet
    EXPECT_EQ(reader.next(), "3");
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_FALSE(reader.mayWait());
    EXPECT_EQ(reader.readError(), 0);
}

TEST(BatchEntries, EachDashReadsStandardInputAtItsPlace) {
    ScriptedInput in({"a\nb\n"});
    const std::vector<std::string_view> arguments = {"1", "-", "3", "-"};
    BatchEntries entries(arguments, in);
    EXPECT_EQ(all(entries), (std::vector<std::string>{"1", "a", "b", "3"}));
}

Printed printFromInput(const std::string& input, bool csv) {
    ScriptedInput in({input});
    const std::vector<std::string_view> arguments = {"-"};
    BatchEntries entries(arguments, in);
    return printBatch(entries, csv);
}

// A CRLF file with an empty line, a failing entry among good ones, and a last line without
// its line end: the good ones are printed in order, each failure is reported on its own.
const std::string mixedInput = "14.2\r\n\r\n144\r\n1E40\r\n7,1\r\n21";

TEST(BatchFromInput, CsvRowsForTheGoodEntriesAndAReportForEachFailingOne) {
    const Printed p = printFromInput(mixedInput, true);
    EXPECT_FALSE(p.allPrinted);
    const auto rows = lines(p.out);
    ASSERT_EQ(rows.size(), 5u); // the header and four rows
    EXPECT_EQ(rows[1].substr(0, 10), "14.2,14.2,");
    EXPECT_EQ(rows[2].substr(0, 8), "144,144,");
    EXPECT_EQ(rows[3].substr(0, 8), "\"7,1\",7,");
    EXPECT_EQ(rows[4].substr(0, 6), "21,21,");
    const auto errors = lines(p.err);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "antena: entry '': reads as zero, not a frequency");
    EXPECT_NE(errors[1].find("'1E40'"), std::string::npos);
    EXPECT_NE(errors[1].find("error 6"), std::string::npos);
}

TEST(BatchFromInput, ScreensForTheGoodEntries) {
    const Printed p = printFromInput(mixedInput, false);
    EXPECT_FALSE(p.allPrinted);
    const auto rows = lines(p.out);
    ASSERT_EQ(rows.size(), 4u * 25);
    // Each screen shows its own entry after the prompt, and nothing of the one before.
    const char* typed[] = {"14.2", "144", "7,1", "21"};
    for (std::size_t k = 0; k < 4; ++k) {
        const std::string& prompt = rows[k * 25 + 18];
        const std::string want = std::string("Frecuencia en Mhz...? ") + typed[k];
        const auto at = prompt.find(want);
        ASSERT_NE(at, std::string::npos) << prompt;
        EXPECT_EQ(prompt.find_first_not_of(' ', at + want.size()), std::string::npos) << prompt;
    }
    EXPECT_EQ(lines(p.err).size(), 2u);
}

// A read error: the rows of the lines before it, then one message, and the batch fails.
TEST(BatchFromInput, AReadErrorIsReportedOnceAfterTheRowsBefore) {
    for (bool csv : {true, false}) {
        ScriptedInput directory({}, EISDIR);
        const std::vector<std::string_view> arguments = {"14.2", "-", "7", "-"};
        BatchEntries entries(arguments, directory);
        const Printed p = printBatch(entries, csv);
        EXPECT_FALSE(p.allPrinted);
        EXPECT_EQ(lines(p.out).size(), csv ? 3u : 2u * 25) << csv;
        EXPECT_EQ(p.err, std::string("antena: standard input: ") + std::strerror(EISDIR) + "\n");
    }
    // Arguments alone never read the input, whatever it is.
    ScriptedInput directory({}, EISDIR);
    const std::vector<std::string_view> arguments = {"14.2"};
    BatchEntries entries(arguments, directory);
    const Printed p = printBatch(entries, true);
    EXPECT_TRUE(p.allPrinted);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(directory.reads, 0);
}

// An argument with a CR in it ends there, as Enter would end it; what followed the CR does not
// carry into the next entry.
TEST(BatchFromArguments, NothingOfOneEntryCarriesIntoTheNext) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const std::vector<std::string_view> entries = {"14\r7", "21"};
    EXPECT_TRUE(printCsv(entries, out, err).allPrinted);
    const auto rows = lines(readBack(out));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].substr(0, 6), "14,14,"); // the entry as read, and its frequency
    EXPECT_EQ(rows[2].substr(0, 6), "21,21,");
    EXPECT_EQ(readBack(err), "");
}

} // namespace
} // namespace antena
