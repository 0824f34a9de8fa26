// The command-line front on a host that is nothing but the capabilities it hands in. This
// program links the host-free layers and no host's adapters: a piece of app/ that a host had
// to define at link time would leave it unlinkable.
#include "app/command_front.h"
#include "tests/support/fake_command_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace antena {
namespace {

using test::FakeCommandHost;

struct Outcome {
    int status;
    std::string out, err;
};

Outcome run(FakeCommandHost& host, const std::vector<std::string_view>& arguments) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = runCommandLine(arguments, host);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, std::move(out), testing::internal::GetCapturedStderr()};
}

std::vector<std::uint8_t> drawing() {
    std::ifstream in(ANTENA_SOURCE_DIR "/assets/antena1.cdr", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of the host's standard input are the entries "-" stands for: the same rows, in
// the same order, as the same entries given as arguments, however the reads bring them.
TEST(CommandFront, EntriesFromTheHostsStandardInputAreThoseOfTheArguments) {
    const struct {
        std::vector<std::string_view> withDash, withArguments;
        std::vector<std::string> chunks;
    } cases[] = {
        {{"--csv", "-"}, {"--csv", "14.2", "7,1", "144"}, {"14.2\n7,1\r\n144\n"}},
        {{"--csv", "3.5", "-", "21"}, {"--csv", "3.5", "14.2", "7,1", "21"}, {"14", ".2\n7,", "1"}},
        {{"-"}, {"14.2", "7,1"}, {"14.2\r\n", "7,1\r\n"}},
        {{"--build-sheet", "-"}, {"--build-sheet", "14.2"}, {"14.2\n"}},
    };
    for (const auto& c : cases) {
        FakeCommandHost fromInput;
        fromInput.inputChunks = c.chunks;
        fromInput.dataFileContents["antena1.cdr"] = drawing();
        FakeCommandHost fromArguments;
        fromArguments.dataFileContents["antena1.cdr"] = drawing();
        const Outcome read = run(fromInput, c.withDash);
        const Outcome given = run(fromArguments, c.withArguments);
        EXPECT_EQ(read.status, 0) << c.withDash.back() << read.err;
        EXPECT_EQ(given.status, 0) << c.withArguments.back() << given.err;
        EXPECT_FALSE(read.out.empty());
        EXPECT_EQ(read.out, given.out) << c.withArguments.back();
        EXPECT_EQ(read.err, "");
    }
}

// A read of the host's standard input that fails ends the entries with one message after
// the rows before it, and the run fails; modes that take no entries never ask for the input.
TEST(CommandFront, AFailedReadOfTheHostsInputIsSaidOnce) {
    FakeCommandHost host;
    host.inputChunks = {"14.2\n", "7"};
    host.inputError = EIO;
    const Outcome o = run(host, {"--csv", "-"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, std::string("antena: standard input: ") + std::strerror(EIO) + "\n");
    EXPECT_EQ(o.out.substr(0, o.out.find('\n')).rfind("entry,frequency_mhz,", 0), 0u) << o.out;
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2); // the header and one row

    for (std::vector<std::string_view> arguments :
         {std::vector<std::string_view>{"--version"}, {"--help"}, {}}) {
        FakeCommandHost quiet;
        run(quiet, arguments);
        EXPECT_EQ(quiet.inputsMade, 0) << (arguments.empty() ? "" : arguments[0]);
    }
}

// What the program takes from its surroundings comes from the environment the host hands in,
// never from the process's own: here the process says the opposite of every entry.
TEST(CommandFront, SettingsComeFromTheHostsEnvironment) {
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"ANTENA_MUTE", "NO_COLOR", "COLORTERM", "87", "CGASNOWCHK"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    ::setenv("ANTENA_MUTE", "1", 1);
    ::setenv("NO_COLOR", "1", 1);
    ::setenv("COLORTERM", "truecolor", 1);
    ::setenv("87", "T", 1);
    ::setenv("CGASNOWCHK", "Y", 1);

    const struct {
        std::vector<StringValue> environment;
        std::vector<std::string_view> arguments;
        bool mute, noColor, truecolor;
        std::optional<bool> coprocessor, retrace;
    } cases[] = {
        {{}, {}, false, false, false, std::nullopt, std::nullopt},
        {{"ANTENA_MUTE=1", "NO_COLOR=x", "COLORTERM=24bit"}, {}, true, true, true, {}, {}},
        {{"ANTENA_MUTE=0", "NO_COLOR=", "COLORTERM=yes"}, {}, false, false, false, {}, {}},
        {{"ANTENA_MUTE="}, {"--mute", "--no-color"}, true, true, false, {}, {}},
        // The first entry of a name counts, as the C library's getenv has it; a longer name
        // that begins with it is another variable.
        {{"ANTENA_MUTE=0", "ANTENA_MUTE=1", "NO_COLORS=1", "XCOLORTERM=truecolor"},
         {},
         false,
         false,
         false,
         {},
         {}},
        {{"87=Y", "CGASNOWCHK=F"}, {}, false, false, false, true, false},
        {{"87=F", "COMSPEC=/bin/true"}, {}, false, false, false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeCommandHost host;
        host.environmentEntries = c.environment;
        const std::string label = c.environment.empty() ? "(empty)" : c.environment.front();
        EXPECT_EQ(run(host, c.arguments).status, 0) << label;
        ASSERT_TRUE(host.interactive.has_value()) << label;
        const Settings& s = *host.interactive;
        EXPECT_EQ(s.mute, c.mute) << label;
        EXPECT_EQ(s.noColor, c.noColor) << label;
        EXPECT_EQ(s.truecolor, c.truecolor) << label;
        EXPECT_EQ(s.startup.useCoprocessor, c.coprocessor) << label;
        EXPECT_EQ(s.startup.waitForRetrace, c.retrace) << label;
        EXPECT_EQ(s.environment, c.environment) << label; // handed on whole, for COMSPEC
        EXPECT_EQ(s.defaultInterpreter, "/bin/sh");
    }

    for (const Saved& v : saved) {
        if (v.value)
            ::setenv(v.name, v.value->c_str(), 1);
        else
            ::unsetenv(v.name);
    }
}

} // namespace
} // namespace antena
