/*
 * Runs batches of entries through print mode and compares the text with known results, as drawn
 * screens or as CSV. Most tests call the printing code in this process through print() and look at
 * the output, the error text and the allPrinted flag. The last two start the built program through
 * a shell instead, since exit statuses and a missing terminal only show from outside. One bad
 * entry must never stop the ones after it.
 */
#include "app/print_mode.h"
#include "tests/support/printed_batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace antena {
namespace {

using test::lines;
using test::printBatch;
using test::Printed;

// The entries are views, so their text must outlive the call; a long entry built at run time needs
// a named string in the test.
Printed print(const std::vector<std::string_view>& entries, bool csv) {
    ListedEntries listed(entries);
    return printBatch(listed, csv);
}

// The text from a column on, counted in cells (UTF-8 glyphs), so the drawing's box
// characters to the left do not shift it.
std::string cellsFrom(const std::string& line, int column, std::size_t count) {
    // Columns count from 1, so column 58 skips 57 glyphs. A byte of the form 10xxxxxx continues a
    // glyph and is skipped with it.
    std::size_t i = 0;
    for (int c = 1; c < column && i < line.size(); ++c) {
        ++i;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
    }
    // From here on count is in bytes, which equals cells only for ASCII text. A row that ends
    // early is padded with blanks, so it still compares at full width.
    std::string s = line.substr(std::min(i, line.size()), count);
    s.resize(count, ' ');
    return s;
}

TEST(PrintMode, WorkedResultsOnThePrintedScreen) {
    // Rows and columns count from 1. For 7.05 the last figure is 99 / 7.05 = 14.04, one digit more
    // before the point than the 6.97 of 14.2; the expected text is then a % and the unrounded
    // digits.
    const struct {
        const char* entry;
        std::vector<std::tuple<int, int, std::string>> texts;
    } cases[] = {
        {"14.2",
         {{1, 58, "  10.563  m"},
          {3, 58, "   4.141  m"},
          {5, 58, "  10.070  m"},
          {7, 58, "   4.141  m"},
          {9, 58, "   9.718  m"},
          {11, 58, "   4.141  m"},
          {13, 58, "   9.437  m"},
          {15, 58, "   4.930  m"},
          {17, 58, "   9.296  m"},
          {19, 50, "Frecuencia en Mhz...? 14.2"},
          {21, 37, "17.352  m"},
          {22, 38, "56 mm"},
          {22, 54, "Ramiro Quintal  QX7RB"},
          {23, 38, "6.97 m"}}},
        {"144",
         {{1, 58, "   1.042  m"},
          {3, 58, "   0.408  m"},
          {5, 58, "   0.993  m"},
          {9, 58, "   0.958  m"},
          {13, 58, "   0.931  m"},
          {15, 58, "   0.486  m"},
          {17, 58, "   0.917  m"},
          {21, 37, " 1.711  m"},
          {23, 38, "0.69 m"}}},
        {"7.05", {{23, 38, "%14.04255294799805  m"}}},
        {"-14.2", {{1, 58, " -10.563  m"}}},
    };
    for (const auto& c : cases) {
        Printed p = print({c.entry}, false);
        EXPECT_TRUE(p.allPrinted);
        EXPECT_EQ(p.err, "");
        auto rows = lines(p.out);
        // Each entry prints a full screen of 25 rows. ASSERT stops the test here, because the row
        // lookups below would otherwise run past the end.
        ASSERT_EQ(rows.size(), 25u) << c.entry;
        for (const auto& [row, column, text] : c.texts)
            EXPECT_EQ(cellsFrom(rows[static_cast<std::size_t>(row - 1)], column, text.size()), text)
                << c.entry << " row " << row;
        EXPECT_NE(rows[0].find("Reflector"), std::string::npos); // on the drawing
    }
}

// Two good entries give 2 x 25 = 50 rows, and the three errors come in entry order. "abc" reads as
// 0, like "0"; with 1E-37, 150 / 1E-37 = 1.5E39 is beyond a Single, hence error 6 (overflow).
TEST(PrintMode, FailingEntriesAreReportedAndTheRestPrinted) {
    Printed p = print({"0", "14.2", "1E-37", "abc", "144"}, false);
    EXPECT_FALSE(p.allPrinted);
    EXPECT_EQ(lines(p.out).size(), 50u);
    auto errors = lines(p.err);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("'0'"), std::string::npos);
    EXPECT_NE(errors[1].find("'1E-37'"), std::string::npos);
    EXPECT_NE(errors[1].find("error 6"), std::string::npos);
    EXPECT_NE(errors[2].find("'abc'"), std::string::npos);
}

