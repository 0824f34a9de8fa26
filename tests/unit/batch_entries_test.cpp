// Entries from standard input: one per line, a CR before the line end part of the line end,
// and the batches they make in print mode and CSV mode.
#include "app/batch_entries.h"
#include "app/deck_mode.h"
#include "app/output.h"
#include "app/print_mode.h"
#include "tests/support/printed_batch.h"
#include "tests/support/scripted_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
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

// The message of a failure line after its entry ("antena: entry '...': ").
std::vector<std::string> reasons(const std::string& err) {
    std::vector<std::string> out;
    for (const std::string& line : lines(err)) out.push_back(line.substr(line.rfind("': ")));
    return out;
}

// A CSV row of print mode as its entry column and its ten numbers.
std::pair<std::string, std::vector<std::string>> csvRow(const std::string& row) {
    std::vector<std::string> fields;
    std::string_view rest = row;
    for (int k = 0; k < 10; ++k) {
        const std::size_t comma = rest.rfind(',');
        if (comma == std::string_view::npos) return {};
        fields.insert(fields.begin(), std::string(rest.substr(comma + 1)));
        rest = rest.substr(0, comma);
    }
    return {std::string(rest), fields};
}

// A CSV field's escapes undone by their rule: \\, \r, \n, \t and \xHH each stand for a byte.
std::string unescaped(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        const char next = field[++i];
        if (next == 'x' && i + 2 < field.size()) {
            out += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
        }
    }
    return out;
}

// Lines longer than the text kept of them: Esc, Backspace, dropped bytes and the CR that
// ends the entry act wherever they stand. Two of them store nothing.
std::vector<std::string> longLineTexts() {
    const std::size_t kept = LineReader::longestEntry;
    const std::string ones(5000, '1');
    return {
        ones + "\x1b"
               "14.2",                         // Esc after byte 4096
        ones + std::string(255, '\b') + "7.1", // backspaces after it
        std::string("7") + std::string(4200, ' ') + std::string(254, '\b') +
            ".05", // blanks beyond room
        std::string(4500, '9') + "\x1b"
                                 "21.2\r\x1b"
                                 "3",                      // the entry's CR after byte 4096
        std::string("14.2\r") + std::string(5000, '\x1b'), // its CR before
        std::string(5000, '\0') + "28.5",                  // bytes the editor drops
        std::string(kept - 1, '5') + "\x1b"
                                     "3.5", // the Esc at the last byte kept
        std::string(kept, '5') + "\x1b"
                                 "3.5",  // and at the first byte not kept
        ones,                            // 255 digits: reads as zero
        std::string(6000, ' ') + "14.2", // blanks fill the line: no field
    };
}

// By hand: what each of longLineTexts leaves in the editor, as a frequency column writes it.
const std::vector<std::string> longLineFrequencies = {"14.2", "7.1",  "7.05", "21.2",
                                                      "14.2", "28.5", "3.5",  "3.5"};

// The texts as the lines of standard input, each ended by `lineEnd`.
std::string longLineInput(const char* lineEnd) {
    std::string input;
    for (const std::string& t : longLineTexts()) input += t + lineEnd;
    return input;
}

// A line longer than the text kept of it still goes whole through the line editor, and the
// batch gives what the same text as an argument gives. The CSV's entry column and the
// messages keep the first longestEntry bytes of it.
TEST(BatchFromInput, ALongLineReadsAsTheSameTextGivenAsAnArgument) {
    const std::size_t kept = LineReader::longestEntry;
    const std::vector<std::string> texts = longLineTexts();
    const std::vector<std::string>& frequencies = longLineFrequencies;
    std::vector<std::string_view> arguments(texts.begin(), texts.end());
    for (const char* lineEnd : {"\n", "\r\n"}) {
        const std::string input = longLineInput(lineEnd);
        for (bool csv : {true, false}) {
            SCOPED_TRACE(std::string(csv ? "CSV" : "screens") + " lines ending " +
                         (lineEnd[0] == '\r' ? "CRLF" : "LF"));
            const Printed fromInput = printFromInput(input, csv);
            ListedEntries listed(arguments);
            const Printed fromArguments = printBatch(listed, csv);
            EXPECT_FALSE(fromInput.allPrinted);
            EXPECT_EQ(reasons(fromInput.err), reasons(fromArguments.err));
            EXPECT_EQ(reasons(fromInput.err).size(), 2u);
            if (!csv) {
                EXPECT_EQ(lines(fromInput.out).size(), frequencies.size() * 25);
                EXPECT_EQ(fromInput.out, fromArguments.out);
                continue;
            }
            const auto inputRows = lines(fromInput.out), argumentRows = lines(fromArguments.out);
            ASSERT_EQ(inputRows.size(), frequencies.size() + 1);
            ASSERT_EQ(argumentRows.size(), frequencies.size() + 1);
            for (std::size_t r = 1; r < inputRows.size(); ++r) {
                const auto [inEntry, inNumbers] = csvRow(inputRows[r]);
                const auto [argEntry, argNumbers] = csvRow(argumentRows[r]);
                ASSERT_EQ(inNumbers.size(), 10u) << r;
                EXPECT_EQ(inNumbers, argNumbers) << r;
                EXPECT_EQ(inNumbers[0], frequencies[r - 1]) << r;
                // The entry column: as much of the text as is kept, escaped as the messages
                // are (these texts hold no comma or quote to be quoted for).
                const std::string& text = texts[r - 1];
                EXPECT_EQ(unescaped(inEntry), text.substr(0, text.find('\r')).substr(0, kept)) << r;
                EXPECT_EQ(unescaped(argEntry), text.substr(0, text.find('\r'))) << r;
            }
        }
    }
}

