#include "app/analysis_mode.h"

#include "analysis/analyze.h"
#include "analysis/build_sheet.h"
#include "app/print_mode.h"
#include "portable/escaped_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

namespace antena {
namespace {

std::optional<double> readMillimetres(std::string_view text) {
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A time in seconds above zero, up to about eleven days (a limit, not a schedule).
std::optional<double> readSeconds(std::string_view text) {
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    if (!(value > 0) || !(value <= 1e6)) return std::nullopt;
    return value;
}

void reportFailure(std::FILE* err, std::string_view entry, const std::string& message) {
    std::fputs(failureLine(entry, message).c_str(), err);
}

// EPS,SIGMA: a dielectric constant of 1 or more and a conductivity of 0 or more, in S/m.
std::optional<std::pair<double, double>> readGround(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    double eps = 0, sigma = 0;
    const char* end = text.data() + text.size();
    auto a = std::from_chars(text.data(), text.data() + comma, eps);
    auto b = std::from_chars(text.data() + comma + 1, end, sigma);
    if (a.ec != std::errc{} || a.ptr != text.data() + comma || b.ec != std::errc{} || b.ptr != end)
        return std::nullopt;
    if (!(eps >= 1) || !(sigma >= 0) || !std::isfinite(eps) || !std::isfinite(sigma))
        return std::nullopt;
    return std::pair{eps, sigma};
}

DeckOptions optionsFor(Single frequencyMHz, const EntryValues& v, const AnalysisRequest& request) {
    DeckOptions options = deckOptionsFor(
        frequencyMHz, v.results, request.diameterMm.value_or(defaultDiameterMm(frequencyMHz)));
    if (request.heightM) {
        GroundModel g;
        g.heightM = *request.heightM;
        if (request.groundEps)
            std::tie(g.relativePermittivity, g.conductivity) = *request.groundEps;
        g.perfect = request.perfectGround;
        options.ground = g;
    }
    return options;
}

bool writeText(std::FILE* out, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// Standard output that could not take everything (a full disk, a closed pipe) is a failure.
int outputStatus(int status, std::FILE* out, std::FILE* err) {
    if (std::fflush(out) == 0 && !std::ferror(out)) return status;
    std::fprintf(err, "antena: cannot write the output: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

bool takeAnalysisOption(const std::vector<std::string_view>& arguments, std::size_t& index,
                        AnalysisRequest& request, std::string& problem) {
    std::string_view arg = arguments[index];
    if (arg == "--nec") {
        request.deck = true;
        return true;
    }
    if (arg == "--analyze") {
        request.analyze = true;
        return true;
    }
    for (auto [name, flag] : {std::pair{"--match", &AnalysisRequest::match},
                              std::pair{"--bandwidth", &AnalysisRequest::bandwidth},
                              std::pair{"--build-sheet", &AnalysisRequest::buildSheet}})
        if (arg == name) {
            request.*flag = true;
            return true;
        }
    for (std::string_view name : {std::string_view("--diameter"), std::string_view("--pattern"),
                                  std::string_view("--units"), std::string_view("--height"),
                                  std::string_view("--ground"), std::string_view("--timeout")}) {
        std::optional<std::string_view> value;
        if (arg == name) {
            if (index + 1 >= arguments.size()) {
                problem = "antena: " + std::string(name) + " needs a value (try 'antena --help')";
                return true;
            }
            value = arguments[++index];
        } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                   arg[name.size()] == '=') {
            value = arg.substr(name.size() + 1);
        } else {
            continue;
        }
        if (name == "--units") {
            if (*value == "metric")
                request.units = Units::Metric;
            else if (*value == "imperial")
                request.units = Units::Imperial;
            else
                problem = "antena: --units is metric or imperial, not '" +
                          escapeControlBytes(*value) + "'";
        } else if (name == "--timeout") {
            if (auto seconds = readSeconds(*value))
                request.timeoutSeconds = seconds;
            else
                problem = "antena: --timeout needs a number of seconds above zero, not '" +
                          escapeControlBytes(*value) + "'";
        } else if (name == "--height") {
            if (auto m = readMillimetres(*value))
                request.heightM = m;
            else
                problem = "antena: --height needs a height in metres above zero, not '" +
                          escapeControlBytes(*value) + "'";
        } else if (name == "--ground") {
            if (*value == "perfect")
                request.perfectGround = true;
            else if (auto g = readGround(*value))
                request.groundEps = g;
            else
                problem = "antena: --ground needs EPS,SIGMA (a dielectric constant of 1 or more "
                          "and a conductivity in S/m of 0 or more) or 'perfect', not '" +
                          escapeControlBytes(*value) + "'";
        } else if (name == "--pattern") {
            if (value->empty())
                problem = "antena: --pattern needs a file name";
            else
                request.patternFile = *value;
        } else if (auto mm = readMillimetres(*value)) {
            request.diameterMm = mm;
        } else {
            problem = "antena: --diameter needs a diameter in millimetres above zero, not '" +
                      escapeControlBytes(*value) + "'";
        }
        return true;
    }
    return false;
}

std::optional<std::string> analysisProblem(const AnalysisRequest& r, bool csv,
                                           std::size_t entries) {
    if (r.deck && r.analyze) return "antena: --nec and --analyze do not go together";
    if (r.deck && csv) return "antena: --nec writes a deck, not CSV";
    if (r.deck && entries != 1) return "antena: --nec needs exactly one FREQ";
    if (r.analyze && entries == 0) return "antena: --analyze needs at least one FREQ";
    if (!r.deck && !r.analyze && (r.diameterMm || r.patternFile))
        return "antena: --diameter and --pattern go with --nec or --analyze";
    if (r.deck && r.patternFile) return "antena: --pattern goes with --analyze";
    if ((r.match || r.bandwidth) && !r.analyze)
        return "antena: --match and --bandwidth go with --analyze";
    if (r.buildSheet && r.analyze && csv)
        return "antena: --build-sheet does not go into the CSV of --analyze (--build-sheet --csv "
               "gives the cut list as CSV)";
    if (r.buildSheet && !r.deck && !r.analyze && entries == 0)
        return "antena: --build-sheet needs at least one FREQ";
    if (r.units && !r.buildSheet && !r.match)
        return "antena: --units goes with --build-sheet or --match";
    if (!r.analyze && r.heightM) return "antena: --height goes with --analyze";
    if ((r.groundEps || r.perfectGround) && !r.heightM)
        return "antena: --ground goes with --height";
    if (!r.analyze && r.timeoutSeconds) return "antena: --timeout goes with --analyze";
    return std::nullopt;
}

int writeDeck(std::string_view entry, const AnalysisRequest& request, std::FILE* out,
              std::FILE* err) {
    auto values = entryValues(entry);
    if (auto* problem = std::get_if<std::string>(&values)) {
        reportFailure(err, entry, *problem);
        return 1;
    }
    const EntryValues& v = std::get<EntryValues>(values);
    const DeckOptions options = optionsFor(v.frequencyMHz, v, request);
    if (auto problem = deckProblem(v.frequencyMHz, v.results, options)) {
        reportFailure(err, entry, *problem);
        return 1;
    }
    std::string deck = writeNecDeck(v.frequencyMHz, v.results, options);
    if (request.buildSheet)
        deck = withComments(deck, formatBuildSheet(buildSheet(v.frequencyMHz, v.results),
                                                   request.units.value_or(Units::Metric)));
    writeText(out, deck);
    return outputStatus(0, out, err);
}

int writeBuildSheets(EntrySource& entries, const AnalysisRequest& request, bool csv, std::FILE* out,
                     std::FILE* err) {
    const Units units = request.units.value_or(Units::Metric);
    int status = 0;
    bool written = false;
    if (csv) writeText(out, buildSheetCsvHeader(units));
    while (const auto next = entries.next()) {
        const std::string_view entry = *next;
        auto values = entryValues(entry);
        std::string problem;
        if (auto* p = std::get_if<std::string>(&values))
            problem = *p;
        else if (auto p2 = buildSheetProblem(std::get<EntryValues>(values).frequencyMHz))
            problem = *p2;
        if (!problem.empty()) {
            reportFailure(err, entry, problem);
            status = 1;
            continue;
        }
        const EntryValues& v = std::get<EntryValues>(values);
        const BuildSheet sheet = buildSheet(v.frequencyMHz, v.results);
        if (csv) {
            writeText(out, formatBuildSheetCsv(entry, sheet, units));
        } else {
            if (written) writeText(out, "\n");
            writeText(out, formatBuildSheet(sheet, units));
            written = true;
        }
    }
    if (reportReadError(entries, err)) status = 1;
    return outputStatus(status, out, err);
}

std::string failureLine(std::string_view entry, const std::string& message) {
    return "antena: entry '" + escapeControlBytes(entry) + "': " + escapeControlBytes(message) +
           "\n";
}

namespace {

// One entry's analysis, from its reading to its report.
struct Job {
    std::string entry; // a copy: the source's text lasts only until its next entry
    std::optional<AnalysedDesign> design;
    std::string problem;  // why there is no design
    bool missing = false; // the simulator is not there at all
    bool skipped = false; // not analysed: the run had stopped
    bool done = false;
};

// The simulator as one job sees it: says whether a run found it missing.
class JobSimulator final : public AntennaSimulator {
  public:
    explicit JobSimulator(AntennaSimulator& inner) : inner_(inner) {}
    std::variant<std::string, SimulatorFailure> simulate(std::string_view deck) override {
        auto run = inner_.simulate(deck);
        if (auto* failure = std::get_if<SimulatorFailure>(&run); failure && failure->missing)
            missing_ = true;
        return run;
    }
    bool missing() const { return missing_; }

  private:
    AntennaSimulator& inner_;
    std::atomic<bool> missing_{false}; // a job's runs may go at once
};

// At most `limit` runs at once, whichever jobs and threads they come from (one job may run
// several of its decks at once).
class BoundedSimulator final : public AntennaSimulator {
  public:
    BoundedSimulator(AntennaSimulator& inner, unsigned limit) : inner_(inner), free_(limit) {}
    std::variant<std::string, SimulatorFailure> simulate(std::string_view deck) override {
        {
            std::unique_lock lock(mutex_);
            freed_.wait(lock, [&] { return free_ > 0; });
            --free_;
        }
        struct Release {
            BoundedSimulator& owner;
            ~Release() {
                {
                    const std::lock_guard lock(owner.mutex_);
                    ++owner.free_;
                }
                owner.freed_.notify_one();
            }
        } release{*this};
        return inner_.simulate(deck);
    }

  private:
    AntennaSimulator& inner_;
    std::mutex mutex_;
    std::condition_variable freed_;
    unsigned free_;
};

StudyRequest studyOf(const AnalysisRequest& r) {
    return {r.match, r.bandwidth, r.units.value_or(Units::Metric)};
}

void analyse(Job& job, const AnalysisRequest& request, AntennaSimulator& simulator) {
    try {
        auto values = entryValues(job.entry);
        if (auto* problem = std::get_if<std::string>(&values)) {
            job.problem = *problem;
            return;
        }
        const EntryValues& v = std::get<EntryValues>(values);
        JobSimulator jobSimulator(simulator);
        auto analysed =
            analyseDesign(job.entry, v.frequencyMHz, v.results,
                          optionsFor(v.frequencyMHz, v, request), jobSimulator, studyOf(request));
        job.missing = jobSimulator.missing();
        if (auto* problem = std::get_if<std::string>(&analysed))
            job.problem = std::move(*problem);
        else
            job.design = std::move(std::get<AnalysedDesign>(analysed));
    } catch (const std::exception& e) {
        job.problem = e.what();
    }
}

class ParallelAnalysis {
  public:
    ParallelAnalysis(const AnalysisRequest& request, bool csv, AntennaSimulator& simulator,
                     std::FILE* out, std::FILE* err, unsigned workers)
        : request_(request), csv_(csv), simulator_(simulator), out_(out), err_(err),
          workers_(workers), window_(2 * static_cast<std::size_t>(workers)) {}
    ParallelAnalysis(const ParallelAnalysis&) = delete;
    ParallelAnalysis& operator=(const ParallelAnalysis&) = delete;
    ~ParallelAnalysis() { finish(); }

    // Reads the entries as room comes free; false once no more are wanted.
    void run(EntrySource& entries) {
        if (csv_) writeText(out_, analysisCsvHeaderWith(studyOf(request_)));
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The reports written so far reach their reader before the input is waited for.
                if (entries.mayWait() && !printing_) std::fflush(out_);
                roomOrStop_.wait(lock, [&] { return stop_ || held_.size() < window_; });
                if (stop_) break;
            }
            const auto entry = entries.next();
            if (!entry) break;
            add(std::string(*entry));
        }
        finish();
    }

    int status() const { return status_; }
    // The errno of the first failed write of a report (errno is the writer thread's own).
    int writeError() const { return writeError_; }
    std::vector<AnalysedDesign>& designs() { return designs_; }

  private:
    void add(std::string entry) {
        auto job = std::make_unique<Job>();
        job->entry = std::move(entry);
        Job* raw = job.get();
        std::unique_lock<std::mutex> lock(mutex_);
        held_.push_back(std::move(job));
        waiting_.push_back(raw);
        if (idle_ < waiting_.size() && pool_.size() < workers_) {
            try {
                pool_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                if (pool_.empty()) { // no thread at all: the entry is analysed here
                    waiting_.pop_back();
                    lock.unlock();
                    analyse(*raw, request_, simulator_);
                    lock.lock();
                    completed(raw, lock);
                    return;
                }
            }
        }
        jobWaiting_.notify_one();
    }

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            jobWaiting_.wait(lock, [&] { return closing_ || !waiting_.empty(); });
            --idle_;
            if (waiting_.empty()) return;
            Job* job = waiting_.front();
            waiting_.pop_front();
            if (stop_) {
                job->skipped = true; // nothing more is reported once the run has stopped
            } else {
                lock.unlock();
                analyse(*job, request_, simulator_);
                lock.lock();
            }
            completed(job, lock);
        }
    }

    // Marks the job done; whoever finds the first held job done writes out every done one
    // from the front, in order, while the others go on.
    void completed(Job* job, std::unique_lock<std::mutex>& lock) {
        job->done = true;
        if (job->missing) stop_ = true;
        if (printing_) return;
        printing_ = true;
        while (!held_.empty() && held_.front()->done) {
            std::unique_ptr<Job> front = std::move(held_.front());
            held_.pop_front();
            roomOrStop_.notify_all();
            lock.unlock();
            write(std::move(front));
            lock.lock();
        }
        printing_ = false;
        if (std::ferror(out_)) stop_ = true; // nobody reads what comes next
        roomOrStop_.notify_all();
    }

    // Only one thread at a time (printing_), in entry order.
    void write(std::unique_ptr<Job> job) {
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
            std::fflush(out_); // in order with the reports before it, when both go to one place
            reportFailure(err_, job->entry, job->problem);
            status_ = 1;
            return;
        }
        AnalysedDesign& design = *job->design;
        if (csv_) {
            writeText(out_, formatCsvRows(design));
        } else {
            if (reported_) writeText(out_, "\n");
            writeText(out_, formatReport(design));
            if (request_.buildSheet) {
                // The stored values again from the entry: the design keeps only its figures.
                const auto values = entryValues(job->entry);
                if (const auto* v = std::get_if<EntryValues>(&values)) {
                    writeText(out_, "\n");
                    writeText(out_,
                              formatBuildSheet(buildSheet(v->frequencyMHz, v->results,
                                                          design.study ? &*design.study : nullptr),
                                               studyOf(request_).units));
                }
            }
            reported_ = true;
        }
        if (std::fflush(out_) != 0 && writeError_ == 0) writeError_ = errno;
        if (request_.patternFile) {
            designs_.push_back(std::move(design));
            keptEntries_.push_back(std::move(job)); // the design's entry points into it
        }
    }

