// Command lines as Windows passes them: every argument must read back as it was, by the
// shell's splitting and by the C run time of the program that gets it.
#include "windows/job_process.h"
#include "windows/program_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

namespace antena {
namespace {

namespace fs = std::filesystem;

// The quoting rules by hand: quotes only where needed; backslashes doubled only before a
// quote (of the argument, or the closing one).
TEST(ProgramArguments, QuotedAsTheRunTimeReadsThem) {
    struct Case {
        std::wstring argument, quoted;
    } cases[] = {
        {L"abc", L"abc"},
        {L"-i", L"-i"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"a\tb", L"\"a\tb\""},
        {L"a\nb", L"\"a\nb\""},
        {L"a\vb", L"\"a\vb\""},
        {L"a\"b", L"\"a\\\"b\""},
        {L"\"", L"\"\\\"\""},
        {L"a\\b", L"a\\b"},
        {L"C:\\a b\\c", L"\"C:\\a b\\c\""},
        {L"a\\\\b c", L"\"a\\\\b c\""},
        {L"a b\\", L"\"a b\\\\\""},
        {L"a b\\\\", L"\"a b\\\\\\\\\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"\\\\server\\share\\", L"\\\\server\\share\\"},
        {L"ñ Ω", L"\"ñ Ω\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quotedArgument(c.argument), c.quoted) << c.argument;
}

std::vector<std::wstring> awkwardArguments() {
    return {L"-i",
            L"plain",
            L"",
            L"two words",
            L"tab\there",
            L"say \"hi\"",
            L"\"",
            L"C:\\Program Files\\",
            L"end\\\\",
            L"a\\\"b",
            L"\\\\server\\share",
            L"\\\"",
            L"x\\\\\\\"y z"};
}

// The shell's own splitting gives the arguments back, the program's name first.
TEST(ProgramArguments, TheShellSplitsThemBack) {
    const std::wstring program = L"C:\\Program Files\\antena\\nec2c.exe";
    const std::vector<std::wstring> arguments = awkwardArguments();
    const std::optional<std::wstring> line = programCommandLine(program, arguments);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->rfind(L"\"" + program + L"\" -i plain \"\" \"two words\"", 0), 0u);
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line->c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::wstring> back(split, split + count);
    LocalFree(split);
    ASSERT_EQ(back.size(), arguments.size() + 1);
    EXPECT_EQ(back[0], program);
    for (std::size_t i = 0; i < arguments.size(); ++i) EXPECT_EQ(back[i + 1], arguments[i]) << i;
    EXPECT_FALSE(programCommandLine(L"C:\\a\"b.exe", {}));
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += static_cast<char>(c);
    return out;
}

// A program's own C run time reads them back, run from a folder whose name and its own
// have blanks in them.
TEST(ProgramArguments, TheProgramsRunTimeReadsThemBack) {
    const fs::path folder =
        fs::temp_directory_path() / ("antena args test " + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    const fs::path program = folder / "stand in.exe";
    std::string from = ANTENA_STAND_IN;
    std::replace(from.begin(), from.end(), '/', '\\');
    fs::copy_file(from, program, fs::copy_options::overwrite_existing);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW((folder / "said").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    SetEnvironmentVariableA("STAND_IN_MODE", "args");
    const std::vector<std::wstring> arguments = awkwardArguments();
    {
        JobProcess process;
        ASSERT_EQ(
            process.start({program.wstring(), *programCommandLine(program.wstring(), arguments),
                           folder.wstring(), in, out, out}),
            0u);
        EXPECT_EQ(process.wait(30000, nullptr), JobProcess::Outcome::exited);
        EXPECT_EQ(process.exitCode(), 0u);
    }
    SetEnvironmentVariableA("STAND_IN_MODE", nullptr);
    CloseHandle(out);
    CloseHandle(in);
    std::ifstream said(folder / "said");
    // Appended piece by piece: GCC 12 warns wrongly about the inlined copies of a + b + c.
    std::string expected;
    auto line = [&](std::string_view before, const std::string& text) {
        expected.append(before).append("[").append(text).append("]\n");
    };
    line("", program.string());
    for (const std::wstring& a : arguments) line("", narrow(a));
    line("in ", folder.string());
    std::stringstream text;
    text << said.rdbuf();
    said.close();
    EXPECT_EQ(text.str(), expected);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace
} // namespace antena