// The build sheets' figures (text and CSV) of a long line are those of the same text as an
// argument too.
TEST(BatchFromInput, ALongLineMakesTheBuildSheetOfTheSameTextGivenAsAnArgument) {
    const std::vector<std::string> texts = longLineTexts();
    std::vector<std::string_view> arguments(texts.begin(), texts.end());
    // Of each CSV row the columns after the entry's: design_mhz, piece, count, length_m.
    auto figures = [](const std::string& csv) {
        std::vector<std::string> rows;
        for (const std::string& row : lines(csv)) {
            std::size_t at = row.size();
            for (int k = 0; k < 4 && at != std::string::npos && at > 0; ++k)
                at = row.rfind(',', at - 1);
            rows.push_back(at == std::string::npos ? "" : row.substr(at));
        }
        return rows;
    };
    for (const char* lineEnd : {"\n", "\r\n"}) {
        for (bool csv : {true, false}) {
            SCOPED_TRACE(std::string(csv ? "CSV" : "text") + " lines ending " +
                         (lineEnd[0] == '\r' ? "CRLF" : "LF"));
            auto sheets = [&](EntrySource& entries) {
                std::FILE* out = std::tmpfile();
                std::FILE* err = std::tmpfile();
                Output output(out);
                const int status = writeBuildSheets(entries, AnalysisRequest{}, csv, output, err);
                return std::tuple{status, readBack(out), readBack(err)};
            };
            ScriptedInput in({longLineInput(lineEnd)});
            const std::vector<std::string_view> dash = {"-"};
            BatchEntries fromInput(dash, in);
            ListedEntries fromArguments(arguments);
            const auto [inStatus, inOut, inErr] = sheets(fromInput);
            const auto [argStatus, argOut, argErr] = sheets(fromArguments);
            EXPECT_EQ(inStatus, 1);
            EXPECT_EQ(argStatus, 1);
            EXPECT_EQ(reasons(inErr), reasons(argErr));
            EXPECT_EQ(reasons(inErr).size(), 2u);
            if (csv) {
                const std::vector<std::string> rows = figures(inOut);
                EXPECT_EQ(rows, figures(argOut));
                // Each sheet (its reflector's row) at the design frequency worked out by hand,
                // in the order of the entries.
                std::vector<std::string> designs;
                for (const std::string& row : rows)
                    if (row.find(",reflector,") != std::string::npos)
                        designs.push_back(row.substr(1, row.find(',', 1) - 1));
                EXPECT_EQ(designs, longLineFrequencies);
            } else {
                EXPECT_EQ(inOut, argOut);
                std::vector<std::string> headings;
                for (const std::string& line : lines(inOut))
                    if (line.starts_with("Cut list for ")) headings.push_back(line);
                ASSERT_EQ(headings.size(), longLineFrequencies.size());
                for (std::size_t k = 0; k < headings.size(); ++k)
                    EXPECT_EQ(headings[k], "Cut list for " + longLineFrequencies[k] +
                                               " MHz, in metres and millimetres");
            }
        }
    }
}

// An argument with a CR in it ends there, as Enter would end it; what followed the CR does not
// carry into the next entry.
TEST(BatchFromArguments, NothingOfOneEntryCarriesIntoTheNext) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const std::vector<std::string_view> entries = {"14\r7", "21"};
    Output output(out);
    EXPECT_TRUE(printCsv(entries, output, err).allPrinted);
    const auto rows = lines(readBack(out));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].substr(0, 6), "14,14,"); // the entry as read, and its frequency
    EXPECT_EQ(rows[2].substr(0, 6), "21,21,");
    EXPECT_EQ(readBack(err), "");
}

} // namespace
} // namespace antena