    void finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        jobWaiting_.notify_all();
        for (std::thread& t : pool_) t.join();
        pool_.clear();
    }

    const AnalysisRequest& request_;
    const bool csv_;
    AntennaSimulator& simulator_;
    std::FILE* out_;
    std::FILE* err_;
    const std::size_t workers_;
    const std::size_t window_;

    std::mutex mutex_;
    std::condition_variable jobWaiting_, roomOrStop_;
    std::deque<std::unique_ptr<Job>> held_; // read and not yet written, in entry order
    std::deque<Job*> waiting_;              // not yet started
    std::vector<std::thread> pool_;
    std::size_t idle_ = 0;
    bool closing_ = false, stop_ = false, printing_ = false;

    // The writer's (printing_ hands it from thread to thread under the mutex).
    int status_ = 0;
    int writeError_ = 0;
    bool reported_ = false, missingSaid_ = false;
    std::vector<AnalysedDesign> designs_;
    std::vector<std::unique_ptr<Job>> keptEntries_;
};

} // namespace

int runAnalysis(EntrySource& entries, const AnalysisRequest& request, bool csv,
                AntennaSimulator& simulator, std::FILE* out, std::FILE* err, unsigned workers) {
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    BoundedSimulator bounded(simulator, workers);
    ParallelAnalysis analysis(request, csv, bounded, out, err, workers);
    analysis.run(entries);
    int status = analysis.status();
    if (reportReadError(entries, err)) status = 1;
    if (analysis.writeError() != 0) errno = analysis.writeError(); // for the message
    if (request.patternFile) {
        std::vector<AnalysedDesign>& designs = analysis.designs();
        if (designs.empty()) {
            std::fprintf(err, "antena: no pattern to write to '%s'\n",
                         escapeControlBytes(*request.patternFile).c_str());
            return outputStatus(1, out, err);
        }
        const std::string path(*request.patternFile);
        const std::string svg = formatPatternSvg(designs);
        std::FILE* file = std::fopen(path.c_str(), "w");
        bool written = file && writeText(file, svg);
        int error = errno;
        if (file && std::fclose(file) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) {
            std::fprintf(err, "antena: cannot write '%s': %s\n", escapeControlBytes(path).c_str(),
                         std::strerror(error));
            status = 1;
        }
    }
    return outputStatus(status, out, err);
}

} // namespace antena
