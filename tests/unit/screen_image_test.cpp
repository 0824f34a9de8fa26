/*
 * Loads screen images with loadScreenImage and compares the cells afterwards. An image is a
 * seven-byte header, with tag, segment, offset and length, followed by pairs of character and
 * attribute. The image helper builds the bytes, write puts them into a directory of the running
 * test, and load reads them through HostFileReader and turns a RunError into its number, 0 for
 * success. Many tests start from oldScreen, whose cells differ from the image data, so untouched
 * cells can be told apart. FailingReader replaces the disk where a read has to break off.
 */
#include "console/screen_image.h"
#include "posix/file_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace antena {
namespace {

namespace fs = std::filesystem;

// The header length and the number of data bytes are set separately, so a test can make them
// disagree.
std::vector<std::uint8_t> image(std::size_t length, std::size_t dataBytes, std::uint8_t tag = 0xFD,
                                std::uint16_t storedOffset = 0) {
    std::vector<std::uint8_t> bytes = {tag,
                                       0x00,
                                       0xB8,
                                       static_cast<std::uint8_t>(storedOffset & 0xFF),
                                       static_cast<std::uint8_t>(storedOffset >> 8),
                                       static_cast<std::uint8_t>(length & 0xFF),
                                       static_cast<std::uint8_t>(length >> 8)};
    // Cell n, counted from 0, gets the letter 'A' + n % 26 and attribute 0x1E. Neither byte equals
    // its counterpart in oldCell, so a written byte is sure to show as changed.
    for (std::size_t i = 0; i < dataBytes; ++i)
        bytes.push_back(i % 2 ? 0x1E : static_cast<std::uint8_t>('A' + (i / 2) % 26));
    return bytes;
}

class ScreenImageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep the directories of tests running at the same time apart.
        dir_ = fs::temp_directory_path() /
               ("antena-image-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return (dir_ / name).string();
    }

    // Screen with a recognisable old content, the cursor and colour set apart.
    static TextScreen oldScreen() {
        TextScreen s;
        // Foreground 12 on background 1 gives attribute 1 * 16 + 12 = 0x1C. The colours must be
        // set before the clear, which fills the cells with them.
        s.setColors(12, 1);
        s.clearScreen();
        s.moveCursor(7, 9);
        s.setCursorVisible(true);
        return s;
    }

    // Uses a new reader without data directories, so a path is looked up just as given. Only
    // RunError becomes a number.
    int load(TextScreen& s, const std::string& path, long offset = 0) {
        HostFileReader files;
        try {
            loadScreenImage(s, files, path, offset);
        } catch (const RunError& e) {
            return e.number;
        }
        return 0;
    }

    fs::path dir_;
};

const ScreenCell oldCell{' ', 0x1C};

TEST_F(ScreenImageTest, FullImageReplacesEveryCellAndNothingElse) {
    auto bytes = image(4000, 4000);
    bytes.push_back(0x1A);
    TextScreen s = oldScreen();
    EXPECT_EQ(load(s, write("full.cdr", bytes)), 0);
    EXPECT_EQ(s.cell(1, 1), (ScreenCell{'A', 0x1E}));
    // The last cell has index 1999, and 1999 % 26 = 23 makes it an X.
    EXPECT_EQ(s.cell(25, 80), (ScreenCell{static_cast<std::uint8_t>('A' + 1999 % 26), 0x1E}));
    EXPECT_EQ(s.cursorRow(), 7);
    EXPECT_EQ(s.cursorColumn(), 9);
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_EQ(s.attribute(), 0x1C);
}

