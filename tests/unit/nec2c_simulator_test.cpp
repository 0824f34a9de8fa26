#include "analysis/analyze.h"
#include "calc/entry_values.h"
#include "posix/nec2c_simulator.h"
#include "posix/private_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <thread>
#include <unistd.h>

namespace antena {
namespace {

// A fresh TMPDIR for one test, so what the simulator leaves behind can be seen.
class TemporaryBase {
  public:
    TemporaryBase() {
        std::string pattern = "/tmp/antena-nec-test.XXXXXX";
        path_ = ::mkdtemp(pattern.data());
        const char* old = std::getenv("TMPDIR");
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        ::setenv("TMPDIR", path_.c_str(), 1);
    }
    ~TemporaryBase() {
        if (hadOld_)
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        if (DIR* d = ::opendir(path_.c_str())) {
            while (dirent* e = ::readdir(d)) {
                std::string name = e->d_name;
                if (name != "." && name != "..") out.push_back(name);
            }
            ::closedir(d);
        }
        return out;
    }
    // An executable shell script beside the temporary directory.
    std::string script(const std::string& name, const std::string& body) const {
        std::string file = path_ + "/" + name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        ::chmod(file.c_str(), 0755);
        return file;
    }

  private:
    std::string path_, old_;
    bool hadOld_ = false;
};

std::string failureOf(const Result<std::string>& run) {
    return run ? std::string() : run.message();
}

bool nec2cInstalled() {
    return std::system("command -v nec2c >/dev/null 2>&1") == 0;
}

TEST(Nec2cSimulator, MissingProgramSaysHowToInstallIt) {
    TemporaryBase base;
    Nec2cSimulator missing("antena-test-no-such-simulator");
    EXPECT_EQ(failureOf(missing.run("EN\n")), nec2cInstallHint);
    const Result<NecOutput> typed = missing.simulate(NecDeck{});
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.message(), nec2cInstallHint);
    EXPECT_TRUE(typed.failure().simulatorMissing);
    EXPECT_TRUE(base.entries().empty());
}

TEST(Nec2cSimulator, PrivateFilesAreGoneAfterEveryRun) {
    TemporaryBase base;
    const std::string keep = base.path() + "/seen";
    ::mkdir(keep.c_str(), 0700);
    // Stands in for nec2c: records what it was given, then copies the deck as its output.
    const std::string good =
        base.script("good", "ls -ld \"$(dirname \"$2\")\" > '" + keep + "/mode'; echo \"$@\" > '" +
                                keep + "/args'; cp \"$2\" \"$4\"");
    const std::string failing =
        base.script("failing", "echo 'SOMETHING WRONG' > \"$4\"; echo noise >&2; exit 3");
    const std::string silent = base.script("silent", "echo 'on stderr' >&2; exit 4");

    auto run = Nec2cSimulator(good).run("GW 1 2 3\nEN\n");
    ASSERT_TRUE(run) << failureOf(run);
    EXPECT_EQ(*run, "GW 1 2 3\nEN\n");
    std::string mode, args;
    std::getline(std::ifstream(keep + "/mode"), mode);
    std::getline(std::ifstream(keep + "/args"), args);
    EXPECT_EQ(mode.substr(0, 10), "drwx------") << mode;
    EXPECT_EQ(args.substr(0, 3), "-i ") << args;
    EXPECT_NE(args.find(" -o "), std::string::npos) << args;

    EXPECT_EQ(failureOf(Nec2cSimulator(failing).run("EN\n")),
              failing + " failed (exit status 3): SOMETHING WRONG");
    EXPECT_EQ(failureOf(Nec2cSimulator(silent).run("EN\n")),
              silent + " failed (exit status 4): on stderr");

    std::vector<std::string> left = base.entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"failing", "good", "seen", "silent"}));
}

TEST(Nec2cSimulator, AnEndingSignalRemovesTheFilesThenTakesEffect) {
    TemporaryBase base;
    // The stand-in asks for this process to end while it is still running (its parent is the
    // run's supervisor: the program's number comes in the environment).
    const std::string killer =
        base.script("killer", "kill -TERM $ANTENA_TEST_PROGRAM; sleep 1; cp \"$2\" \"$4\"");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("ANTENA_TEST_PROGRAM", std::to_string(::getpid()).c_str(), 1);
        (void)Nec2cSimulator(killer).run("EN\n");
        std::_Exit(0); // only reached when the signal was lost
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(base.entries(), std::vector<std::string>{"killer"});
}