// An entry's control bytes are escaped on the error line: an entry cannot set the terminal's
// title or move its cursor.
TEST(PrintMode, ErrorLinesEscapeTheEntrysControlBytes) {
    for (bool csv : {false, true}) {
        Printed p = print({"\x1b]0;owned\x07x", "0\r"}, csv);
        EXPECT_FALSE(p.allPrinted);
        EXPECT_EQ(p.err.find('\x1b'), std::string::npos) << p.err;
        EXPECT_EQ(p.err.find('\x07'), std::string::npos) << p.err;
        EXPECT_EQ(p.err.find('\r'), std::string::npos) << p.err;
        // The doubled backslashes stand for the visible characters \x1b and \r. The CR is quoted
        // as well, although reading an entry stops at it.
        EXPECT_NE(p.err.find("'\\x1b]0;owned\\x07x'"), std::string::npos) << p.err;
        EXPECT_NE(p.err.find("'0\\r'"), std::string::npos) << p.err;
    }
}

// An entry ends at its first CR or LF, as Enter ends a typed line, and nothing of it (the keys
// after the CR) is read as part of the next entry.
TEST(PrintMode, EveryEntryIsReadOnItsOwnUpToItsLineEnd) {
    for (bool csv : {true, false}) {
        Printed crlf = print({"14.2\r", "144"}, csv);
        Printed plain = print({"14.2", "144"}, csv);
        EXPECT_TRUE(crlf.allPrinted) << crlf.err;
        EXPECT_EQ(crlf.out, plain.out);
        // Should the 5 after the CR leak into the next entry, that would read 5144 and the outputs
        // would differ.
        Printed tail = print({"7\r5", "144\n3"}, csv);
        Printed heads = print({"7", "144"}, csv);
        EXPECT_TRUE(tail.allPrinted) << tail.err;
        EXPECT_EQ(tail.out, heads.out);
    }
}

TEST(PrintMode, CsvHoldsTheExactStoredValues) {
    Printed p = print({"14.2", "144", "14,2", "1E40"}, true);
    EXPECT_FALSE(p.allPrinted);
    auto rows = lines(p.out);
    // The header and three rows: 1E40 reads as a number but does not fit a Single, so it gets an
    // error line and no row.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "entry,frequency_mhz,length150_m,length143_m,length138_m,length134_m,"
                       "length132_m,gap588_m,gap70_m,overall_length_m,length066_m");
    // Each field must read back to exactly the stored value.
    auto fields = [](const std::string& row) {
        std::vector<float> v;
        std::string field;
        // Skips the entry by cutting at the first comma, so this works only for rows whose entry
        // holds none.
        std::istringstream in(row.substr(row.find(',') + 1));
        while (std::getline(in, field, ',')) v.push_back(std::strtof(field.c_str(), nullptr));
        return v;
    };
    // The frequency, five lengths, two gaps, the overall length as three of the first gap plus one
    // of the second (3 x 4.141 + 4.930 = 17.352), and 0.66 x 10.563 = 6.972.
    const std::vector<float> at142 = {14.19999980926513671875f, 10.56338024139404296875f,
                                      10.070423126220703125f,   9.71831035614013671875f,
                                      9.43661975860595703125f,  9.2957744598388671875f,
                                      4.14084529876708984375f,  4.929577350616455078125f,
                                      17.3521137237548828125f,  6.971830844879150390625f};
    EXPECT_EQ(fields(rows[1]), at142);
    const std::vector<float> at144 = {144.0f,
                                      1.04166662693023681640625f,
                                      0.9930555820465087890625f,
                                      0.958333313465118408203125f,
                                      0.9305555820465087890625f,
                                      0.916666686534881591796875f,
                                      0.4083333313465118408203125f,
                                      0.486111104488372802734375f,
                                      1.7111110687255859375f,
                                      0.6875f};
    EXPECT_EQ(fields(rows[2]), at144);
    // An entry with a comma is quoted, and its number ends at the comma: 14, not 14.2.
    EXPECT_EQ(rows[3].substr(0, 10), "\"14,2\",14,");
    EXPECT_NE(p.err.find("'1E40'"), std::string::npos);
}