TEST_F(ScreenImageTest, ShortOrLongOrOddData) {
    struct Case {
        std::size_t length, dataBytes, lastChangedByte;
    };
    // The smallest of file data, header length and screen size decides. 2000 bytes of a promised
    // 4000 end at index 1999; 4001 and 65535 are cut at the 4000 bytes of the screen; length 3
    // stops at index 2 even with 10 bytes there, changing the second character but not its
    // attribute.
    for (Case c : {Case{4000, 2000, 1999}, Case{4001, 4001, 3999}, Case{65535, 4100, 3999},
                   Case{3, 3, 2}, Case{3, 10, 2}}) {
        TextScreen s = oldScreen();
        EXPECT_EQ(load(s, write("part.cdr", image(c.length, c.dataBytes))), 0);
        const auto& storage = s.storage();
        for (std::size_t i = 0; i < TextScreen::storageBytes; ++i) {
            std::uint8_t old = i % 2 ? oldCell.attribute : oldCell.character;
            if (i <= c.lastChangedByte)
                ASSERT_NE(storage[i], old) << "byte " << i << " length " << c.length;
            else
                ASSERT_EQ(storage[i], old) << "byte " << i << " length " << c.length;
        }
    }
}

TEST_F(ScreenImageTest, StoredOffsetAndSegmentAreIgnored) {
    TextScreen s = oldScreen();
    // If the stored offset counted, 320 bytes would move the image down two rows of 160 bytes.
    EXPECT_EQ(load(s, write("moved.cdr", image(4000, 4000, 0xFD, 320))), 0);
    EXPECT_EQ(s.cell(1, 1).character, 'A');
}

TEST_F(ScreenImageTest, CallerOffsetPlacesDataAndLimitsReading) {
    TextScreen s = oldScreen();
    // The last cell starts at (24 * 80 + 79) * 2 = 3998, which leaves room for one pair, the first
    // of the image.
    EXPECT_EQ(load(s, write("at.cdr", image(4000, 4000)), 3998), 0);
    EXPECT_EQ(s.cell(25, 80), (ScreenCell{'A', 0x1E}));
    EXPECT_EQ(s.cell(25, 79), oldCell);
    TextScreen t = oldScreen();
    EXPECT_EQ(load(t, write("neg.cdr", image(4000, 4000)), -1), 0); // 65535: nothing lands
    EXPECT_EQ(t.cell(1, 1), oldCell);
    // 65536 and -32769 lie one past what 16 bits can hold, unsigned or signed.
    EXPECT_EQ(load(t, write("bad.cdr", image(4000, 4000)), 65536), errIllegalCall);
    EXPECT_EQ(load(t, write("bad.cdr", image(4000, 4000)), -32769), errIllegalCall);
}

TEST_F(ScreenImageTest, FailuresAndTinyFiles) {
    TextScreen s = oldScreen();
    EXPECT_EQ(load(s, (dir_ / "antena1.cdr").string()), errFileNotFound);
    EXPECT_EQ(load(s, (dir_ / "antena1.cdr").string()), errFileNotFound);
    EXPECT_EQ(load(s, (dir_ / "no-dir" / "antena1.cdr").string()), errPathNotFound);
    // An empty file has no tag and is refused, unlike the cut headers below, which still begin
    // with the right one.
    EXPECT_EQ(load(s, write("plain", {})), errBadFileMode);
    EXPECT_EQ(load(s, write("wrongtag.cdr", image(4000, 4000, 0x00))), errBadFileMode);
    EXPECT_EQ(load(s, (dir_ / "wrongtag.cdr" / "x").string()), errPathNotFound);
    EXPECT_EQ(load(s, dir_.string()), errPermissionDenied); // opening a directory is denied
    // One to six bytes are less than a header. The load reports no error and stores nothing, as
    // the column check after the loop confirms.
    for (std::size_t n = 1; n <= 6; ++n) {
        auto bytes = image(4000, 0);
        bytes.resize(n);
        EXPECT_EQ(load(s, write("tiny.cdr", bytes)), 0) << n << " bytes";
    }
    for (int r = 1; r <= 25; ++r) ASSERT_EQ(s.cell(r, 40), oldCell);
}

