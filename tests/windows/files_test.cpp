/*
 * Runs the file reader, the environment list, the interpreter's command line and the process
 * runner against the real system. File and process tests share a fixture that makes a new
 * directory the current one, so relative names resolve inside it and nothing is left behind. The
 * process tests chain the parts as a caller would: windowsEnvironment feeds interpreterPath, and
 * the path found goes to the runner.
 */
#include "windows/files.h"
#include "windows/process_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <windows.h>

namespace antena {
namespace {

namespace fs = std::filesystem;

// A fresh directory, made the current one for the test's time.
class InTemporaryDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test processes that run side by side out of each
        // other's directories.
        dir_ = fs::temp_directory_path() /
               ("antena-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_ / "data");
        // The old directory has to be noted before the change, as TearDown returns to it.
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Windows does not remove a directory that is some process's current one, so the test
        // steps out first.
        fs::current_path(previous_);
        fs::remove_all(dir_);
    }
    static void writeFile(const fs::path& path, const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before a reader opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readAll(FileReader& files, const StringValue& name) {
        auto opened = files.open(name);
        EXPECT_TRUE(std::holds_alternative<std::unique_ptr<OpenFile>>(opened)) << name;
        // EXPECT does not stop the function, so this return keeps std::get from throwing on a
        // failed open.
        if (!std::holds_alternative<std::unique_ptr<OpenFile>>(opened)) return {};
        auto& file = std::get<std::unique_ptr<OpenFile>>(opened);
        std::string out;
        // A tiny buffer forces several reads: the nine bytes of "from data" need at least three,
        // and a read of 0 bytes then ends the loop.
        std::uint8_t buffer[3];
        for (;;) {
            auto n = file->read(buffer);
            EXPECT_TRUE(std::holds_alternative<std::size_t>(n));
            if (!std::holds_alternative<std::size_t>(n) || std::get<std::size_t>(n) == 0) break;
            out.append(reinterpret_cast<char*>(buffer), std::get<std::size_t>(n));
        }
        return out;
    }
    static int errorOpening(FileReader& files, const StringValue& name) {
        auto opened = files.open(name);
        // 0 stands for a successful open, so a test that expects an error number fails if the file
        // opens after all.
        if (!std::holds_alternative<PlatformFailure>(opened)) return 0;
        return errorForFailure(std::get<PlatformFailure>(opened));
    }
    fs::path dir_, previous_;
};

using WindowsFiles = InTemporaryDirectory;

TEST_F(WindowsFiles, CurrentDirectoryFirstThenBesideTheProgram) {
    WindowsFileReader files({(dir_ / "data").wstring()});
    writeFile(dir_ / "data" / "antena1.cdr", "from data");
    EXPECT_EQ(readAll(files, "antena1.cdr"), "from data");
    // The name now exists in both places and the current directory must win, even though the same
    // reader has just found the other file.
    writeFile(dir_ / "antena1.cdr", "from here");
    EXPECT_EQ(readAll(files, "antena1.cdr"), "from here");
    // A name with a directory is looked up there only.
    EXPECT_EQ(errorOpening(files, ".\\data\\other.cdr"), 53);
    writeFile(dir_ / "data" / "only-there.cdr", "x");
    EXPECT_EQ(errorOpening(files, ".\\only-there.cdr"), 53);
}

TEST_F(WindowsFiles, FailuresAreNumberedByKind) {
    WindowsFileReader files;
    EXPECT_EQ(errorOpening(files, "antena1.cdr"), 53);
    EXPECT_EQ(errorOpening(files, "no-such-dir\\antena1.cdr"), 76);
    EXPECT_EQ(errorOpening(files, ""), 53);
    fs::create_directories(dir_ / "a-directory");
    // The directory exists, so the failure is a refused access (75) and not a missing file (53).
    EXPECT_EQ(errorOpening(files, "a-directory"), 75);
}

TEST_F(WindowsFiles, NamesAreCodePage437) {
    WindowsFileReader files;
    writeFile(dir_ / L"se\u00F1al.cdr", "n with tilde");
    // The literal is split because a hex escape takes in all hex digits after it, and the "a" of
    // "al" is one. Byte A4 is the n with tilde in code page 437.
    EXPECT_EQ(readAll(files, "se\xA4"
                             "al.cdr"),
              "n with tilde");
}

TEST(WindowsEnvironment, EntriesInOrderWithTheirNamesInCapitals) {
    // The variable belongs to the whole process, so the test deletes it at the end. Only the name
    // is put in capitals; the value keeps its case and comes back as UTF-8, where the n with tilde
    // is C3 B1.
    ASSERT_TRUE(SetEnvironmentVariableW(L"AntenaProbe", L"C:\\Se\u00F1al\\cmd.exe"));
    auto entries = windowsEnvironment();
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        "ANTENAPROBE=C:\\Se\xC3\xB1"
                        "al\\cmd.exe"),
              entries.end());
    auto path = interpreterPath(entries);
    ASSERT_TRUE(path.has_value()); // Wine names it ComSpec
    EXPECT_NE(path->find("cmd.exe"), std::string::npos);
    SetEnvironmentVariableW(L"AntenaProbe", nullptr);
}

// The path is put in quotes and "-c" becomes "/C"; with no arguments the quoted path stands alone.
TEST(InterpreterCommandLine, TheDosCommandTail) {
    EXPECT_EQ(interpreterCommandLine(L"C:\\windows\\system32\\cmd.exe", {"-c", "datos.com"}),
              L"\"C:\\windows\\system32\\cmd.exe\" /C datos.com");
    EXPECT_EQ(interpreterCommandLine(L"C:\\cmd.exe", {}), L"\"C:\\cmd.exe\"");
}

using WindowsProcesses = InTemporaryDirectory;

TEST_F(WindowsProcesses, TheInterpreterRunsTheCommandAndIsWaitedFor) {
    auto path = interpreterPath(windowsEnvironment());
    ASSERT_TRUE(path.has_value());
    WindowsProcessRunner runner;
    // An empty result means the launch worked. The file is read straight afterwards, so its line
    // is there only if run waited for the command to finish.
    EXPECT_EQ(runner.run(*path, {"-c", "echo ran>ran.txt"}), std::nullopt);
    std::ifstream in(dir_ / "ran.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ran");
    // Its exit status is not a failure of the launch.
    EXPECT_EQ(runner.run(*path, {"-c", "exit 3"}), std::nullopt);
}

TEST_F(WindowsProcesses, AnInterpreterThatCannotRunGivesTheMappedError) {
    WindowsProcessRunner runner;
    auto missing = runner.run((dir_ / "cmd.exe").string(), {"-c", "datos.com"});
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(errorForFailure(*missing), 53);
    auto noDirectory = runner.run((dir_ / "nowhere" / "cmd.exe").string(), {"-c", "datos.com"});
    ASSERT_TRUE(noDirectory.has_value());
    EXPECT_EQ(errorForFailure(*noDirectory), 76);
}

} // namespace
} // namespace antena
