#include "analysis/optimiser.h"

#include <nlopt.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace antena {
namespace {

// Five lengths, then the places of the driven element and the first two directors.
constexpr unsigned variableCount = yagiElementCount + 3;
using Variables = std::array<double, variableCount>;

constexpr double infinity = std::numeric_limits<double>::infinity();

// The search works on variables from -1 to 1, the design at 0, so that one step size and one
// tolerance suit lengths and places alike.
class Mapping {
  public:
    Mapping(const YagiGeometry& design, const OptimiserSettings& settings) : design_(design) {
        for (std::size_t i = 0; i < yagiElementCount; ++i)
            lengthScale_[i] = design.lengthsM[i] * settings.lengthRange;
        double smallestSpacing = infinity;
        for (std::size_t i = 1; i < yagiElementCount; ++i)
            smallestSpacing =
                std::min(smallestSpacing, design.positionsM[i] - design.positionsM[i - 1]);
        // Below half a spacing each, neighbours' ranges never meet.
        positionScale_ = smallestSpacing * std::min(settings.positionRange, 0.45);
    }

    YagiGeometry geometry(const Variables& x) const {
        YagiGeometry g = design_;
        for (std::size_t i = 0; i < yagiElementCount; ++i)
            g.lengthsM[i] = design_.lengthsM[i] + lengthScale_[i] * x[i];
        for (std::size_t i = 1; i + 1 < yagiElementCount; ++i)
            g.positionsM[i] = design_.positionsM[i] + positionScale_ * x[yagiElementCount + i - 1];
        return g;
    }

  private:
    YagiGeometry design_;
    std::array<double, yagiElementCount> lengthScale_{};
    double positionScale_ = 0;
};

// A reproducible stream of numbers for the perturbed starts (SplitMix64): the same on every
// platform and standard library, unlike the standard distributions.
class StartNumbers {
  public:
    StartNumbers(std::uint64_t seed, std::uint64_t start)
        : state_(seed ^ (start * 0xD1B54A32D192ED03ULL)) {}
    // Evenly in [-1, 1).
    double next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * 0x1.0p-52 - 1;
    }

  private:
    std::uint64_t state_;
};

struct NloptDeleter {
    void operator()(nlopt_opt o) const { nlopt_destroy(o); }
};
using NloptHandle = std::unique_ptr<std::remove_pointer_t<nlopt_opt>, NloptDeleter>;

// One of NLopt's local searches, stepped one run at a time: ask for the next point, run it,
// tell its value. NLopt has no such interface, only a call that runs the whole search with
// the objective inside it. So each ask runs the search again from its start, answering with
// the values told so far, up to the point it has not been told of yet; the methods are
// deterministic, so every repetition takes the same path (which is checked). The cost of a
// repetition is the method's own arithmetic, microseconds a step, where a run takes tens of
// milliseconds; the restarts of Trial keep the paths short. So the starts' runs can be jobs
// of the one scheduler, a round of them at a time, and no thread waits inside the library.
class SteppedSearch {
  public:
    SteppedSearch(SearchMethod method, const Variables& start, double initialStep)
        : algorithm_(method == SearchMethod::Cobyla ? NLOPT_LN_COBYLA : NLOPT_LN_BOBYQA),
          start_(start), initialStep_(initialStep) {}

    // The next point to run, or nothing once the search has ended by its own tolerance.
    std::optional<Variables> ask() {
        if (ended_) return std::nullopt;
        NloptHandle opt(nlopt_create(algorithm_, variableCount));
        if (!opt) throw std::bad_alloc();
        opt_ = opt.get();
        nlopt_set_lower_bounds1(opt_, -1);
        nlopt_set_upper_bounds1(opt_, 1);
        nlopt_set_min_objective(opt_, &SteppedSearch::objective, this);
        nlopt_set_initial_step1(opt_, initialStep_);
        // A tenth of a millimetre on a ten-metre element: finer than anyone cuts.
        nlopt_set_xtol_abs1(opt_, 1e-4);
        call_ = 0;
        next_.reset();
        repeated_ = true;
        Variables x = start_;
        double value = 0;
        nlopt_optimize(opt_, x.data(), &value);
        opt_ = nullptr;
        if (!repeated_) throw std::logic_error("the optimiser's search did not repeat its path");
        if (!next_) ended_ = true;
        return next_;
    }

