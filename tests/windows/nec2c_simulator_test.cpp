// nec2c.exe's runs on Windows, through a stand-in that misbehaves on demand
// (fixtures/nec2c_stand_in.cpp) and the real nec2c.exe built beside antena.exe: what each
// run says, that it ends all it started, and that its folder goes on every way out.
#include "analysis/nec_deck.h"
#include "calc/entry_values.h"
#include "windows/control_watch.h"
#include "windows/error_codes.h"
#include "windows/job_process.h"
#include "windows/nec2c_simulator.h"
#include "windows/program_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>
#include <windows.h>

namespace antena {
namespace {

namespace fs = std::filesystem;

std::wstring windowsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return fs::path(path).wstring();
}

const std::wstring standIn = windowsPath(ANTENA_STAND_IN);
const std::wstring realNec2c = windowsPath(ANTENA_NEC2C_EXE);

// A fresh folder for one test, where the runs make theirs, with a log of the processes the
// stand-in starts; the stand-in's mode is set for the test's time.
class StandInRuns : public ::testing::Test {
  protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() /
                ("antena-simulator-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(base_ / "runs");
        log_ = base_ / "pids";
        SetEnvironmentVariableW(L"STAND_IN_LOG", log_.wstring().c_str());
        SetEnvironmentVariableW(L"STAND_IN_REAL", realNec2c.c_str());
    }
    void TearDown() override {
        for (const char* name : {"STAND_IN_LOG", "STAND_IN_REAL", "STAND_IN_MODE",
                                 "STAND_IN_STATUS", "STAND_IN_HANDLE"})
            SetEnvironmentVariableA(name, nullptr);
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(base_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(base_, ignored);
    }
    static void mode(const char* name) { SetEnvironmentVariableA("STAND_IN_MODE", name); }
    Nec2cExeSimulator simulator(std::optional<double> limit = std::nullopt,
                                std::wstring program = standIn) {
        return Nec2cExeSimulator(std::move(program), limit, watch_, runs());
    }
    std::wstring runs() const { return (base_ / "runs").wstring(); }
    // What is left where the runs make their folders.
    std::vector<std::string> left() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(base_ / "runs"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<DWORD> logged() const {
        std::ifstream in(log_);
        std::vector<DWORD> ids;
        for (DWORD id; in >> id;) ids.push_back(id);
        return ids;
    }
    static bool running(DWORD id) {
        HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, id);
        if (h == nullptr) return false;
        const bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
        CloseHandle(h);
        return runs;
    }
    // Until `count` processes are logged (they have started), for a few seconds at most.
    void untilLogged(std::size_t count) const {
        for (int i = 0; i < 1000 && logged().size() < count; ++i) Sleep(10);
    }

    fs::path base_, log_;
    ControlWatch watch_;
};

std::string failureOf(const Result<std::string>& run) {
    return run ? "(ran: " + run.value().substr(0, 80) + ")" : run.message();
}

// The 14.2 MHz design, small enough to run quickly under an emulator.
NecDeck smallDeck() {
    const EntryValues v = entryValues("14.2").value();
    return designDeck(v.frequencyMHz, v.results, {20, 11, 8});
}

TEST(ExitCodes, AsTheLineOfAFailedRunGivesThem) {
    struct Case {
        unsigned long code;
        const char* text;
        bool exception;
    } cases[] = {
        {0, "0", false},
        {3, "3", false},
        {255, "255", false},
        {256, "256", false},
        {0xFFFFFFFFUL, "255", false}, // exit(-1)
        {0xFFFFFF01UL, "1", false},   // exit(-255)
        {0xFFFFFF00UL, "4294967040", false},
        {0xC0000005UL, "0xC0000005", true},
        {0xC000013AUL, "0xC000013A", true},
        {0x40010004UL, "1073807364", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exitCodeText(c.code), c.text) << c.code;
        EXPECT_EQ(exceptionExit(c.code), c.exception) << c.code;
    }
}

TEST(ErrorText, TheSystemsWordsOnOneLine) {
    const std::string text = windowsErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.');
    EXPECT_NE(text.rfind("error ", 0), 0u) << text;
    EXPECT_EQ(windowsErrorText(0xDEADBEEFUL), "error 3735928559");
}

TEST_F(StandInRuns, TheDeckGoesInAndTheOutputComesBack) {
    mode("copy");
    const std::string deck = "CM antena\r\nGW 1 2 3\nEN\n";
    const Result<std::string> run = simulator().run(deck);
    ASSERT_TRUE(run) << failureOf(run);
    EXPECT_EQ(*run, deck);
    EXPECT_TRUE(left().empty());
    EXPECT_EQ(logged().size(), 1u);
}

// The real nec2c.exe through the adapter: the deck read back as the deck asked, files gone.
TEST_F(StandInRuns, TheRealSimulatorsOutputIsRead) {
    const NecDeck deck = smallDeck();
    for (const std::wstring& program : {realNec2c, standIn}) {
        mode("real");
        const Result<NecOutput> out = simulator(std::nullopt, program).simulate(deck);
        ASSERT_TRUE(out) << out.message();
        EXPECT_EQ(out->frequencies.size(), askedFrequencies(deck).size());
        EXPECT_TRUE(left().empty());
    }
}

// What the simulator leaves (read-only files, folders) and a child it leaves running with a
// file of the folder held open: ended, and the folder goes all the same.
TEST_F(StandInRuns, WhatARunLeavesGoesWithItsFolder) {
    for (const char* leaving : {"leave-files", "spawn-exit"}) {
        mode(leaving);
        const Result<NecOutput> out = simulator().simulate(smallDeck());
        EXPECT_TRUE(out) << leaving << ": " << out.message();
        EXPECT_TRUE(left().empty()) << leaving;
    }
    const std::vector<DWORD> ids = logged();
    ASSERT_EQ(ids.size(), 3u); // leave-files; spawn-exit and the child it left
    for (DWORD id : ids) EXPECT_FALSE(running(id)) << id;
}

// A run that does not end by itself is ended with all it started, even the children that
// tried to break away from the job: one that sleeps by the wall clock at ten times its limit
// of processor time.
TEST_F(StandInRuns, ATimeLimitEndsTheRunAndAllItStarted) {
    for (const char* hanging : {"hang", "spawn-hang"}) {
        mode(hanging);
        const auto started = std::chrono::steady_clock::now();
        const std::string failure = failureOf(simulator(0.5).run("EN\n"));
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_EQ(failure.rfind("nec2c did not finish within 5 s and was ended", 0), 0u) << failure;
        EXPECT_TRUE(failure.ends_with(" (--timeout SECONDS allows longer)")) << failure;
        EXPECT_GE(took, 4.9) << hanging;
        EXPECT_LT(took, 30) << "the run was never ended";
        EXPECT_TRUE(left().empty()) << hanging;
    }
    const std::vector<DWORD> ids = logged();
    EXPECT_EQ(ids.size(), 3u); // hang; spawn-hang and its child
    for (DWORD id : ids) EXPECT_FALSE(running(id)) << id;
}

// One that computes for ever is ended by the system at its limit of processor time, long
// before the wall clock would end it.
TEST_F(StandInRuns, AProcessorTimeLimitEndsARunThatComputes) {
    mode("spin");
    const auto started = std::chrono::steady_clock::now();
    const std::string failure = failureOf(simulator(0.5).run("EN\n"));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (failure.find("having run for 0 s of it") != std::string::npos)
        GTEST_SKIP() << "this system neither limits nor counts a job's processor time (Wine): "
                     << failure;
    EXPECT_EQ(failure, "nec2c did not finish within 0.5 s of processor time and was ended "
                       "(--timeout SECONDS allows longer)");
    EXPECT_LT(took, 4.5) << "ended by the wall clock, not the processor time";
    EXPECT_TRUE(left().empty());
}

// Each failure in its own words, quoting the simulator as it wrote (whoever shows the line
// escapes it); the folder goes every time.
TEST_F(StandInRuns, FailuresSaySo) {
    struct Case {
        const char* mode;
        const char* status;
        std::string failure;
    } cases[] = {
        {"fail", "-1", "nec2c failed (exit status 255): ERROR IN DECK \x1b]0;owned\x07\x1b[2J"},
        {"fail", "3", "nec2c failed (exit status 3): ERROR IN DECK \x1b]0;owned\x07\x1b[2J"},
        {"errors-only", "", "nec2c failed (exit status 3): nec2c: cannot go on"},
        {"exception", "", "nec2c was ended by exception 0xC0000005"},
        {"huge", "", "cannot read the simulator's output: it is larger than 32 MiB"},
        {"output-folder", "", "cannot read the simulator's output: it is a directory, not a file"},
        {"no-output", "",
         "cannot read the simulator's output: " + windowsErrorText(ERROR_FILE_NOT_FOUND)},
        {"fail-huge", "", "nec2c failed (exit status 3): nec2c: giving up"},
    };
    for (const Case& c : cases) {
        mode(c.mode);
        SetEnvironmentVariableA("STAND_IN_STATUS", c.status);
        EXPECT_EQ(failureOf(simulator().run("EN\n")), c.failure) << c.mode << " " << c.status;
        EXPECT_TRUE(left().empty()) << c.mode;
    }
    // Output that is no NEC-2 output at all, status 0: the reader's refusal.
    mode("garbage");
    const Result<NecOutput> garbage = simulator().simulate(smallDeck());
    EXPECT_FALSE(garbage);
    EXPECT_TRUE(left().empty());
}

// No nec2c.exe where it must be: the line that says so, as a missing simulator (the whole
// run ends), and nothing made.
TEST_F(StandInRuns, AMissingSimulatorSaysWhereItBelongs) {
    const std::wstring missing = (base_ / "nec2c.exe").wstring();
    for (const std::wstring& program : {missing, base_.wstring(), std::wstring()}) {
        const Result<NecOutput> out = simulator(std::nullopt, program).simulate(smallDeck());
        ASSERT_FALSE(out);
        EXPECT_EQ(out.message(), nec2cMissingLine);
        EXPECT_TRUE(out.failure().simulatorMissing);
        EXPECT_TRUE(left().empty());
    }
    // The program beside the running executable, whatever the current folder or PATH hold.
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(nec2cBesideExecutable(),
              (fs::path(std::wstring(self, n)).parent_path() / "nec2c.exe").wstring());
}

// Several runs at once, from several threads, keep to their own folders.
TEST_F(StandInRuns, RunsAtOnceKeepToTheirOwnFiles) {
    mode("copy");
    Nec2cExeSimulator shared = simulator();
    std::vector<std::string> results(6);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < results.size(); ++k)
        threads.emplace_back([&, k] {
            const auto run = shared.run("CM " + std::to_string(k) + "\nEN\n");
            results[k] = run ? *run : failureOf(run);
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < results.size(); ++k)
        EXPECT_EQ(results[k], "CM " + std::to_string(k) + "\nEN\n");
    EXPECT_TRUE(left().empty());
}

// Ctrl-C, Ctrl-Break or a closed window during runs: the handler goes on only once every
// run has ended its processes and removed its folder; no run starts after it.
TEST_F(StandInRuns, AConsoleEventEndsEveryRunBeforeTheHandlerGoesOn) {
    mode("spawn-hang");
    Nec2cExeSimulator hanging = simulator(60);
    std::vector<std::string> results(2);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < results.size(); ++k)
        threads.emplace_back([&, k] { results[k] = failureOf(hanging.run("EN\n")); });
    untilLogged(4);
    ASSERT_EQ(logged().size(), 4u);
    watch_.onEvent(20000);
    // Nothing of the runs is left the moment the handler goes on.
    EXPECT_TRUE(left().empty());
    for (DWORD id : logged()) EXPECT_FALSE(running(id)) << id;
    for (std::thread& t : threads) t.join();
    for (const std::string& result : results) EXPECT_EQ(result, "interrupted");
    mode("copy");
    EXPECT_EQ(failureOf(simulator().run("EN\n")), "interrupted");
    EXPECT_EQ(logged().size(), 4u);
    EXPECT_TRUE(left().empty());
}

// Ending the job ends the program and all it started, and returns only once they are gone,
// the job still open; a program that has exited keeps its exit code.
TEST_F(StandInRuns, EndingTheJobWaitsUntilEveryProcessIsGone) {
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileW(L"NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    SetHandleInformation(in, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    mode("spawn-hang");
    JobProcess process;
    ASSERT_EQ(
        process.start({standIn, *programCommandLine(standIn, {}), base_.wstring(), in, out, out}),
        0u);
    untilLogged(2);
    ASSERT_EQ(logged().size(), 2u);
    EXPECT_EQ(process.wait(200, nullptr), JobProcess::Outcome::timeLimit);
    for (DWORD id : logged()) EXPECT_TRUE(running(id)) << id;
    process.endAll();
    for (DWORD id : logged()) EXPECT_FALSE(running(id)) << id;
    mode("fail");
    SetEnvironmentVariableA("STAND_IN_STATUS", "7");
    JobProcess exits;
    ASSERT_EQ(
        exits.start({standIn, *programCommandLine(standIn, {}), base_.wstring(), in, out, out}),
        0u);
    EXPECT_EQ(exits.wait(30000, nullptr), JobProcess::Outcome::exited);
    exits.endAll();
    EXPECT_EQ(exits.exitCode(), 7u);
    // A program that is not there: its error, and nothing to end.
    JobProcess missing;
    EXPECT_EQ(
        missing.start({(base_ / "none.exe").wstring(), L"none", base_.wstring(), in, out, out}),
        static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    CloseHandle(in);
    CloseHandle(out);
}

// The job's processes inherit their three handles and no other, even an inheritable one.
TEST_F(StandInRuns, OnlyTheStandardHandlesAreInherited) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE other = CreateFileW((base_ / "other").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, 0, nullptr);
    HANDLE out = CreateFileW((base_ / "out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    mode("handle");
    for (HANDLE probe : {other, out}) {
        SetEnvironmentVariableA("STAND_IN_HANDLE",
                                std::to_string(reinterpret_cast<std::uintptr_t>(probe)).c_str());
        JobProcess process;
        ASSERT_EQ(process.start(
                      {standIn, *programCommandLine(standIn, {}), base_.wstring(), in, out, out}),
                  0u);
        EXPECT_EQ(process.wait(20000, nullptr), JobProcess::Outcome::exited);
    }
    CloseHandle(other);
    CloseHandle(out);
    CloseHandle(in);
    std::ifstream said(base_ / "out", std::ios::binary);
    std::stringstream text;
    text << said.rdbuf();
    // The second probe wrote its X through the handle it was given.
    EXPECT_EQ(text.str(), "not inherited\r\nXinherited\r\n");
    EXPECT_EQ(fs::file_size(base_ / "other"), 0u);
}

} // namespace
} // namespace antena
