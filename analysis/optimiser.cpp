#include "analysis/optimiser.h"

#include <nlopt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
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

    YagiGeometry geometry(const double* x) const {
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
    // A search was cut short by the stop flag.
    void noteStopped() { stopped_ = true; }
    bool stopped() const { return stopped_.load(); }
    bool failed() const { return failed_.load(); }
    bool mustEnd() const { return stopRequested() || failed(); }

    // One run; nullopt when it failed (a fatal failure also ends every search).
    std::optional<std::vector<BandPoint>> run(const YagiGeometry& candidate, int segments,
                                              std::string* whyNot = nullptr) {
        EvaluationResult result = evaluator_.evaluate(candidate, frequencies_, segments);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++runs_;
            if (settings_.progress) settings_.progress(runs_);
        }
        if (auto* failure = std::get_if<EvaluationFailure>(&result)) {
            if (failure->fatal) fail(failure->message);
            if (whyNot) *whyNot = failure->message;
            return std::nullopt;
        }
        auto& figures = std::get<std::vector<BandPoint>>(result);
        // A point short of the frequencies asked for is a run that failed.
        if (figures.size() != frequencies_.size()) {
            if (whyNot) *whyNot = "the simulation gave figures at fewer frequencies than asked";
            return std::nullopt;
        }
        return std::move(figures);
    }

    Scored score(std::span<const BandPoint> figures) const {
        return {shortfallMerit(goals_, searchLimits_, figures),
                shortfallMerit(goals_, limits_, figures)};
    }

    void fail(std::string message) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failed_.load()) failure_ = std::move(message);
        failed_ = true;
    }
    void failWith(std::exception_ptr e) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!exception_) exception_ = std::move(e);
        failed_ = true;
    }

    int runs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return runs_;
    }
    // Why the optimisation failed as a whole; an exception from the evaluator comes out here.
    std::optional<std::string> failure() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (exception_) std::rethrow_exception(exception_);
        return failure_;
    }

  private:
    const Mapping mapping_;
    const OptimisationGoals& goals_;
    const std::vector<double> frequencies_;
    YagiEvaluator& evaluator_;
    const OptimiserSettings& settings_;
    GoalLimits limits_, searchLimits_;

    std::mutex mutex_;
    int runs_ = 0;
    std::atomic<bool> failed_{false}, stopped_{false};
    std::optional<std::string> failure_;
    std::exception_ptr exception_;
};

// The parallel search goes in rounds: in each, every start that is still searching makes one
// run, and the rounds end with the first in which a start meets the search's limits, the
// lowest such start being the winner. So the result depends on the seed alone, never on
// which thread was quicker; the threads only share out the runs of a round.
class Rounds {
  public:
    Rounds(int starts, unsigned threads)
        : met_(static_cast<std::size_t>(starts), 0), searching_(starts),
          freeSlots_(static_cast<int>(threads)) {}

    // Around each run: at most `threads` at once.
    void beginRun() {
        std::unique_lock<std::mutex> lock(mutex_);
        slotFree_.wait(lock, [this] { return freeSlots_ > 0; });
        --freeSlots_;
    }
    void endRun() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++freeSlots_;
        }
        slotFree_.notify_one();
    }
    // The start's run of this round is done; back once every start's is.
    void arrive(int start, bool met) {
        std::unique_lock<std::mutex> lock(mutex_);
        met_[static_cast<std::size_t>(start)] = met ? 1 : 0;
        if (++arrived_ == searching_) {
            endRound();
            return;
        }
        const std::uint64_t round = round_;
        roundEnded_.wait(lock, [&] { return round_ != round; });
    }
    // The start searches no more: the others no longer wait for it.
    void leave() {
        std::lock_guard<std::mutex> lock(mutex_);
        --searching_;
        if (arrived_ > 0 && arrived_ == searching_) endRound();
    }
    bool decided() const { return winner_.load() >= 0; }
    int winner() const { return winner_.load(); }

  private:
    void endRound() {
        for (std::size_t k = 0; k < met_.size(); ++k)
            if (met_[k] && winner_.load() < 0) winner_ = static_cast<int>(k);
        std::fill(met_.begin(), met_.end(), 0);
        arrived_ = 0;
        ++round_;
        roundEnded_.notify_all();
    }

    // The standard barrier and semaphore of some standard libraries can miss a wake-up; these
    // are plain.
    std::mutex mutex_;
    std::condition_variable roundEnded_, slotFree_;
    std::vector<char> met_;
    int searching_;
    int arrived_ = 0;
    std::uint64_t round_ = 0;
    int freeSlots_;
    std::atomic<int> winner_{-1};
};

