#include "app/analysis_mode.h"

#include "analysis/analyze.h"
#include "analysis/build_sheet.h"
#include "analysis/job_scheduler.h"
#include "analysis/nec_text.h"
#include "analysis/optimisation_report.h"
#include "analysis/optimiser.h"
#include "analysis/pattern_plot.h"
#include "analysis/report.h"
#include "analysis/swr_plot.h"
#include "analysis/yagi_simulation.h"
#include "app/progress_line.h"
#include "portable/escaped_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace antena {
namespace {

// One entry's analysis, from its reading to its report.
struct EntryJob {
    std::string entry; // a copy: the source's text lasts only until its next entry
    std::string keys;  // what it types into the line editor (EntrySource::typed)
    std::optional<EntryValues> values;
    std::optional<AnalysedDesign> design; // with --optimize, the retuned one's, if asked for
    std::optional<RetunedDesign> retuned; // --optimize
    std::optional<NecDeck> deck;          // --optimize --nec: the retuned antenna's
    std::string problem;                  // why there is no design
    bool missing = false;                 // the simulator is not there at all
    bool skipped = false;                 // not analysed: the run had stopped
    bool done = false;
};

// What every entry's job shares.
struct Shared {
    const AnalysisRequest& request;
    AntennaSimulator& simulator;
    JobScheduler& jobs;
    ProgressLine& progress;
    const std::atomic<bool>* stop;
};

void fail(EntryJob& job, const Failure& failure) {
    job.problem = failure.message;
    job.missing = failure.simulatorMissing;
}

void analyse(EntryJob& job, const Shared& shared) {
    const AnalysisRequest& request = shared.request;
    try {
        Result<EntryValues> values = entryValues(job.keys);
        if (!values) {
            job.problem = values.message();
            return;
        }
        job.values = *values;
        Result<AnalysedDesign> analysed = analyseDesign(
            job.entry, values->frequencyMHz, values->results, deckOptionsFor(*values, request),
            shared.simulator, shared.jobs, studyOf(request));
        if (!analysed)
            fail(job, analysed.failure());
        else
            job.design = std::move(*analysed);
    } catch (const std::exception& e) {
        job.problem = e.what();
    }
}

// The band's frequencies for --band: no more than half a percent of FREQ apart where a few
// can do it, at least five, at most eleven (each is a frequency of every run).
int bandPoints(double mhz, double low, double high) {
    const double steps = std::ceil((high - low) / (0.005 * mhz) - 1e-9);
    return static_cast<int>(std::clamp(steps + 1, 5.0, 11.0));
}

// --optimize: the design retuned on its boom, then what the request asks of the retuned one.
void optimise(EntryJob& job, const Shared& shared) {
    const AnalysisRequest& request = shared.request;
    Result<EntryValues> values = entryValues(job.keys);
    if (!values) {
        job.problem = values.message();
        return;
    }
    job.values = *values;
    const Single mhz = values->frequencyMHz;
    const DeckOptions asked = deckOptionsFor(*values, request);
    DeckOptions options = asked;
    options.ground.reset(); // the goals hold in free space
    if (Result<void> check = checkDesignDeck(mhz, values->results, options); !check) {
        fail(job, check.failure());
        return;
    }
    const YagiGeometry design = designGeometry(values->results, options.diameterMm);
    OptimiserSettings settings;
    settings.budget = request.budget.value_or(defaultBudget);
    settings.cutDecimals = cutDecimals(mhz);
    // One segmentation by the rule for every candidate the lengths' ranges allow.
    const auto [shortest, longest] =
        std::minmax_element(design.lengthsM.begin(), design.lengthsM.end());
    settings.finalSegments =
        chosenSegments(mhz, *shortest * (1 - settings.lengthRange),
                       *longest * (1 + settings.lengthRange), options.diameterMm)
            .value_or(options.segments);
    settings.searchSegments = std::min(settings.searchSegments, settings.finalSegments);
    settings.stop = shared.stop;
    std::atomic<int> made{0};
    settings.progress = [&](int) {
        ++made;
        shared.progress.ran();
    };
    const double frequency = shortestDecimal(mhz);
    OptimisationGoals goals =
        request.bandMHz
            ? goalsOverBand(frequency, request.bandMHz->first, request.bandMHz->second,
                            bandPoints(frequency, request.bandMHz->first, request.bandMHz->second))
            : goalsAround(frequency);
    // As short as the deck's frequencies: 14.342, not 14.342000000000001.
    for (double& f : goals.bandMHz) f = shortestDecimal(static_cast<Single>(f));
    SimulatedYagi evaluator(shared.simulator);
    shared.progress.started(settings.budget);
    Result<OptimisationResult> result = Failure{""};
    try {
        result = optimiseYagi(design, goals, evaluator, settings, shared.jobs);
    } catch (...) {
        shared.progress.finished(made.load(), settings.budget);
        throw;
    }
    shared.progress.finished(made.load(), settings.budget);
    if (!result) {
        fail(job, result.failure());
        return;
    }
    job.retuned = RetunedDesign{job.entry,
                                frequency,
                                goals,
                                std::move(*result),
                                settings.budget,
                                settings.finalSegments,
                                *settings.cutDecimals};
    const OptimisationResult& r = job.retuned->result;

    DeckOptions retuned = options;
    retuned.retuned = retunedElements(r.best);
    retuned.segments = settings.finalSegments;
    if (Result<void> check = checkDesignDeck(mhz, values->results, retuned); !check) {
        fail(job, check.failure());
        return;
    }
    if (request.deck) {
        NecDeck deck = designDeck(mhz, values->results, retuned);
        const std::vector<std::string> summary = retuneSummary(*job.retuned);
        deck.comments.insert(deck.comments.end(), summary.begin(), summary.end());
        if (request.buildSheet)
            deck =
                withSheet(std::move(deck),
                          formatBuildSheet(retunedBuildSheet(mhz, values->results, *retuned.retuned,
                                                             job.retuned->decimals),
                                           unitsOf(request)));
        job.deck = std::move(deck);
    }
    // Its full analysis, unless the run was stopped: then the best so far is all there is.
    if (request.analyze && !r.stopped) {
        retuned.ground = asked.ground;
        Result<AnalysedDesign> analysed =
            analyseDesign(job.entry, mhz, values->results, retuned, shared.simulator, shared.jobs,
                          studyOf(request));
        if (!analysed)
            fail(job, analysed.failure());
        else
            job.design = std::move(*analysed);
    }
}

// The entries read as room comes free, each analysed as a job, the reports written in order.
class OrderedReports {
  public:
    OrderedReports(const AnalysisRequest& request, bool csv, AntennaSimulator& simulator,
                   Output& out, std::FILE* err, unsigned threads, const AnalysisRun& run)
        : request_(request), csv_(csv), simulator_(simulator), out_(out), err_(err),
          window_(2 * static_cast<std::size_t>(threads)), stop_(run.stop),
          progress_(err, run.progress && request.optimize,
                    run.clock ? run.clock : ProgressLine::Clock(ProgressLine::steadySeconds)),
          jobs_(threads) {}