// Rows go out in blocks: a quoted entry far longer than a block is written whole, and the
// rows around it keep their order.
TEST(PrintMode, CsvKeepsAnEntryLongerThanABlock) {
    const std::string longEntry = "14.2," + std::string(100000, '"');
    std::vector<std::string_view> entries(3000, "144");
    entries[1500] = longEntry;
    Printed p = print(entries, true);
    EXPECT_TRUE(p.allPrinted) << p.err;
    auto rows = lines(p.out);
    ASSERT_EQ(rows.size(), entries.size() + 1);
    // Each quote inside a quoted field is doubled, so 100000 become 200000.
    const std::string quoted = "\"14.2," + std::string(200000, '"') + "\"";
    // Row 0 is the header, so entry 1500 is row 1501.
    EXPECT_EQ(rows[1501].substr(0, quoted.size()), quoted);
    const std::string at142 = lines(print({"14.2"}, true).out).at(1);
    // Dropping the four characters of "14.2" leaves the comma and the figures, which must match
    // those of the long entry.
    EXPECT_EQ(rows[1501].substr(quoted.size()), at142.substr(4));
    rows.erase(rows.begin() + 1501);
    EXPECT_EQ(std::count(rows.begin() + 1, rows.end(), rows[1]),
              static_cast<std::ptrdiff_t>(rows.size() - 1));
}

// The arguments pass through the shell, which splits them at blanks. An abnormal end gives -1,
// which no expectation equals.
int exitStatus(const std::string& args) {
    std::string command = std::string(ANTENA_BINARY) + " " + args + " >/dev/null 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when everything printed, 1 when any entry failed even if others printed, 2 for an unknown
// option.
TEST(PrintMode, ExitStatusOfTheProgram) {
    EXPECT_EQ(exitStatus("14.2 144"), 0);
    EXPECT_EQ(exitStatus("--csv 14.2 144 -14.2 7.05"), 0);
    EXPECT_EQ(exitStatus("0"), 1);
    EXPECT_EQ(exitStatus("1E-37"), 1);
    EXPECT_EQ(exitStatus("--csv 14.2 0"), 1);
    EXPECT_EQ(exitStatus("--nonsense"), 2);
    EXPECT_EQ(exitStatus("--help"), 0);
    EXPECT_EQ(exitStatus("--version"), 0);
}

} // namespace
} // namespace antena

namespace antena {
namespace {

TEST(Program, WithoutATerminalTheDialogueSaysSoInOneLine) {
    // setsid gives the program a session with no controlling terminal, as redirecting stdin alone
    // would leave the tester's within reach; -w waits and passes on its exit status. Errors join
    // the pipe to be read here.
    std::string command = "setsid -w " + std::string(ANTENA_BINARY) + " </dev/null 2>&1";
    std::FILE* p = ::popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // Closed only after reading to the end, so the program can finish writing before its status is
    // collected.
    int status = ::pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(out.rfind("antena: ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

} // namespace
} // namespace antena