struct NloptDeleter {
    void operator()(nlopt_opt o) const { nlopt_destroy(o); }
};
using NloptHandle = std::unique_ptr<std::remove_pointer_t<nlopt_opt>, NloptDeleter>;

// One local search: from a start, on one model, within its share of the runs.
class Trial {
  public:
    enum class Stage { Search, Final };

    Trial(Problem& problem, Stage stage, int index, int share, const Variables& start,
          Rounds* rounds = nullptr)
        : problem_(problem), stage_(stage), index_(index), share_(share), start_(start),
          rounds_(rounds) {}

    void run(double initialStep) {
        const nlopt_algorithm algorithm =
            problem_.settings().method == SearchMethod::Cobyla ? NLOPT_LN_COBYLA : NLOPT_LN_BOBYQA;
        NloptHandle opt(nlopt_create(algorithm, variableCount));
        if (!opt) throw std::bad_alloc();
        opt_ = opt.get();
        nlopt_set_lower_bounds1(opt_, -1);
        nlopt_set_upper_bounds1(opt_, 1);
        nlopt_set_min_objective(opt_, &Trial::objective, this);
        nlopt_set_initial_step1(opt_, initialStep);
        // A tenth of a millimetre on a ten-metre element: finer than anyone cuts.
        nlopt_set_xtol_abs1(opt_, 1e-4);
        Variables x = start_;
        double value = 0;
        nlopt_optimize(opt_, x.data(), &value); // the best is kept by the objective itself
        opt_ = nullptr;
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
    bool mustEnd() const {
        if (used_ >= share_ || metLimits || problem_.mustEnd()) return true;
        return rounds_ && rounds_->decided();
    }

    double end() {
        if (problem_.stopRequested()) problem_.noteStopped();
        nlopt_force_stop(opt_);
        return lastValue_;
    }

    double evaluate(const double* x) {
        if (mustEnd()) return end();
        if (rounds_) {
            rounds_->beginRun();
            // A stop or a failure may have come while waiting for a free slot.
            if (mustEnd()) {
                rounds_->endRun();
                return end();
            }
        }
        ++used_;
        const YagiGeometry candidate = problem_.mapping().geometry(x);
        std::optional<std::vector<BandPoint>> figures;
        try {
            figures = problem_.run(candidate, segments());
        } catch (...) {
            if (rounds_) rounds_->endRun();
            throw;
        }
        if (rounds_) rounds_->endRun();
        Scored s;
        if (figures) s = problem_.score(*figures);
        // A failed run is as far from the goals as a merit goes, and is never the best.
        const double value = figures ? s.search : failurePenalty;
        if (figures && (bestFigures.empty() || closer(s, bestScore, stage_))) {
            std::copy(x, x + variableCount, bestX.begin());
            bestScore = s;
            bestFigures = std::move(*figures);
        }
        if (figures && (stage_ == Stage::Search ? s.search : s.goals) == 0) metLimits = true;
        if (rounds_) rounds_->arrive(index_, metLimits);
        lastValue_ = value;
        return value;
    }

    static double objective(unsigned, const double* x, double*, void* data) {
        auto* self = static_cast<Trial*>(data);
        try {
            return self->evaluate(x);
        } catch (...) {
            // Nothing may unwind through the library's frames: the exception waits for the
            // end, and every search ends.
            self->problem_.failWith(std::current_exception());
            nlopt_force_stop(self->opt_);
            return failurePenalty;
        }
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
    Rounds* const rounds_;
    nlopt_opt opt_ = nullptr;
    int used_ = 0;
    double lastValue_ = failurePenalty;
};

Variables startPoint(std::uint64_t seed, int start, double spread) {
    Variables x{};
    if (start == 0) return x; // the design itself
    StartNumbers numbers(seed, static_cast<std::uint64_t>(start));
    for (double& v : x) v = spread * numbers.next();
    return x;
}

// Every start searched on a thread of its own, in rounds.
void searchInRounds(std::vector<std::unique_ptr<Trial>>& trials, Rounds& rounds, Problem& problem,
                    double initialStep) {
    auto search = [&](Trial& t) {
        try {
            t.run(initialStep);
        } catch (...) {
            problem.failWith(std::current_exception());
        }
        rounds.leave();
    };
    std::vector<std::thread> pool;
    for (std::size_t k = 1; k < trials.size(); ++k) pool.emplace_back(search, std::ref(*trials[k]));
    search(*trials.front());
    for (std::thread& t : pool) t.join();
}

constexpr double searchStep = 0.1; // a percent of a length
constexpr double finalStep = 0.02;

} // namespace

OptimisationResult optimiseYagi(const YagiGeometry& design, const OptimisationGoals& goals,
                                YagiEvaluator& evaluator, const OptimiserSettings& settings) {
    OptimisationResult result;
    result.design = design;
    result.best = design;
    if (settings.budget < 1 || goals.bandMHz.empty()) {
        result.failure = "the optimiser needs at least one run and one frequency";
        return result;
    }
    Problem problem(design, goals, evaluator, settings);
    if (problem.stopRequested()) {
        result.stopped = true;
        return result;
    }

    // The design's own figures set the gain's limit and are the result where nothing better
    // comes.
    std::string whyNot;
    std::optional<std::vector<BandPoint>> reference =
        problem.run(design, settings.finalSegments, &whyNot);
    if (!reference) {
        result.runs = problem.runs();
        result.failure = "the design's own simulation failed: " + whyNot;
        return result;
    }
    result.designFigures = *reference;
    // The gain's limit is unknown until the design's own gain is: judged against none, the
    // gain's verdict is that gain.
    GoalLimits open = limitsFor(goals, 0);
    open.minGainDbi = -std::numeric_limits<double>::infinity();
    const double designGain = judge(goals, open, *reference)[2].worst;
    problem.setLimits(limitsFor(goals, designGain));
    result.limits = problem.limits();

    // What is left after the design's run: the search's, and the final stage's at most half.
    const int remaining = settings.budget - 1;
    const int reserve = remaining < 2 ? 0 : std::clamp(settings.finalReserve, 1, remaining / 2);
    const int searchRuns = remaining - reserve;
    const int starts = std::min(std::max(settings.starts, 1), searchRuns);

    // The search: every start on its own, each with its share of the runs.
    const unsigned threads =
        std::clamp(settings.threads, 1u, static_cast<unsigned>(std::max(starts, 1)));
    Rounds rounds(starts, threads);
    std::vector<std::unique_ptr<Trial>> trials;
    for (int k = 0; k < starts; ++k) {
        const int share = searchRuns / starts + (k < searchRuns % starts ? 1 : 0);
        trials.push_back(std::make_unique<Trial>(problem, Trial::Stage::Search, k, share,
                                                 startPoint(settings.seed, k, settings.startSpread),
                                                 &rounds));
    }
    if (!trials.empty()) searchInRounds(trials, rounds, problem, searchStep);
    if (auto failure = problem.failure()) {
        result.runs = problem.runs();
        result.failure = *failure;
        return result;
    }

    // The winner: the lowest start of the first round that met the search's limits, else the
    // one nearest to them.
    const Trial* winner = nullptr;
    if (rounds.decided()) {
        winner = trials[static_cast<std::size_t>(rounds.winner())].get();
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
        const bool finalStage = reserve > 0 && !problem.mustEnd();
        if (finalStage) {
            // The winner on the design's own segmentation, mended there when it misses.
            Trial final(problem, Trial::Stage::Final, 0, reserve, winner->bestX);
            final.run(finalStep);
            finalRuns = final.runs();
            if (auto failure = problem.failure()) {
                result.runs = problem.runs();
                result.failure = *failure;
                return result;
            }
            if (final.found() &&
                !Trial::closer(designScore, final.bestScore, Trial::Stage::Final)) {
                result.best = problem.mapping().geometry(final.bestX.data());
                result.bestFigures = final.bestFigures;
                result.winningStart = winner->index();
            }
        } else {
            // Stopped before the end (or no run left for it): the search's best, on its own
            // model, where it is nearer the goals than the design.
            if (problem.stopRequested()) problem.noteStopped();
            if (winner->bestScore.goals < designScore.goals) {
                result.best = problem.mapping().geometry(winner->bestX.data());
                result.bestFigures = winner->bestFigures;
                result.bestSegments = settings.searchSegments;
                result.winningStart = winner->index();
            }
        }
    }
    result.finalRuns = 1 + finalRuns;
    result.verdicts = judge(goals, problem.limits(), result.bestFigures);
    result.met = allMet(result.verdicts);
    result.runs = problem.runs();
    result.stopped = problem.stopped();
    return result;
}

} // namespace antena