    // The value of the point asked for last.
    void tell(double value) {
        asked_.push_back(*next_);
        told_.push_back(value);
        next_.reset();
    }

  private:
    // Bit for bit, not by value: the repeated path must be the very same one.
    static bool sameBits(const double* x, const Variables& asked) {
        for (std::size_t i = 0; i < variableCount; ++i)
            if (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(asked[i]))
                return false;
        return true;
    }

    static double objective(unsigned, const double* x, double*, void* data) {
        auto* self = static_cast<SteppedSearch*>(data);
        const std::size_t call = self->call_++;
        if (call < self->told_.size()) {
            if (!sameBits(x, self->asked_[call])) {
                self->repeated_ = false;
                nlopt_force_stop(self->opt_);
            }
            return self->told_[call];
        }
        // A point not run yet: the search goes no further this time.
        Variables next{};
        std::copy(x, x + variableCount, next.begin());
        self->next_ = next;
        nlopt_force_stop(self->opt_);
        return self->told_.empty() ? 0 : self->told_.back();
    }

    const nlopt_algorithm algorithm_;
    const Variables start_;
    const double initialStep_;
    std::vector<Variables> asked_;
    std::vector<double> told_;
    bool ended_ = false;
    // During one repetition:
    nlopt_opt opt_ = nullptr;
    std::size_t call_ = 0;
    std::optional<Variables> next_;
    bool repeated_ = true;
};

struct Scored {
    double search = infinity; // the merit the search minimises (its stricter limits)
    double goals = infinity;  // the same against the goals themselves
};

// Shared by every start: the problem, the run count and what ends the search.
class Problem {
  public:
    Problem(const YagiGeometry& design, const OptimisationGoals& goals, YagiEvaluator& evaluator,
            const OptimiserSettings& settings)
        : mapping_(design, settings), goals_(goals), frequencies_(evaluatedFrequencies(goals)),
          evaluator_(evaluator), settings_(settings) {}

    const Mapping& mapping() const { return mapping_; }
    const OptimiserSettings& settings() const { return settings_; }
    void setLimits(const GoalLimits& limits) {
        limits_ = limits;
        searchLimits_ = tightened(limits, settings_.margins);
    }
    const GoalLimits& limits() const { return limits_; }

    bool stopRequested() const { return settings_.stop && settings_.stop->load(); }
    bool failed() const { return failed_.load(); }
    bool mustEnd() const { return stopRequested() || failed(); }

    // One run; a failed one gives its failure (a missing simulator also ends every search).
    EvaluationResult run(const YagiGeometry& candidate, int segments) {
        EvaluationResult result = evaluator_.evaluate(candidate, frequencies_, segments);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ++runs_;
            if (settings_.progress) settings_.progress(runs_);
        }
        if (!result) {
            if (result.failure().simulatorMissing) fail(result.failure());
            return result;
        }
        // A point short of the frequencies asked for is a run that failed.
        if (result->size() != frequencies_.size())
            return Failure{"the simulation gave figures at another number of frequencies"};
        return result;
    }

    Scored score(const std::vector<BandPoint>& figures) const {
        return {shortfallMerit(goals_, searchLimits_, figures),
                shortfallMerit(goals_, limits_, figures)};
    }

    int runs() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return runs_;
    }
    // Why the optimisation failed as a whole, if it did.
    std::optional<Failure> failure() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return failure_;
    }

  private:
    void fail(const Failure& failure) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = failure;
        failed_ = true;
    }

    const Mapping mapping_;
    const OptimisationGoals& goals_;
    const std::vector<double> frequencies_;
    YagiEvaluator& evaluator_;
    const OptimiserSettings& settings_;
    GoalLimits limits_, searchLimits_;

    std::mutex mutex_;
    int runs_ = 0;
    std::atomic<bool> failed_{false};
    std::optional<Failure> failure_;
};

// One start's local search, on one model, within its share of the runs. Only one job at a
// time touches it (a round waits for all its jobs before the next).
class Trial {
  public:
    enum class Stage { Search, Final };

    Trial(Problem& problem, Stage stage, int index, int share, const Variables& start,
          double initialStep)
        : problem_(problem), stage_(stage), index_(index), share_(share), start_(start),
          initialStep_(initialStep) {
        restart(start);
    }

