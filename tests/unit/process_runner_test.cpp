/*
 * Runs real child processes, mostly /bin/sh scripts, through PosixProcessRunner and checks what
 * run hands back: nothing once the program has started, whatever its exit status, or a
 * PlatformFailure that errorForFailure turns into an error number. Scripts leave their evidence in
 * files of a temporary directory made for the test, and the test reads them after run has
 * returned. The signal tests change dispositions and masks of the whole test process, so they save
 * the old ones and put them back at the end. The last test compares hostEnvironment with environ.
 */
#include "posix/process_runner.h"

#include "console/run_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace antena {
namespace {

namespace fs = std::filesystem;

struct ProcessRunnerTest : ::testing::Test {
    fs::path dir;
    PosixProcessRunner runner;

    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, and dir may
        // take the name only after the call.
        std::string pattern = (fs::temp_directory_path() / "antena-runner-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path file(const std::string& name, const std::string& content, fs::perms mode) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << content;
        fs::permissions(p, mode);
        return p;
    }
    std::optional<PlatformFailure> shell(const std::string& script) {
        return runner.run("/bin/sh", {"-c", script});
    }
    std::string contents(const std::string& name) {
        std::ifstream in(dir / name);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Folds the optional failure into one number, with 0 for a program that could be started.
    int errorOf(const fs::path& path) {
        auto failure = runner.run(path.string(), {});
        return failure ? errorForFailure(*failure) : 0;
    }
};

TEST_F(ProcessRunnerTest, ExitStatusIsNotAFailure) {
    EXPECT_EQ(shell("exit 3"), std::nullopt);
}

TEST_F(ProcessRunnerTest, WaitsForTheChildAndPassesArgumentsAndEnvironment) {
    ASSERT_EQ(setenv("ANTENA_RUNNER_PROBE", "probe value", 1), 0);
    auto out = (dir / "out").string();
    // After -c and the script, sh takes the next argument as $0 and the one after it as $1, so out
    // is $0. The sleep makes a runner that returns early find no file yet, and the blank in
    // "second arg" would show an argument being split.
    auto result = runner.run("/bin/sh", {"-c",
                                         "sleep 0.2; printf '%s|%s' \"$ANTENA_RUNNER_PROBE\" "
                                         "\"$1\" > \"$0\"",
                                         out, "second arg"});
    unsetenv("ANTENA_RUNNER_PROBE");
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(contents("out"), "probe value|second arg");
}

// Whether the host's posix_spawn reports a failed exec at all: under qemu-user it cannot (the
// emulator turns its vfork into a fork), and the child just ends with status 127.
bool spawnReportsExecFailures() {
    pid_t child = 0;
    char name[] = "/nonexistent/antena-probe";
    char* argv[] = {name, nullptr};
    char* envp[] = {nullptr};
    if (posix_spawn(&child, name, nullptr, nullptr, argv, envp) != 0) return true;
    int status = 0;
    // On this path a child exists, and waiting for it keeps a zombie from staying behind.
    waitpid(child, &status, 0);
    return false;
}

TEST_F(ProcessRunnerTest, FilesThatCannotRunAreNumberedThroughTheFailureMap) {
    if (!spawnReportsExecFailures()) GTEST_SKIP() << "this host's posix_spawn hides exec failures";
    fs::path text = file("text", "echo hi\n", fs::perms::owner_read | fs::perms::owner_write);
    // The mode grants execution, so the content alone can cause the refusal.
    fs::path junk = file("junk", std::string("\x7f\x01\x02\x03junk", 8), fs::perms::owner_all);
    EXPECT_EQ(errorOf(dir / "missing"), errFileNotFound);
    EXPECT_EQ(errorOf(dir / "missing-dir" / "sh"), errPathNotFound); // as for files
    EXPECT_EQ(errorOf(text / "sh"), errPathNotFound);                // a file used as a directory
    EXPECT_EQ(errorOf(text), errPermissionDenied);                   // no execute permission
    EXPECT_EQ(errorOf(dir), errPermissionDenied);                    // a directory
    EXPECT_EQ(errorOf(junk), errDeviceIo);                           // executable, but no program
}

// Counts deliveries of the signals the test installs it for.
volatile std::sig_atomic_t caught = 0;
void countSignal(int) {
    caught = caught + 1;
}

TEST_F(ProcessRunnerTest, ParentIgnoresInterruptAndQuitWhileTheChildRunsThenRestores) {
    struct sigaction counting {
    }, oldInt{}, oldQuit{};
    // The handler is a probe: if the runner left it installed during the run, the signals from the
    // child would raise caught.
    counting.sa_handler = countSignal;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &counting, &oldInt), 0);
    ASSERT_EQ(sigaction(SIGQUIT, &counting, &oldQuit), 0);
    caught = 0;

    auto out = (dir / "out").string();
    // $PPID is this test process, which is waiting in run. The sleep lets both signals arrive
    // while they are still ignored, before run restores the handlers.
    EXPECT_EQ(shell("kill -INT $PPID; kill -QUIT $PPID; sleep 0.1; echo done > " + out),
              std::nullopt);
    EXPECT_EQ(caught, 0);
    EXPECT_EQ(contents("out"), "done\n");

    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGINT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, countSignal);
    ASSERT_EQ(sigaction(SIGQUIT, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, countSignal);
    // raise returns after the handler has run, so caught can be read at once.
    raise(SIGINT);
    EXPECT_EQ(caught, 1);

    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
}

TEST_F(ProcessRunnerTest, ChildStartsWithDefaultDispositionsAndNoSignalBlocked) {
    // Each script survives its own signal only if it was ignored or blocked on arrival.
    struct sigaction ignore {
    }, oldTerm{};
    // Ignored signals and the blocked mask survive an exec, so the child would inherit both unless
    // the runner resets them. TERM is ignored and USR1 blocked here; INT and QUIT are the two the
    // runner itself ignores while a child runs.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGTERM, &ignore, &oldTerm), 0);
    sigset_t usr1, oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(sigprocmask(SIG_BLOCK, &usr1, &oldMask), 0);

    for (const char* name : {"INT", "QUIT", "TERM", "USR1"}) {
        auto out = (dir / name).string();
        // $$ is the shell itself. With the default action it dies before the echo and no file
        // appears; that death by signal still counts as no failure for run.
        EXPECT_EQ(shell(std::string("kill -") + name + " $$; echo survived > " + out),
                  std::nullopt);
        EXPECT_FALSE(fs::exists(out)) << "SIG" << name << " did not end the child";
    }

    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

TEST(HostEnvironment, ListsTheProcessEnvironmentInOrder) {
    ASSERT_EQ(setenv("ANTENA_ENV_PROBE", "a=b c", 1), 0);
    auto entries = hostEnvironment();
    std::vector<StringValue> expected;
    // The copy is made before unsetenv, because the probe must be in both lists.
    for (char** e = environ; *e; ++e) expected.emplace_back(*e);
    unsetenv("ANTENA_ENV_PROBE");
    EXPECT_EQ(entries, expected);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "ANTENA_ENV_PROBE=a=b c"), entries.end());
}

} // namespace
} // namespace antena