// Only regular files are read: a FIFO with no writer, or a device, is refused at once as a file
// that is not a screen image, instead of holding the program in open() or read().
TEST_F(ScreenImageTest, FifosAndDevicesAreRefusedWithoutWaiting) {
    TextScreen s = oldScreen();
    std::string fifo = (dir_ / "antena1.cdr").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(load(s, fifo), errBadFileMode);
    EXPECT_EQ(load(s, "/dev/zero"), errBadFileMode);
    EXPECT_EQ(load(s, "/dev/null"), errBadFileMode);
    for (int r = 1; r <= 25; ++r) ASSERT_EQ(s.cell(r, 40), oldCell);
}

TEST_F(ScreenImageTest, NameIsCutAt255Bytes) {
    std::string name(255, 'n');
    write(name, image(4000, 4000));
    TextScreen s = oldScreen();
    // The cut applies to the whole name as passed, so the file is opened by its bare name from
    // inside the directory; a path in front would use up part of the 255 bytes.
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    EXPECT_EQ(load(s, name + "ignored-tail"), 0);
    EXPECT_EQ(s.cell(1, 1).character, 'A');
    // Leaves the directory before TearDown removes it.
    ASSERT_EQ(::chdir("/"), 0);
}

TEST_F(ScreenImageTest, CurrentDirectoryFirstThenDataDirectory) {
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "work");
    auto fromData = image(2, 2);
    // Index 7 is the first data byte after the header, so it becomes the character of the top left
    // cell. The file has 7 + 2 = 9 bytes.
    fromData[7] = 'D';
    std::ofstream(dir_ / "data" / "antena1.cdr", std::ios::binary)
        .write(reinterpret_cast<const char*>(fromData.data()), 9);
    ASSERT_EQ(::chdir((dir_ / "work").c_str()), 0);
    HostFileReader files({(dir_ / "data").string()});
    TextScreen s;
    // The working directory is still empty here, so the name is found in the data directory.
    loadScreenImage(s, files, "antena1.cdr");
    EXPECT_EQ(s.cell(1, 1).character, 'D');

    auto fromWork = image(2, 2);
    fromWork[7] = 'W';
    std::ofstream(dir_ / "work" / "antena1.cdr", std::ios::binary)
        .write(reinterpret_cast<const char*>(fromWork.data()), 9);
    // Same reader and same name: the file that now exists in the working directory takes
    // precedence.
    loadScreenImage(s, files, "antena1.cdr");
    EXPECT_EQ(s.cell(1, 1).character, 'W');
    ASSERT_EQ(::chdir("/"), 0);
}

// A file whose data read fails part way: what arrived stays, the device error is raised.
struct FailingFile : OpenFile {
    int reads = 0;
    std::variant<std::size_t, PlatformFailure> read(std::span<std::uint8_t> buffer) override {
        // The first call delivers the seven header bytes, which promise 4000, and needs a buffer
        // of at least that size. The second sees reads at 2 and delivers one cell; later calls
        // fail.
        if (reads++ == 0) {
            auto header = image(4000, 0);
            std::copy(header.begin(), header.end(), buffer.begin());
            return header.size();
        }
        if (reads == 2) {
            buffer[0] = 'Q';
            buffer[1] = 0x4F;
            return std::size_t{2};
        }
        return PlatformFailure{FailureCode::other, DeviceCode::readFault};
    }
};
struct FailingReader : FileReader {
    std::variant<std::unique_ptr<OpenFile>, PlatformFailure> open(const StringValue&) override {
        // A new file object for each open starts its count of reads at zero.
        return std::make_unique<FailingFile>();
    }
};

TEST(ScreenImage, ReadFailureKeepsStoredCellsAndMapsDeviceError) {
    TextScreen s;
    FailingReader files;
    try {
        loadScreenImage(s, files, "antena1.cdr");
        FAIL() << "no error";
    } catch (const RunError& e) {
        EXPECT_EQ(e.number, errDiskMedia);
    }
    EXPECT_EQ(s.cell(1, 1), (ScreenCell{'Q', 0x4F}));
    // The second cell keeps the blank with attribute 7 of a new screen, since just two data bytes
    // arrived before the error.
    EXPECT_EQ(s.cell(1, 2), (ScreenCell{' ', 7}));
}

} // namespace
} // namespace antena
