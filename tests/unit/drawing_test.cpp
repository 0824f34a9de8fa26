// The committed antenna drawing: its file format, the cells the program writes over, and
// the drawing's own content.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> drawingFile() {
    // Binary mode keeps the bytes from being translated on platforms that treat line ends or 1A
    // specially. If the file cannot be opened, the result is empty and the size check in SetUp
    // fails.
    std::ifstream in(ANTENA_SOURCE_DIR "/assets/antena1.cdr", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Drawing : public ::testing::Test {
  protected:
    void SetUp() override {
        file = drawingFile();
        // A fatal failure here keeps the test body from running, so the accessors below can index
        // without checks of their own.
        ASSERT_EQ(file.size(), 4008u);
    }
    std::uint8_t character(int row, int column) const { return file[offset(row, column)]; }
    std::uint8_t attribute(int row, int column) const { return file[offset(row, column) + 1]; }
    // One raw code page 437 byte for each column, so index 0 of the string is column 1.
    std::string rowText(int row) const {
        std::string out;
        for (int c = 1; c <= 80; ++c) out += static_cast<char>(character(row, c));
        return out;
    }
    std::vector<std::uint8_t> file;

  private:
    // Rows and columns count from 1, and each cell takes two bytes after the 7 of the header: row
    // 2, column 1 is at 7 + 2 * 80 = 167.
    static std::size_t offset(int row, int column) {
        return 7 + 2 * static_cast<std::size_t>((row - 1) * 80 + (column - 1));
    }
};

TEST_F(Drawing, IsAFullScreenImage) {
    EXPECT_EQ(file[0], 0xFD);
    EXPECT_EQ(file[3] | (file[4] << 8), 0); // offset
    // Low byte first: A0 and 0F give 0x0FA0, which is 4000.
    EXPECT_EQ(file[5] | (file[6] << 8), 4000);
    EXPECT_EQ(file[4007], 0x1A);
}

// A stretch of one row, with both end columns included.
struct Span {
    int row, first, last;
};

// Where the program writes: results and their overflow, prompt and entry, credit.
const Span programPlaces[] = {{1, 58, 80},  {3, 58, 80},  {5, 58, 80},  {7, 58, 80},
                              {9, 58, 80},  {11, 58, 80}, {13, 58, 80}, {15, 58, 80},
                              {17, 58, 80}, {19, 50, 80}, {20, 1, 80},  {21, 37, 80},
                              {22, 38, 42}, {22, 54, 67}, {22, 70, 74}, {23, 38, 80}};

TEST_F(Drawing, LeavesTheProgramsPlacesBlankOnBlack) {
    for (const Span& s : programPlaces)
        for (int c = s.first; c <= s.last; ++c) {
            EXPECT_EQ(character(s.row, c), ' ') << "row " << s.row << ", column " << c;
            // The upper four bits hold the background and the blink bit: 07 passes, 1E would not.
            // The foreground is left open.
            EXPECT_EQ(attribute(s.row, c) & 0xF0, 0) << "row " << s.row << ", column " << c;
        }
}

TEST_F(Drawing, KeepsTheRestOfTheResultRowsClearAndAllBackgroundsDark) {
    // Right of the value column nothing may look like part of a value; the feed-gap row keeps
    // its right part for the credit.
    for (int row = 2; row <= 16; row += 2)
        for (int c = 58; c <= 80; ++c) EXPECT_EQ(character(row, c), ' ') << row << "," << c;
    // Also covers what the spans of row 22 leave out, such as columns 43 to 53.
    for (int c = 37; c <= 80; ++c) EXPECT_EQ(character(22, c), ' ') << c;
    for (int row = 1; row <= 17; ++row) EXPECT_EQ(character(row, 57), ' ') << row;
}

TEST_F(Drawing, LabelsEveryValue) {
    // The file holds code page 437, where ó is the byte A2, so the labels are spelled with that
    // byte and not in UTF-8.
    const std::pair<int, std::string> labels[] = {
        {1, "Reflector"},
        {3, "Separaci\xA2n"},
        {5, "Excitado"},
        {7, "Separaci\xA2n"},
        {9, "Director 1"},
        {11, "Separaci\xA2n"},
        {13, "Director 2"},
        {15, "Separaci\xA2n"},
        {17, "Director 3"},
        {21, "Largo del boom"},
        {22, "Separaci\xA2n en el alimentador"},
        {23, "Balun coaxial"},
    };
    for (const auto& [row, label] : labels) {
        const auto at = rowText(row).find(label);
        ASSERT_NE(at, std::string::npos) << "row " << row << ": " << label;
        // at counts from 0, so at + size is the label's last column counted from 1: 9 characters
        // found at 40 end in column 49.
        EXPECT_LE(static_cast<int>(at + label.size()), row <= 17 ? 56 : 35) << label;
    }
    EXPECT_NE(rowText(19).substr(0, 49).find("Antena Yagi de 5 elementos"), std::string::npos);
}

// The elements are horizontal lines crossing one boom column.
bool isLine(std::uint8_t c) {
    // Includes the bytes accepted for the boom, BA, D2 and D7, so the crossing does not count as a
    // gap in an element.
    return c == 0xC4 || c == 0xD2 || c == 0xD7 || c == 0xB4 || c == 0xC3 || c == 0xBA;
}

TEST_F(Drawing, DrawsTheElementsInProportionAroundTheBoom) {
    const int rows[] = {1, 5, 9, 13, 17};
    // Used only as ratios to the first, so their unit does not matter.
    const double lengths[] = {150, 143, 138, 134, 132};
    int widths[5] = {};
    int centres[5] = {};
    for (int i = 0; i < 5; ++i) {
        // 0 means that nothing was found yet, as columns start at 1.
        int first = 0, last = 0;
        for (int c = 1; c <= 56; ++c)
            if (isLine(character(rows[i], c))) {
                if (first == 0) first = c;
                last = c;
            }
        ASSERT_GT(first, 0) << "row " << rows[i];
        // The scan above finds only the two ends; this catches a gap between them.
        for (int c = first; c <= last; ++c) EXPECT_TRUE(isLine(character(rows[i], c))) << c;
        widths[i] = last - first + 1;
        // Twice the centre, which stays a whole number for even widths too: columns 11 to 40 give
        // 51, where halving would lose the half.
        centres[i] = first + last;
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(centres[i], centres[0]) << "row " << rows[i] << " is off the boom";
        if (i > 0) {
            EXPECT_LT(widths[i], widths[i - 1]) << "row " << rows[i];
        }
        // Widths are whole columns, so the ratio can only come near: the second element should
        // have about 143 / 150 = 0.953 of the first one's width.
        EXPECT_NEAR(widths[i] / double(widths[0]), lengths[i] / lengths[0], 0.08)
            << "row " << rows[i];
    }
    // The boom runs unbroken from the reflector to the last director.
    const int boom = centres[0] / 2;
    for (int row = 1; row <= 17; ++row) {
        const std::uint8_t c = character(row, boom);
        EXPECT_TRUE(c == 0xBA || c == 0xD2 || c == 0xD7) << "row " << row; // ║ ╥ ╫
    }
}

} // namespace
