#include "app/analysis_mode.h"

#include "analysis/analyze.h"
#include "analysis/build_sheet.h"
#include "analysis/job_scheduler.h"
#include "analysis/pattern_plot.h"
#include "analysis/report.h"
#include "analysis/swr_plot.h"
#include "portable/escaped_text.h"

#include <cerrno>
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
    std::optional<AnalysedDesign> design;
    std::string problem;  // why there is no design
    bool missing = false; // the simulator is not there at all
    bool skipped = false; // not analysed: the run had stopped
    bool done = false;
};

void analyse(EntryJob& job, const AnalysisRequest& request, AntennaSimulator& simulator,
             JobScheduler& jobs) {
    try {
        Result<EntryValues> values = entryValues(job.keys);
        if (!values) {
            job.problem = values.message();
            return;
        }
        job.values = *values;
        Result<AnalysedDesign> analysed =
            analyseDesign(job.entry, values->frequencyMHz, values->results,
                          deckOptionsFor(*values, request), simulator, jobs, studyOf(request));
        if (!analysed) {
            job.problem = analysed.message();
            job.missing = analysed.failure().simulatorMissing;
        } else {
            job.design = std::move(*analysed);
        }
    } catch (const std::exception& e) {
        job.problem = e.what();
    }
}

// The entries read as room comes free, each analysed as a job, the reports written in order.
class OrderedReports {
  public:
    OrderedReports(const AnalysisRequest& request, bool csv, AntennaSimulator& simulator,
                   Output& out, std::FILE* err, unsigned threads)
        : request_(request), csv_(csv), simulator_(simulator), out_(out), err_(err),
          window_(2 * static_cast<std::size_t>(threads)), jobs_(threads) {}

    // Until the entries end or no more are wanted; every job is done on return.
    void run(EntrySource& entries) {
        if (csv_) out_.write(analysisCsvHeaderWith(studyOf(request_)));
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The reports written so far reach their reader before the input is waited for.
                if (entries.mayWait() && !printing_) out_.flush();
                roomOrStop_.wait(lock, [&] { return stop_ || held_.size() < window_; });
                if (stop_) break;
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
                stopped = stop_;
            }
            if (stopped)
                raw->skipped = true; // nothing more is reported once the run has stopped
            else
                analyse(*raw, request_, simulator_, jobs_);
            std::unique_lock<std::mutex> lock(mutex_);
            completed(raw, lock);
        });
    }

    // Marks the job done; whoever finds the first held job done writes out every done one
    // from the front, in order, while the others go on.
    void completed(EntryJob* job, std::unique_lock<std::mutex>& lock) {
        job->done = true;
        if (job->missing) stop_ = true;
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
        if (out_.failed()) stop_ = true; // nobody reads what comes next
        roomOrStop_.notify_all();
    }

    // Only one thread at a time (printing_), in entry order.
    void write(std::unique_ptr<EntryJob> job) {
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
        if (!job->design) {
            out_.flush(); // in order with the reports before it, when both go to one place
            reportFailure(err_, job->entry, job->problem);
            status_ = 1;
            return;
        }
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
        out_.flush();
        if (request_.patternFile || request_.swrPlotFile) {
            designs_.push_back(std::move(design));
            keptEntries_.push_back(std::move(job)); // the design's entry points into it
        }
    }

    const AnalysisRequest& request_;
    const bool csv_;
    AntennaSimulator& simulator_;
    Output& out_;
    std::FILE* err_;
    const std::size_t window_;

    std::mutex mutex_;
    std::condition_variable roomOrStop_;
    std::deque<std::unique_ptr<EntryJob>> held_; // read and not yet written, in entry order
    bool stop_ = false, printing_ = false;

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
                AntennaSimulator& simulator, Output& out, std::FILE* err, unsigned threads) {
    OrderedReports reports(request, csv, simulator, out, err,
                           threads == 0 ? JobScheduler::perProcessor() : threads);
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