    // One run: the search's next point simulated and scored. False, with no run, once the
    // search has ended (its share made, its tolerance reached, its limits met, or the whole
    // optimisation ending).
    bool step() {
        if (used_ >= share_ || metLimits || ended_ || problem_.mustEnd()) return false;
        const std::optional<Variables> x = search_->ask();
        if (!x) {
            ended_ = true;
            return false;
        }
        // A stop or a failure may have come while the search found its point.
        if (problem_.mustEnd()) return false;
        ++used_;
        const EvaluationResult figures = problem_.run(candidate(*x), segments());
        Scored s;
        if (figures) s = problem_.score(*figures);
        // A failed run is as far from the goals as a merit goes, and is never the best.
        search_->tell(figures ? s.search : failurePenalty);
        if (figures && (bestFigures.empty() || closer(s, bestScore, stage_))) {
            bestX = *x;
            bestScore = s;
            bestFigures = *figures;
        }
        if (figures && (stage_ == Stage::Search ? s.search : s.goals) == 0) metLimits = true;
        if (++sinceRestart_ >= problem_.settings().restartAfter && !metLimits)
            restart(found() ? bestX : start_);
        return true;
    }

    // The geometry a point stands for in this stage: the final one is what a builder cuts.
    YagiGeometry candidate(const Variables& x) const {
        const YagiGeometry g = problem_.mapping().geometry(x);
        const std::optional<int> decimals = problem_.settings().cutDecimals;
        return stage_ == Stage::Final && decimals ? roundedTo(g, *decimals) : g;
    }

    bool found() const { return !bestFigures.empty(); }
    int runs() const { return used_; }
    int index() const { return index_; }
    // Better: for the final stage nearer the goals themselves first, then the search's.
    static bool closer(const Scored& a, const Scored& b, Stage stage) {
        if (stage == Stage::Final && a.goals != b.goals) return a.goals < b.goals;
        return a.search < b.search;
    }

    Variables bestX{};
    Scored bestScore;
    std::vector<BandPoint> bestFigures;
    bool metLimits = false; // its stage's: the search's limits, or the goals at the end

  private:
    void restart(const Variables& from) {
        search_ = std::make_unique<SteppedSearch>(problem_.settings().method, from, initialStep_);
        sinceRestart_ = 0;
    }

    int segments() const {
        return stage_ == Stage::Search ? problem_.settings().searchSegments
                                       : problem_.settings().finalSegments;
    }

    static constexpr double failurePenalty = 1e7;

    Problem& problem_;
    const Stage stage_;
    const int index_;
    const int share_;
    const Variables start_;
    const double initialStep_;
    std::unique_ptr<SteppedSearch> search_;
    int used_ = 0;
    int sinceRestart_ = 0;
    bool ended_ = false;
};

Variables startPoint(std::uint64_t seed, int start, double spread) {
    Variables x{};
    if (start == 0) return x; // the design itself
    StartNumbers numbers(seed, static_cast<std::uint64_t>(start));
    for (double& v : x) v = spread * numbers.next();
    return x;
}

// The starts search in rounds: in each, every start still searching makes one run, each a
// job, and the rounds end with the first in which a start meets the search's limits, the
// lowest such start being the winner. So the result depends on the seed alone, never on
// which job was quicker. The winner's index, or -1 when none met.
int searchInRounds(const std::vector<std::unique_ptr<Trial>>& trials, Problem& problem,
                   JobScheduler& jobs) {
    std::vector<Trial*> searching;
    searching.reserve(trials.size());
    for (const auto& t : trials) searching.push_back(t.get());
    while (!searching.empty() && !problem.mustEnd()) {
        std::vector<Job<bool>> round;
        round.reserve(searching.size());
        for (Trial* t : searching) round.push_back(jobs.start([t] { return t->step(); }));
        std::vector<Trial*> still;
        std::exception_ptr error;
        int winner = -1;
        for (std::size_t k = 0; k < round.size(); ++k) {
            try {
                if (!round[k].get()) continue;
            } catch (...) {
                if (!error) error = std::current_exception();
                continue;
            }
            if (searching[k]->metLimits && winner < 0) winner = searching[k]->index();
            still.push_back(searching[k]);
        }
        if (error) std::rethrow_exception(error);
        if (winner >= 0) return winner;
        searching = std::move(still);
    }
    return -1;
}

constexpr double searchStep = 0.1; // a percent of a length
constexpr double finalStep = 0.02;

} // namespace

bool optimiserBuilt() {
    return true;
}