    // Until the entries end or no more are wanted; every job is done on return.
    void run(EntrySource& entries) {
        if (csv_) out_.write(csvHeader());
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The reports written so far reach their reader before the input is waited for.
                if (entries.mayWait() && !printing_) out_.flush();
                roomOrStop_.wait(lock, [&] { return stopped() || held_.size() < window_; });
                if (stopped()) break;
            }
            const auto entry = entries.next();
            if (!entry) break;
            add(std::string(*entry), std::string(entries.typed(*entry)));
        }
        std::unique_lock<std::mutex> lock(mutex_);
        roomOrStop_.wait(lock, [&] { return held_.empty() && !printing_; });
    }

    int status() const { return status_; }
    const std::vector<AnalysedDesign>& designs() const { return designs_; }

  private:
    void add(std::string entry, std::string keys) {
        auto job = std::make_unique<EntryJob>();
        job->entry = std::move(entry);
        job->keys = std::move(keys);
        EntryJob* raw = job.get();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            held_.push_back(std::move(job));
        }
        jobs_.launch([this, raw] {
            bool stopped = false;
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                stopped = this->stopped();
            }
            const Shared shared{request_, simulator_, jobs_, progress_, stop_};
            if (stopped)
                raw->skipped = true; // nothing more is reported once the run has stopped
            else if (request_.optimize)
                optimiseGuarded(*raw, shared);
            else
                analyse(*raw, shared);
            std::unique_lock<std::mutex> lock(mutex_);
            completed(raw, lock);
        });
    }

    static void optimiseGuarded(EntryJob& job, const Shared& shared) {
        try {
            optimise(job, shared);
        } catch (const std::exception& e) {
            job.problem = e.what();
        }
    }

    // The run has stopped: an entry found the simulator missing, a write failed, or an
    // ending signal came. Under the mutex.
    bool stopped() const { return failed_ || (stop_ && stop_->load()); }

    std::string csvHeader() const {
        if (!request_.optimize) return analysisCsvHeaderWith(studyOf(request_));
        if (request_.buildSheet) return buildSheetCsvHeader(unitsOf(request_));
        if (request_.analyze) return analysisCsvHeaderWith(studyOf(request_));
        return retuneCsvHeader(unitsOf(request_));
    }

    // Marks the job done; whoever finds the first held job done writes out every done one
    // from the front, in order, while the others go on.
    void completed(EntryJob* job, std::unique_lock<std::mutex>& lock) {
        job->done = true;
        if (job->missing) failed_ = true;
        if (printing_) return;
        printing_ = true;
        while (!held_.empty() && held_.front()->done) {
            std::unique_ptr<EntryJob> front = std::move(held_.front());
            held_.pop_front();
            roomOrStop_.notify_all();
            lock.unlock();
            write(std::move(front));
            lock.lock();
        }
        printing_ = false;
        if (out_.failed()) failed_ = true; // nobody reads what comes next
        roomOrStop_.notify_all();
    }

    // Only one thread at a time (printing_), in entry order.
    void write(std::unique_ptr<EntryJob> job) {
        progress_.aside([&] { writeAside(std::move(job)); });
    }

    void writeAside(std::unique_ptr<EntryJob> job) {
        if (job->skipped) {
            status_ = 1;
            return;
        }
        if (job->missing) {
            if (!missingSaid_)
                std::fprintf(err_, "antena: %s\n", escapeControlBytes(job->problem).c_str());
            missingSaid_ = true;
            status_ = 1;
            return;
        }
        if (!job->design && !job->retuned) {
            out_.flush(); // in order with the reports before it, when both go to one place
            reportFailure(err_, job->entry, job->problem);
            status_ = 1;
            return;
        }
        if (job->retuned) {
            writeRetuned(*job);
        } else {
            AnalysedDesign& design = *job->design;
            if (csv_) {
                out_.write(formatCsvRows(design));
            } else {
                if (reported_) out_.write("\n");
                out_.write(formatReport(design));
                if (request_.buildSheet) {
                    out_.write("\n");
                    out_.write(
                        formatBuildSheet(buildSheet(job->values->frequencyMHz, job->values->results,
                                                    design.study ? &*design.study : nullptr),
                                         unitsOf(request_)));
                }
                reported_ = true;
            }
        }
        out_.flush();
        if ((request_.patternFile || request_.swrPlotFile) && job->design) {
            designs_.push_back(std::move(*job->design));
            keptEntries_.push_back(std::move(job)); // the design's entry points into it
        }
    }

    // --optimize: what the request asks of the retuned antenna; a goal missed is said on
    // standard error too, and fails the entry.
    void writeRetuned(const EntryJob& job) {
        const RetunedDesign& retuned = *job.retuned;
        const Units units = unitsOf(request_);
        const BuildSheet sheet =
            retunedBuildSheet(job.values->frequencyMHz, job.values->results,
                              retunedElements(retuned.result.best), retuned.decimals);
        if (job.deck) {
            out_.write(deckText(*job.deck));
        } else if (csv_ && request_.buildSheet) {
            out_.write(formatBuildSheetCsv(job.entry, sheet, units));
        } else if (csv_ && job.design) {
            out_.write(formatCsvRows(*job.design));
        } else if (csv_) {
            out_.write(formatRetuneCsv(retuned, units));
        } else {
            if (reported_) out_.write("\n");
            out_.write(formatRetuneReport(retuned, units));
            if (job.design) {
                out_.write("\n");
                out_.write(formatReport(*job.design));
            }
            if (request_.buildSheet) {
                out_.write("\n");
                out_.write(formatBuildSheet(sheet, units));
            }
            reported_ = true;
        }
        if (!job.problem.empty()) {
            // The retuned antenna's own analysis failed after the optimisation.
            out_.flush();
            reportFailure(err_, job.entry, job.problem);
            status_ = 1;
        } else if (!retuned.result.met) {
            out_.flush();
            reportFailure(err_, job.entry,
                          retuned.result.stopped
                              ? std::string("stopped before the goals were met")
                              : "not every goal was met: " + missedGoalsText(retuned));
            status_ = 1;
        }
    }

    const AnalysisRequest& request_;
    const bool csv_;
    AntennaSimulator& simulator_;
    Output& out_;
    std::FILE* err_;
    // The most jobs held_ may contain; one being written has already left it.
    const std::size_t window_;

    const std::atomic<bool>* const stop_;
    ProgressLine progress_;

    std::mutex mutex_;
    std::condition_variable roomOrStop_;
    std::deque<std::unique_ptr<EntryJob>> held_; // read and not yet written, in entry order
    bool failed_ = false, printing_ = false;

    // The writer's (printing_ hands it from thread to thread under the mutex).
    int status_ = 0;
    bool reported_ = false, missingSaid_ = false;
    std::vector<AnalysedDesign> designs_;
    std::vector<std::unique_ptr<EntryJob>> keptEntries_;

    // Last: its threads are gone before anything they use.
    JobScheduler jobs_;
};

