// The ending signals while the optimiser can still report: the first only stops, a second
// ends at once, one ignored stays ignored, a run under way hands its signal on, and the end of
// the hold gives the signal its usual effect. Each case in a child of its own.
#include "posix/ending_signal_stop.h"
#include "posix/simulation_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace antena {
namespace {

// Runs `body` in a child that reports through `say` (one letter a step); the letters it
// said and how it ended.
struct Ended {
    std::string said;
    int status = 0;
};

template <class F> Ended inChild(F body) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    EXPECT_GE(child, 0);
    if (child == 0) {
        ::close(ends[0]);
        auto say = [fd = ends[1]](char c) { (void)!::write(fd, &c, 1); };
        body(say);
        std::_Exit(0);
    }
    ::close(ends[1]);
    Ended e;
    char c;
    while (::read(ends[0], &c, 1) == 1) e.said += c;
    ::close(ends[0]);
    EXPECT_EQ(::waitpid(child, &e.status, 0), child);
    return e;
}

bool diedOf(int status, int signal) {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

TEST(EndingSignalStop, TheFirstStopsAndTakesEffectAtTheEnd) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        const Ended e = inChild([signal](auto say) {
            std::signal(signal, SIG_DFL);
            std::atomic<bool> stop{false};
            {
                EndingSignalStop hold(stop);
                ::raise(signal);
                say(stop ? 's' : '-');
                say(EndingSignalStop::caught() == signal ? 'c' : '-');
            }
            say('x'); // not reached: the signal ended it with the hold
        });
        EXPECT_EQ(e.said, "sc") << signal;
        EXPECT_TRUE(diedOf(e.status, signal)) << signal << " " << e.status;
    }
}

TEST(EndingSignalStop, ASecondEndsAtOnce) {
    const Ended e = inChild([](auto say) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        std::atomic<bool> stop{false};
        EndingSignalStop hold(stop);
        ::raise(SIGINT);
        say(stop ? 's' : '-');
        ::raise(SIGTERM);
        say('x');
    });
    EXPECT_EQ(e.said, "s");
    EXPECT_TRUE(diedOf(e.status, SIGTERM)) << e.status;
}

TEST(EndingSignalStop, OneIgnoredStaysIgnored) {
    const Ended e = inChild([](auto say) {
        std::signal(SIGHUP, SIG_IGN);
        std::atomic<bool> stop{false};
        {
            EndingSignalStop hold(stop);
            ::raise(SIGHUP);
            say(stop ? 's' : 'i');
        }
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        say(now.sa_handler == SIG_IGN ? 'i' : '-');
    });
    EXPECT_EQ(e.said, "ii");
    EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0) << e.status;
}

TEST(EndingSignalStop, NoSignalLeavesTheDispositionsAsTheyWere) {
    const Ended e = inChild([](auto say) {
        std::signal(SIGINT, SIG_DFL);
        std::atomic<bool> stop{false};
        { EndingSignalStop hold(stop); }
        struct sigaction now {};
        sigaction(SIGINT, nullptr, &now);
        say(now.sa_handler == SIG_DFL && !stop ? 'd' : '-');
    });
    EXPECT_EQ(e.said, "d");
    EXPECT_TRUE(WIFEXITED(e.status) && WEXITSTATUS(e.status) == 0);
}

// While a run lives it takes the signal (to end its child); once it is done the signal comes
// here and only stops.
TEST(EndingSignalStop, ARunUnderWayHandsTheSignalOn) {
    const Ended e = inChild([](auto say) {
        std::signal(SIGUSR1, SIG_DFL);
        std::atomic<bool> stop{false};
        {
            EndingSignalStop hold(stop);
            {
                SimulationSignals run;
                ::raise(SIGUSR1);
                say(SimulationSignals::caught() ? 'r' : '-');
                say(stop ? '-' : 'w');
            }
            say(stop ? 's' : '-');
        }
        say('x');
    });
    EXPECT_EQ(e.said, "rws");
    EXPECT_TRUE(diedOf(e.status, SIGUSR1)) << e.status;
}

} // namespace
} // namespace antena
