// Every figure of the optimiser's result on the smooth stand-in antenna, for a few seeds,
// goals and methods, as the bits of each double: a build for another platform must print the
// very same lines as the native one (tests/cross/compare_fingerprints.py compares them).
#include "analysis/optimiser.h"
#include "tests/support/smooth_yagi.h"

#include <bit>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <string>

namespace antena {
namespace {

// The defaults are the baseline that the "met" case runs unchanged; the other cases in main name
// just the fields they vary. Designated initialisers must follow the declaration order, so moving
// a field here can stop that table compiling.
struct Case {
    const char* name;
    double segmentBiasOhm = 0;
    std::uint64_t seed = 1;
    int starts = 4;
    double startSpread = 0.25;
    int budget = 1200;
    SearchMethod method = SearchMethod::Bobyqa;
    double maxSwr = 1.5;
    double minFrontToBackDb = 20;
};

// Puts the case's name at the start of each line, so the same figure from two cases stays
// distinguishable in one output stream.
class Printer {
  public:
    explicit Printer(std::string prefix) : prefix_(std::move(prefix)) {}

    void number(const std::string& what, double value) const {
        // The bit pattern shows a difference in the last place, or between 0 and -0, that rounded
        // decimal text could hide: 1.5 prints as 3ff8000000000000. The width holds for one output
        // only, but hex stays set on the stream, so dec must follow or later counts would print in
        // hex.
        std::cout << prefix_ << ' ' << what << ' ' << std::hex << std::setw(16) << std::setfill('0')
                  << std::bit_cast<std::uint64_t>(value) << std::dec << '\n';
    }
    void count(const std::string& what, long long value) const {
        std::cout << prefix_ << ' ' << what << ' ' << value << '\n';
    }
    void figures(const std::string& what, const std::vector<BandPoint>& points) const {
        // The size comes first, so an empty list still leaves a line and a changed number of
        // points shows up by itself.
        count(what + ".size", static_cast<long long>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::string at = what + '[' + std::to_string(i) + "].";
            number(at + "frequency", points[i].frequencyMHz);
            number(at + "feed.re", points[i].feedOhm.real());
            number(at + "feed.im", points[i].feedOhm.imag());
            number(at + "forward", points[i].forwardGainDbi);
            number(at + "back", points[i].backGainDbi);
        }
    }
    void geometry(const std::string& what, const YagiGeometry& g) const {
        for (std::size_t i = 0; i < yagiElementCount; ++i) {
            number(what + ".length[" + std::to_string(i) + ']', g.lengthsM[i]);
            number(what + ".position[" + std::to_string(i) + ']', g.positionsM[i]);
        }
        number(what + ".diameter", g.diameterMm);
    }

  private:
    std::string prefix_;
};

void print(const Case& c) {
    // The model, settings and scheduler are built afresh for each case, so a case's lines don't
    // depend on objects left by the one before.
    SmoothYagi fake(c.segmentBiasOhm);
    OptimisationGoals goals = goalsAround(designMHz);
    goals.maxSwr = c.maxSwr;
    goals.minFrontToBackDb = c.minFrontToBackDb;
    OptimiserSettings s;
    s.budget = c.budget;
    s.starts = c.starts;
    s.seed = c.seed;
    s.startSpread = c.startSpread;
    s.method = c.method;
    JobScheduler jobs(4); // the result is the seed's alone, whatever the threads
    const Result<OptimisationResult> result = optimiseYagi(smoothDesign(), goals, fake, s, jobs);
    const Printer out(c.name);
    // Printed before the early return, so a case without a result still leaves one line. Such a
    // failure is part of the fingerprint and does not change the exit code.
    out.count("failure", result ? 0 : 1);
    if (!result) return;
    const OptimisationResult& r = *result;
    out.count("met", r.met);
    out.count("stopped", r.stopped);
    out.count("runs", r.runs);
    out.count("finalRuns", r.finalRuns);
    out.count("winningStart", r.winningStart);
    out.count("bestSegments", r.bestSegments);
    out.number("limits.maxSwr", r.limits.maxSwr);
    out.number("limits.minFrontToBack", r.limits.minFrontToBackDb);
    out.number("limits.minGain", r.limits.minGainDbi);
    for (const GoalVerdict& v : r.verdicts) {
        // The label carries the integer value of the verdict's kind, not its place in the list, so
        // renumbering that enumeration changes the printed lines.
        const std::string at = "verdict[" + std::to_string(static_cast<int>(v.kind)) + "].";
        out.number(at + "limit", v.limit);
        out.number(at + "worst", v.worst);
        out.number(at + "worstAt", v.worstAtMHz);
        out.number(at + "shortfall", v.shortfall);
    }
    out.geometry("best", r.best);
    out.figures("bestFigures", r.bestFigures);
    out.figures("designFigures", r.designFigures);
}

} // namespace
} // namespace antena

int main() {
    using antena::SearchMethod;
    const antena::Case cases[] = {
        {.name = "met"},
        {.name = "met-on-a-finer-model", .segmentBiasOhm = 6},
        {.name = "seed-7-far-starts", .seed = 7, .starts = 6, .startSpread = 0.6},
        {.name = "seed-8-far-starts", .seed = 8, .starts = 6, .startSpread = 0.6},
        {.name = "cobyla", .method = SearchMethod::Cobyla},
        {.name = "front-to-back-missed", .minFrontToBackDb = 35},
        {.name = "swr-missed", .maxSwr = 1.1},
        {.name = "budget-spent", .budget = 40, .minFrontToBackDb = 60},
    };
    try {
        for (const antena::Case& c : cases) antena::print(c);
    } catch (const std::exception& e) {
        // An exception ends the run at once: the remaining cases are skipped, and the message goes
        // to standard error, apart from the fingerprint lines.
        std::cerr << "failed: " << e.what() << '\n';
        return 1;
    } catch (...) {
        std::cerr << "failed\n";
        return 1;
    }
    return 0;
}