bool processAlive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Killed with its group: a loaded machine may take a moment to carry a grandchild off.
bool processGone(pid_t pid) {
    for (int i = 0; i < 500 && processAlive(pid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return !processAlive(pid);
}

// A run that does not end by itself is ended when it has used its processor time, even when
// it and what it started ignore SIGTERM; whatever it left in its directory goes with the
// directory.
TEST(Nec2cSimulator, ATimeLimitEndsTheRunAndAllItStartedAndTheFilesGo) {
    TemporaryBase base;
    const std::string pids = base.path() + "/pids";
    const std::string stubborn = base.script(
        "stubborn", "trap '' TERM; echo x > \"$(dirname \"$4\")/extra\"; mkdir -p sub/deeper; "
                    "echo y > sub/deeper/z; sleep 30 & echo $! >> '" +
                        pids + "'; echo $$ >> '" + pids + "'; while :; do :; done");
    const auto started = std::chrono::steady_clock::now();
    // Long enough for the script to have started all it starts, on a loaded machine too.
    const std::string failure = failureOf(Nec2cSimulator(stubborn, 1.5, 60).run("EN\n"));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(failure, stubborn + " did not finish within 1.5 s of processor time and was ended "
                                  "(--timeout SECONDS allows longer)");
    EXPECT_GE(took, 1.5); // it cannot have used 1.5 s of processor time any sooner
    EXPECT_LT(took, 50) << "the run was never ended";
    std::ifstream in(pids);
    int count = 0;
    for (pid_t pid; in >> pid; ++count) EXPECT_TRUE(processGone(pid)) << pid;
    EXPECT_EQ(count, 2);
    std::vector<std::string> left = base.entries();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"pids", "stubborn"}));
}

// The limit is of processor time, not of the wall clock: a run that takes long because the
// machine is busy (here: one that waits, using next to none) is not ended at it. One that
// sleeps on is ended by the much larger bound of the wall clock.
TEST(Nec2cSimulator, TheLimitCountsProcessorTimeAndTheWallClockBoundsASleeper) {
    TemporaryBase base;
    const std::string slow = base.script("slow", "sleep 2; cp \"$2\" \"$4\"");
    const auto run = Nec2cSimulator(slow, 0.5, 30).run("CM slow\nEN\n");
    EXPECT_TRUE(run) << failureOf(run);
    EXPECT_EQ(run ? *run : "", "CM slow\nEN\n");

    const std::string sleeper = base.script("sleeper", "trap '' TERM; exec sleep 60");
    const auto started = std::chrono::steady_clock::now();
    const std::string failure = failureOf(Nec2cSimulator(sleeper, 10, 2).run("EN\n"));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string said = sleeper + " did not finish within 2 s and was ended, having run for ";
    EXPECT_EQ(failure.substr(0, said.size()), said) << failure;
    EXPECT_NE(failure.find(" s of it (--timeout SECONDS allows longer)"), std::string::npos)
        << failure;
    EXPECT_GE(took, 2);
    EXPECT_LT(took, 30);
    EXPECT_EQ(base.entries().size(), 2u) << "a private directory was left";
}

// Whether a process here can be a child subreaper (user-mode emulators refuse it): without
// one, what leaves the run's group cannot be found again once its parent has gone.
bool childSubreaperWorks() {
#ifdef PR_SET_CHILD_SUBREAPER
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
#else
    return false;
#endif
}

