// The page's analysis: the terminal's command line (--analyze, --match, --nec, --build-sheet,
// their plots and CSV) in a module of its own, which a worker runs in passes on the runs the
// page makes with nec2c (analysis_runs.h). Standard output and standard error of a pass, and
// the plots it writes, are files of the module's in-memory file system, which the worker
// reads when the pass is done.

#include "analysis/nec_output.h"
#include "app/command_front.h"
#include "web/analysis_runs.h"
#include "web/page_files.h"

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace antena {
namespace {

RunBook book;

// Nothing to read: the page's entries are on its command line.
class NoInput final : public StandardInput {
  public:
    Read read(char*, std::size_t) override { return {}; }
};

class AnalysisHost final : public CommandHost {
  public:
    std::vector<StringValue> environment() override { return {}; }
    StringValue defaultInterpreter() override { return {}; }
    bool outputTakesColors() override { return false; }
    std::unique_ptr<FileReader> dataFiles() override { return std::make_unique<PageFiles>(); }
    HostFeatures features() override { return hostSimulates; }
    Result<std::unique_ptr<AntennaSimulator>> simulator(std::optional<double>) override {
        // The page's runs have the limits of its nec2c runner.
        return std::unique_ptr<AntennaSimulator>(std::make_unique<BookedSimulator>(book));
    }
    std::unique_ptr<StandardInput> standardInput() override { return std::make_unique<NoInput>(); }
    int runInteractive(const Settings&) override {
        std::fputs("antena: the page's analysis has no interactive calculator\n", stderr);
        return 2;
    }
};

} // namespace
} // namespace antena

extern "C" {

// One pass of the command line of `count` arguments, each ended by a NUL, into the files
// named (standard output, then standard error); its exit status. The decks it had no run
// for are asked() afterwards: while there are any, the pass's output is not the analysis's.
EMSCRIPTEN_KEEPALIVE int antena_analysis_pass(const char* words, int count, const char* out,
                                              const char* err) {
    using namespace antena;
    std::vector<std::string_view> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.emplace_back(words);
        words += arguments.back().size() + 1;
    }
    if (std::freopen(out, "w", stdout) == nullptr || std::freopen(err, "w", stderr) == nullptr)
        return -1;
    book.startPass();
    AnalysisHost host;
    const int status = runCommandLine(arguments, host);
    std::fflush(stdout);
    std::fflush(stderr);
    return status;
}

EMSCRIPTEN_KEEPALIVE int antena_analysis_asked_count() {
    return static_cast<int>(antena::book.asked().size());
}

// The text of the deck asked for, NUL-ended.
EMSCRIPTEN_KEEPALIVE const char* antena_analysis_asked(int i) {
    return antena::book.asked().at(static_cast<std::size_t>(i)).c_str();
}

// The run of a deck as the page's nec2c worker reported it: the status (-1: none, and
// `failure` says why), the output file and standard error.
EMSCRIPTEN_KEEPALIVE void antena_analysis_record(const char* deck, int status, const char* output,
                                                 int outputSize, const char* errors,
                                                 const char* failure) {
    antena::ReportedRun run;
    if (status >= 0) run.status = status;
    run.output.assign(output, static_cast<std::size_t>(outputSize));
    run.errors = errors; // NUL-ended: cut at the bound by the worker, like the output
    run.failure = failure;
    antena::book.record(deck, std::move(run));
}

// The most of a run's output or standard error worth handing over: one byte past it is
// enough to tell it is too large.
EMSCRIPTEN_KEEPALIVE int antena_analysis_longest_output() {
    return static_cast<int>(antena::longestSimulatorOutput);
}

EMSCRIPTEN_KEEPALIVE void antena_analysis_forget() {
    antena::book.clear();
}

// Whether this build's command line has the option (and the page can use it).
EMSCRIPTEN_KEEPALIVE int antena_analysis_has_option(const char* name) {
    using namespace antena;
    const std::string_view wanted = name;
    for (const OptionRow& row : optionTable())
        if (row.name == wanted) return (row.needs & ~HostFeatures{hostSimulates}) == 0 ? 1 : 0;
    return 0;
}
}