// A plot of the designs reported into the file asked for: `what` names it when there is none.
int writePlot(const std::vector<AnalysedDesign>& designs, std::string_view file, const char* what,
              std::string (*format)(const std::vector<AnalysedDesign>&), std::FILE* err) {
    if (designs.empty()) {
        std::fprintf(err, "antena: no %s to write to '%s'\n", what,
                     escapeControlBytes(file).c_str());
        return 1;
    }
    const std::string path(file);
    const std::string svg = format(designs);
    std::FILE* opened = std::fopen(path.c_str(), "w");
    int error = opened ? 0 : errno;
    if (opened) {
        Output plot(opened);
        plot.write(svg);
        plot.flush();
        error = plot.error();
        if (std::fclose(opened) != 0 && error == 0) error = errno;
    }
    if (error == 0) return 0;
    std::fprintf(err, "antena: cannot write '%s': %s\n", escapeControlBytes(path).c_str(),
                 std::strerror(error));
    return 1;
}

} // namespace

int runAnalysis(EntrySource& entries, const AnalysisRequest& request, bool csv,
                AntennaSimulator& simulator, Output& out, std::FILE* err, unsigned threads,
                const AnalysisRun& run) {
    OrderedReports reports(request, csv, simulator, out, err,
                           threads == 0 ? JobScheduler::perProcessor() : threads, run);
    reports.run(entries);
    int status = reports.status();
    if (reportReadError(entries, err)) status = 1;
    if (request.patternFile &&
        writePlot(reports.designs(), *request.patternFile, "pattern", formatPatternSvg, err) != 0)
        status = 1;
    if (request.swrPlotFile &&
        writePlot(reports.designs(), *request.swrPlotFile, "SWR curve", formatSwrSvg, err) != 0)
        status = 1;
    return status;
}

} // namespace antena