std::vector<pid_t> pidsIn(const std::string& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

// Until `file` holds `count` numbers (the script has started all it starts), at most 10 s.
void waitForPids(const std::string& file, std::size_t count) {
    for (int i = 0; i < 1000 && pidsIn(file).size() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// What a run starts is ended with it even when it has left the run's process group (setsid),
// ignores SIGTERM, or was left by a process that exited at once (a daemon's double fork):
// after a run that succeeds, and at a time limit.
TEST(Nec2cSimulator, EveryDescendantEndsWithItsRunAlsoOneThatLeftTheGroup) {
    if (std::system("command -v setsid >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setsid";
    if (!childSubreaperWorks()) GTEST_SKIP() << "no child subreaper here";
    TemporaryBase base;
    const std::string pids = base.path() + "/pids";
    // A grandchild in a session of its own that ignores SIGTERM; a great-grandchild whose
    // parent exits at once.
    const std::string leave =
        "setsid sh -c \"trap '' TERM; echo \\$\\$ >> '" + pids +
        "'; exec sleep 60\" & "
        "setsid sh -c \"trap '' TERM; (trap '' TERM; sleep 60 & echo \\$! >> '" +
        pids + "'; wait) & exit 0\" & ";
    const std::string waitForTwo =
        "while [ $(wc -l < '" + pids + "' 2>/dev/null || echo 0) -lt 2 ]; do sleep 0.01; done; ";
    const struct {
        const char* name;
        std::string body;
        double limit;
        bool succeeds;
    } cases[] = {
        {"a run that succeeds", leave + waitForTwo + "cp \"$2\" \"$4\"", 20, true},
        {"a run at its time limit", leave + waitForTwo + "trap '' TERM; while :; do :; done", 1.5,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(pids.c_str());
        const std::string script = base.script("leaves", c.body);
        auto run = Nec2cSimulator(script, c.limit).run("EN\n");
        EXPECT_EQ(static_cast<bool>(run), c.succeeds) << failureOf(run);
        const std::vector<pid_t> started = pidsIn(pids);
        EXPECT_EQ(started.size(), 2u);
        for (pid_t pid : started) {
            EXPECT_TRUE(processGone(pid)) << pid;
            if (processAlive(pid)) ::kill(pid, SIGKILL);
        }
        std::vector<std::string> left = base.entries();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"leaves", "pids"}));
    }
}

// The program's own children are none of the run's business: not reaped, not ended.
TEST(Nec2cSimulator, ChildrenOfTheProgramAreLeftAlone) {
    TemporaryBase base;
    const std::string copy = base.script("copy", "cp \"$2\" \"$4\"");
    const pid_t mine = ::fork();
    ASSERT_GE(mine, 0);
    if (mine == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    auto run = Nec2cSimulator(copy).run("EN\n");
    EXPECT_TRUE(run) << failureOf(run);
    EXPECT_TRUE(processAlive(mine));
    int status = 0;
    EXPECT_EQ(::waitpid(mine, &status, WNOHANG), 0); // still running, and still this process's
    ::kill(mine, SIGKILL);
    EXPECT_EQ(::waitpid(mine, &status, 0), mine);
}

// The program killed outright (SIGKILL) in the middle of a run: the simulator and all it
// started end all the same (within the grace), and the directory it leaves is taken by a
// later run once nobody holds it.
TEST(Nec2cSimulator, AKilledProgramTakesItsRunWithItAndTheNextRunItsDirectory) {
    if (std::system("command -v setsid >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setsid";
    TemporaryBase base;
    const std::string pids = base.path() + "/pids";
    const std::string hang =
        base.script("hang", "trap '' TERM; echo $$ >> '" + pids +
                                "'; setsid sh -c \"trap '' TERM; echo \\$\\$ >> '" + pids +
                                "'; exec sleep 60\" & while :; do sleep 1; done");
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        (void)Nec2cSimulator(hang, 60).run("EN\n");
        std::_Exit(0);
    }
    waitForPids(pids, 2);
    ASSERT_EQ(pidsIn(pids).size(), 2u);
    ::kill(program, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    const auto killed = std::chrono::steady_clock::now();
    // The simulator itself; what it left in a session of its own where a supervisor can
    // take it as its child.
    const std::vector<pid_t> started = pidsIn(pids);
    const bool subreaper = childSubreaperWorks();
    for (std::size_t k = 0; k < started.size(); ++k) {
        if (k == 0 || subreaper) {
            EXPECT_TRUE(processGone(started[k])) << started[k];
        }
        if (processAlive(started[k])) ::kill(started[k], SIGKILL);
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    EXPECT_LT(took, endingGraceMilliseconds / 1000.0 + 3);
    // Its directory is still there, and goes with a later run once the supervisor, which
    // holds it until all have ended, is gone.
    std::vector<std::string> left = base.entries();
    EXPECT_EQ(left.size(), 3u); // hang, pids, and the directory
    for (int i = 0; i < 500 && left.size() > 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        removeAbandonedDirectories("antena-nec2c");
        left = base.entries();
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"hang", "pids"}));
}

// A TMPDIR that cannot hold a directory (missing, or a file) is passed over for /tmp.
TEST(Nec2cSimulator, TmpdirThatPointsNowhereFallsBackToTmp) {
    TemporaryBase base;
    const std::string copy = base.script("copy", "cp \"$2\" \"$4\"");
    const std::string file = base.path() + "/a-file";
    std::ofstream(file) << "x";
    for (const std::string& tmpdir : {base.path() + "/missing", file}) {
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        auto run = Nec2cSimulator(copy).run("EN\n");
        EXPECT_TRUE(run) << tmpdir << ": " << failureOf(run);
    }
}

// Runs from several threads at once each have their own files.
TEST(Nec2cSimulator, RunsAtOnceKeepToTheirOwnFiles) {
    TemporaryBase base;
    const std::string copy = base.script("copy", "sleep 0.1; cp \"$2\" \"$4\"");
    Nec2cSimulator simulator(copy);
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < results.size(); ++k)
        threads.emplace_back([&, k] {
            auto run = simulator.run("CM " + std::to_string(k) + "\nEN\n");
            results[k] = run ? *run : failureOf(run);
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < results.size(); ++k)
        EXPECT_EQ(results[k], "CM " + std::to_string(k) + "\nEN\n");
    EXPECT_EQ(base.entries(), std::vector<std::string>{"copy"});
}

// An ending signal during several runs: every child ended, every directory gone, then the
// signal's own effect. One ignored at start stays ignored, and the run carries on.
TEST(Nec2cSimulator, EndingSignalsDuringSeveralRunsAndIgnoredOnes) {
    TemporaryBase base;
    const std::string pids = base.path() + "/pids";
    const std::string hang =
        base.script("hang", "echo $$ >> '" + pids + "'; trap '' TERM; sleep 30 & wait; wait");
    const std::string hangsUp = base.script(
        "hangs-up", "kill -HUP $ANTENA_TEST_PROGRAM; kill -HUP $$; sleep 0.2; cp \"$2\" \"$4\"");
    for (int signal : {SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE}) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(signal, SIG_DFL);
            std::vector<std::thread> runs;
            runs.reserve(3);
            for (int k = 0; k < 3; ++k)
                runs.emplace_back([&] { (void)Nec2cSimulator(hang).run("EN\n"); });
            for (std::thread& t : runs) t.join();
            std::_Exit(0); // only reached when the signal was lost
        }
        // Once the three have started.
        for (int tries = 0; tries < 500; ++tries) {
            std::ifstream in(pids);
            int lines = 0;
            for (std::string l; std::getline(in, l);) ++lines;
            if (lines >= 3) break;
            ::usleep(10000);
        }
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
        std::ifstream in(pids);
        for (pid_t pid; in >> pid;) EXPECT_TRUE(processGone(pid)) << pid;
        std::vector<std::string> left = base.entries();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"hang", "hangs-up", "pids"})) << signal;
        ::unlink(pids.c_str());
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        ::setenv("ANTENA_TEST_PROGRAM", std::to_string(::getpid()).c_str(), 1);
        auto run = Nec2cSimulator(hangsUp).run("EN\n");
        std::_Exit(run ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The real simulator on the designed antenna: the figures must be physically sound.
TEST(Nec2cLive, FourteenMegahertzWithinPhysicalBounds) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    TemporaryBase base;
    auto values = entryValues("14.2").value();
    Nec2cSimulator nec2c;
    JobScheduler jobs(3);
    for (double diameter : {4.0, 20.0}) {
        auto analysed = analyseDesign("14.2", values.frequencyMHz, values.results,
                                      {diameter, defaultSegments, 360}, nec2c, jobs);
        ASSERT_TRUE(analysed) << analysed.message();
        const AnalysedDesign& d = *analysed;
        ASSERT_EQ(d.sweep.size(), 5u);
        const AnalysisFigures& a = atDesign(d);
        EXPECT_EQ(a.frequencyMHz, values.frequencyMHz);
        EXPECT_GT(a.forwardGainDbi, 9.5) << diameter;
        EXPECT_LT(a.forwardGainDbi, 12) << diameter;
        // The main lobe along the boom, forward, in both planes.
        EXPECT_LE(std::fabs(a.horizontal.peakAngle), 3) << diameter;
        EXPECT_LE(std::fabs(a.vertical.peakAngle), 3) << diameter;
        EXPECT_GT(a.feedImpedance.real(), 15) << diameter;
        EXPECT_LT(a.feedImpedance.real(), 40) << diameter;
        if (diameter < 10) {
            EXPECT_GT(a.frontToBackDb, 10);
        }
        // A Yagi of this size: beams between a dipole's and a long boom's.
        ASSERT_TRUE(a.horizontal.beamwidth && a.vertical.beamwidth);
        EXPECT_GT(*a.horizontal.beamwidth, 30);
        EXPECT_LT(*a.horizontal.beamwidth, 78); // a dipole's E-plane
        EXPECT_GT(*a.vertical.beamwidth, *a.horizontal.beamwidth);
        EXPECT_EQ(d.horizontal.gainDb.size(), 360u);
    }
    EXPECT_TRUE(base.entries().empty());
}

// nec2c refuses file names over 75 characters: a long TMPDIR (here over 100) must not make
// every run fail.
TEST(Nec2cLive, ALongTemporaryDirectoryIsNoLongerName) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    TemporaryBase base;
    std::string deep = base.path() + "/" + std::string(60, 'd') + "/" + std::string(40, 'e');
    ASSERT_EQ(std::system(("mkdir -p '" + deep + "'").c_str()), 0);
    const char* old = std::getenv("TMPDIR");
    const std::string before = old ? old : "";
    ::setenv("TMPDIR", deep.c_str(), 1);
    Nec2cSimulator nec2c;
    const Result<std::string> out =
        nec2c.run("CM dipole\nCE\nGW 1 11 0 -2.5 0 0 2.5 0 0.001\nGE 0\n"
                  "FR 0 1 0 0 30 0\nEX 0 1 6 0 1 0\nXQ\nEN\n");
    ::setenv("TMPDIR", before.c_str(), 1);
    ASSERT_TRUE(out) << out.message();
    EXPECT_NE(out->find("ANTENNA INPUT PARAMETERS"), std::string::npos);
}

// Doubling the segments moves the gain by less than 0.1 dB and the feed impedance by less
// than 1 ohm, for the default element at the bottom and top of HF and on 2 m.
TEST(Nec2cLive, SegmentsAreEnoughForAConvergedResult) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    Nec2cSimulator nec2c;
    for (const char* entry : {"14.2", "144"}) {
        auto values = entryValues(entry).value();
        const double diameter = defaultDiameterMm(values.frequencyMHz);
        std::vector<AnalysisFigures> runs[2];
        int i = 0;
        for (int segments : {defaultSegments, 2 * defaultSegments + 1}) {
            JobScheduler jobs(3);
            auto analysed = analyseDesign(entry, values.frequencyMHz, values.results,
                                          {diameter, segments, 8}, nec2c, jobs);
            ASSERT_TRUE(analysed) << analysed.message();
            runs[i++] = analysed->sweep;
        }
        double gain = 0, resistance = 0, reactance = 0, frontToBack = 0;
        for (std::size_t k = 0; k < runs[0].size(); ++k) {
            const AnalysisFigures &a = runs[0][k], &b = runs[1][k];
            gain = std::max(gain, std::fabs(a.forwardGainDbi - b.forwardGainDbi));
            resistance =
                std::max(resistance, std::fabs(a.feedImpedance.real() - b.feedImpedance.real()));
            reactance =
                std::max(reactance, std::fabs(a.feedImpedance.imag() - b.feedImpedance.imag()));
            frontToBack = std::max(frontToBack, std::fabs(a.frontToBackDb - b.frontToBackDb));
        }
        EXPECT_LT(gain, 0.1) << entry;
        EXPECT_LT(resistance, 1) << entry;
        EXPECT_LT(reactance, 1) << entry;
        // The ratio to a back lobe some 15 dB down converges more slowly (about 0.2 dB).
        EXPECT_LT(frontToBack, 0.3) << entry;
        std::printf("%s MHz, %g mm, %d -> %d segments: gain %.2f dB, R %.2f ohm, X %.2f ohm, "
                    "F/B %.2f dB at most across the sweep\n",
                    entry, diameter, defaultSegments, 2 * defaultSegments + 1, gain, resistance,
                    reactance, frontToBack);
    }
}

} // namespace
} // namespace antena