Result<OptimisationResult> optimiseYagi(const YagiGeometry& design, const OptimisationGoals& goals,
                                        YagiEvaluator& evaluator, const OptimiserSettings& settings,
                                        JobScheduler& jobs) {
    OptimisationResult result;
    result.design = design;
    result.best = design;
    if (settings.budget < 1 || goals.bandMHz.empty())
        return Failure{"the optimiser needs at least one run and one frequency"};
    Problem problem(design, goals, evaluator, settings);
    if (problem.stopRequested()) {
        result.stopped = true;
        return result;
    }

    // The design's own figures set the gain's limit and are the result where nothing better
    // comes.
    EvaluationResult reference =
        jobs.start([&] { return problem.run(design, settings.finalSegments); }).get();
    if (!reference) {
        Failure failure = reference.failure();
        if (!failure.simulatorMissing)
            failure.message = "the design's own simulation failed: " + failure.message;
        return failure;
    }
    result.designFigures = *reference;
    // The gain's limit is unknown until the design's own gain is: judged against none, the
    // gain's verdict is that gain.
    GoalLimits open = limitsFor(goals, 0);
    open.minGainDbi = -infinity;
    const double designGain = judge(goals, open, *reference)[2].worst;
    problem.setLimits(limitsFor(goals, designGain));
    result.limits = problem.limits();

    // What is left after the design's run: the search's, and the final stage's at most half.
    const int remaining = settings.budget - 1;
    const int reserve = remaining < 2 ? 0 : std::clamp(settings.finalReserve, 1, remaining / 2);
    const int searchRuns = remaining - reserve;
    const int starts = std::min(std::max(settings.starts, 1), searchRuns);

    // The search: every start on its own, each with its share of the runs.
    std::vector<std::unique_ptr<Trial>> trials;
    for (int k = 0; k < starts; ++k) {
        const int share = searchRuns / starts + (k < searchRuns % starts ? 1 : 0);
        trials.push_back(std::make_unique<Trial>(problem, Trial::Stage::Search, k, share,
                                                 startPoint(settings.seed, k, settings.startSpread),
                                                 searchStep));
    }
    const int winnerIndex = searchInRounds(trials, problem, jobs);
    if (auto failure = problem.failure()) return *failure;

    // The winner: the lowest start of the first round that met the search's limits, else the
    // one nearest to them.
    const Trial* winner = nullptr;
    if (winnerIndex >= 0) {
        winner = trials[static_cast<std::size_t>(winnerIndex)].get();
    } else {
        for (const auto& t : trials)
            if (t->found() &&
                (!winner || Trial::closer(t->bestScore, winner->bestScore, Trial::Stage::Search)))
                winner = t.get();
    }

    const Scored designScore = problem.score(*reference);
    int finalRuns = 0;
    result.bestFigures = *reference;
    result.bestSegments = settings.finalSegments;
    if (winner) {
        if (reserve > 0 && !problem.mustEnd()) {
            // The winner on the design's own segmentation, as it is cut, mended there when it
            // misses.
            Trial final(problem, Trial::Stage::Final, 0, reserve, winner->bestX, finalStep);
            while (jobs.start([&final] { return final.step(); }).get()) {
            }
            finalRuns = final.runs();
            if (auto failure = problem.failure()) return *failure;
            if (final.found() &&
                !Trial::closer(designScore, final.bestScore, Trial::Stage::Final)) {
                result.best = final.candidate(final.bestX);
                result.bestFigures = final.bestFigures;
                result.winningStart = winner->index();
            }
        } else if (winner->bestScore.goals < designScore.goals) {
            // Stopped before the end (or no run left for it): the search's best, as its own
            // model gave it, where that is nearer the goals than the design.
            const YagiGeometry found = problem.mapping().geometry(winner->bestX);
            result.best = settings.cutDecimals ? roundedTo(found, *settings.cutDecimals) : found;
            result.bestFigures = winner->bestFigures;
            result.bestSegments = settings.searchSegments;
            result.winningStart = winner->index();
        }
    }
    result.finalRuns = 1 + finalRuns;
    result.verdicts = judge(goals, problem.limits(), result.bestFigures);
    result.met = allMet(result.verdicts) && result.bestSegments == settings.finalSegments;
    result.runs = problem.runs();
    result.stopped = problem.stopRequested();
    return result;
}

} // namespace antena
