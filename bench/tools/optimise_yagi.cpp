// The optimiser on real nec2c, for measurements and experiments: the design of FREQ retuned,
// with the design and the result side by side, the runs made and the time taken.
//   antena_optimise_yagi FREQ [--diameter MM] [--budget N] [--starts N] [--threads N]
//       [--seed N] [--search-segments N] [--reserve N] [--spread X] [--method bobyqa|cobyla]
//       [--margins SWR,FB,GAIN] [--restart N] [--quiet]
#include "analysis/nec_deck.h"
#include "analysis/optimiser.h"
#include "analysis/yagi_simulation.h"
#include "calc/entry_values.h"
#include "posix/nec2c_simulator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

namespace {

using namespace antena;

// Both tables take their SWR against the same r.limits.referenceOhm, so the design's column and
// the result's can be compared directly. F/B is not stored in a point: it is forward minus back
// gain, so 7.50 dBi forward and -10.00 dBi back print as 17.50.
void printFigures(const char* title, const OptimisationResult& r,
                  const std::vector<BandPoint>& figures) {
    std::printf("%s\n      MHz   gain    F/B   feed impedance   SWR\n", title);
    for (const BandPoint& p : figures)
        std::printf("  %8.3f  %5.2f  %5.2f  %6.1f %+6.1fj  %5.2f\n", p.frequencyMHz,
                    p.forwardGainDbi, p.forwardGainDbi - p.backGainDbi, p.feedOhm.real(),
                    p.feedOhm.imag(), swrAgainst(p.feedOhm, r.limits.referenceOhm));
}

// The wording carries the direction of each limit, SWR from above and the other two from below.
// The longest label has 13 characters and so fits the 14-wide column of the verdict lines; a
// longer one would push the figures out of line.
const char* goalName(GoalKind k) {
    switch (k) {
    case GoalKind::Swr: return "SWR at most";
    case GoalKind::FrontToBack: return "F/B at least";
    case GoalKind::Gain: return "gain at least";
    }
    return "";
}

} // namespace

namespace {

// The exit status tells the outcomes apart for a calling script: 0 all goals met, 1 the
// optimisation failed, 2 a bad command line or frequency, 3 a result that misses its goals.
int run(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FREQ [options]\n", argv[0]);
        return 2;
    }
    const Result<EntryValues> values = entryValues(argv[1]);
    if (!values) {
        std::fprintf(stderr, "%s\n", values.message().c_str());
        return 2;
    }
    const EntryValues v = *values;
    double diameter = defaultDiameterMm(v.frequencyMHz);
    OptimiserSettings settings;
    // hardware_concurrency() may return 0 when the count is unknown; the scheduler is then given
    // one thread.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    bool quiet = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : "";
        if (a == "--quiet") {
            quiet = true;
            continue;
        }
        // From here on the option takes the next argument as its value, so that argument is
        // stepped over. With "--seed 7 --quiet", i goes from 2 to 3 here and the loop moves it to
        // 4, at --quiet.
        ++i;
        // Any --method value but "cobyla" selects Bobyqa. --margins fills its fields from left to
        // right, so "0.1,0.5" sets swr and frontToBackDb and leaves gainDb as it was.
        if (a == "--diameter")
            diameter = std::atof(next);
        else if (a == "--budget")
            settings.budget = std::atoi(next);
        else if (a == "--starts")
            settings.starts = std::atoi(next);
        else if (a == "--threads")
            threads = static_cast<unsigned>(std::atoi(next));
        else if (a == "--seed")
            settings.seed = std::strtoull(next, nullptr, 10);
        else if (a == "--search-segments")
            settings.searchSegments = std::atoi(next);
        else if (a == "--reserve")
            settings.finalReserve = std::atoi(next);
        else if (a == "--spread")
            settings.startSpread = std::atof(next);
        else if (a == "--method")
            settings.method =
                std::strcmp(next, "cobyla") == 0 ? SearchMethod::Cobyla : SearchMethod::Bobyqa;
        else if (a == "--restart")
            settings.restartAfter = std::atoi(next);
        else if (a == "--margins")
            std::sscanf(next, "%lf,%lf,%lf", &settings.margins.swr, &settings.margins.frontToBackDb,
                        &settings.margins.gainDb);
        else {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // This has to follow the option loop, because the segment count depends on the final diameter;
    // 21 is used where chosenSegments gives no value.
    settings.finalSegments = chosenSegments(v.frequencyMHz, v.results, diameter).value_or(21);

    Nec2cSimulator nec2c;
    SimulatedYagi evaluator(nec2c);
    const YagiGeometry design = designGeometry(v.results, diameter);
    const OptimisationGoals goals = goalsAround(v.frequencyMHz);
    // The clock starts before the scheduler is built, so the reported seconds include setting it
    // up. A steady clock is unaffected by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    JobScheduler jobs(threads);
    const Result<OptimisationResult> found = optimiseYagi(design, goals, evaluator, settings, jobs);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!found) {
        std::fprintf(stderr, "failed: %s\n", found.message().c_str());
        return 1;
    }
    const OptimisationResult& r = *found;
    if (!quiet) {
        printFigures("design", r, r.designFigures);
        printFigures("optimised", r, r.bestFigures);
        std::printf("element     design m  optimised m  change mm\n");
        // Lengths are in metres and the change in millimetres: 10.0000 to 10.0125 prints as +12.5.
        for (std::size_t i = 0; i < yagiElementCount; ++i)
            std::printf("length %zu   %8.4f   %8.4f   %+7.1f\n", i, design.lengthsM[i],
                        r.best.lengthsM[i], (r.best.lengthsM[i] - design.lengthsM[i]) * 1000);
        for (std::size_t i = 0; i < yagiElementCount; ++i)
            std::printf("place %zu    %8.4f   %8.4f   %+7.1f\n", i, design.positionsM[i],
                        r.best.positionsM[i], (r.best.positionsM[i] - design.positionsM[i]) * 1000);
        for (const GoalVerdict& g : r.verdicts)
            std::printf("%-14s %7.2f: worst %7.2f at %.3f MHz, %s by %.2f\n", goalName(g.kind),
                        g.limit, g.worst, g.worstAtMHz, g.met() ? "met" : "MISSED", g.shortfall);
    }
    // Printed even with --quiet, as one line of key=value pairs that a script can collect over
    // many runs.
    std::printf("freq=%s met=%d runs=%d final=%d start=%d segments=%d seconds=%.3f\n", argv[1],
                r.met ? 1 : 0, r.runs, r.finalRuns, r.winningStart, r.bestSegments, seconds);
    return r.met ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
    } catch (...) {
        // Catches whatever does not derive from std::exception; both handlers go on to status 1,
        // the same as a failed optimisation.
        std::fprintf(stderr, "failed\n");
    }
    return 1;
}
