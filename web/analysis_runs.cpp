#include "web/analysis_runs.h"

#include "analysis/nec_output.h"
#include "analysis/nec_text.h"

#include <string_view>
#include <utility>

namespace antena {
namespace {

// The last line with text in it, as nec2c wrote it (whoever shows it escapes it), cut to a
// length a message line can hold.
std::string lastLine(std::string_view text) {
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) return {};
    const std::size_t start = text.find_last_of('\n', end);
    return quotedLine(text.substr(start == std::string_view::npos ? 0 : start + 1));
}

} // namespace

Result<std::string> runOutput(const ReportedRun& run) {
    if (!run.status) return Failure{run.failure.empty() ? "nec2c gave no result" : run.failure};
    // A text past the bound is not read, as the terminal's simulator refuses it.
    const bool tooLarge = run.output.size() > longestSimulatorOutput;
    if (*run.status != 0) {
        std::string why = tooLarge ? std::string() : lastLine(run.output);
        if (why.empty() && run.errors.size() <= longestSimulatorOutput) why = lastLine(run.errors);
        return Failure{"nec2c failed (exit status " + std::to_string(*run.status) + ")" +
                       (why.empty() ? "" : ": " + why)};
    }
    if (tooLarge)
        return Failure{"cannot read the simulator's output: it is larger than " +
                       std::to_string(longestSimulatorOutput / (1024 * 1024)) + " MiB"};
    return run.output;
}

void RunBook::record(std::string deckText, ReportedRun run) {
    const std::lock_guard lock(mutex_);
    runs_.try_emplace(std::move(deckText), Entry{std::move(run), std::nullopt});
}

void RunBook::startPass() {
    const std::lock_guard lock(mutex_);
    asked_.clear();
}

void RunBook::clear() {
    const std::lock_guard lock(mutex_);
    runs_.clear();
    asked_.clear();
}

Result<NecOutput> RunBook::answer(const NecDeck& deck) {
    std::string text = deckText(deck);
    const std::lock_guard lock(mutex_);
    const auto found = runs_.find(text);
    if (found == runs_.end()) {
        bool known = false;
        for (const std::string& a : asked_) known = known || a == text;
        if (!known) asked_.push_back(std::move(text));
        return Failure{"nec2c has not run this deck yet"};
    }
    Entry& entry = found->second;
    if (!entry.read) {
        const Result<std::string> output = runOutput(entry.run);
        entry.read = output ? readNecOutput(*output, deck) : Result<NecOutput>(output.failure());
        entry.run.output.clear(); // read once: only the reading is kept
        entry.run.output.shrink_to_fit();
    }
    return *entry.read;
}

} // namespace antena
