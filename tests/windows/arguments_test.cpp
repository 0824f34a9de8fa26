// The wide command line to the bytes the program reads: UTF-8 as the terminal edition gets
// them, whatever the ANSI code page lacks, the program's own name left out.
#include "windows/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace antena {
namespace {

TEST(WindowsArguments, AsTypedInUtf8) {
    const struct {
        const char* what;
        std::wstring typed;
        std::string bytes; // UTF-8, by hand from the code points
    } cases[] = {
        {"plain", L"14.2", "14.2"},
        {"empty", L"", ""},
        {"n with tilde, in CP1252 too",
         L"\u00f1"
         L"14.2",
         "\xc3\xb1"
         "14.2"},
        {"omega, not in CP1252",
         L"\u03a9"
         L"7",
         "\xce\xa9"
         "7"},
        {"check mark, in no 8-bit page",
         L"\u2713"
         L"14.2",
         "\xe2\x9c\x93"
         "14.2"},
        {"outside the BMP",
         L"\U0001F4E1"
         L"144",
         "\xf0\x9f\x93\xa1"
         "144"},
        {"a lone surrogate", std::wstring(1, wchar_t(0xD800)) + L"7",
         "\xef\xbf\xbd"
         "7"},
        {"control bytes stay bytes", L"\x1b[2J\b14.2\a", "\x1b[2J\b14.2\a"},
        {"a comma", L"14,2", "14,2"},
    };
    for (const auto& c : cases) {
        const wchar_t* argv[] = {L"antena.exe", c.typed.c_str(), nullptr};
        const std::vector<std::string> got = utf8Arguments(2, argv);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0], c.bytes) << c.what;
    }
    const wchar_t* none[] = {L"antena.exe", nullptr};
    EXPECT_TRUE(utf8Arguments(1, none).empty());
    const wchar_t* several[] = {L"antena.exe", L"--csv", L"--",
                                L"\u03a9"
                                L"7",
                                nullptr};
    EXPECT_EQ(utf8Arguments(4, several), (std::vector<std::string>{"--csv", "--",
                                                                   "\xce\xa9"
                                                                   "7"}));
}

} // namespace
} // namespace antena
