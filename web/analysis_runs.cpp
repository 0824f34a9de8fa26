#include "web/analysis_runs.h"

#include "analysis/nec_text.h"

#include <utility>

namespace antena {
namespace {

// The last line with text in it, as nec2c wrote it (whoever shows it escapes it), cut to a
// length a message line can hold.
std::string lastLine(const std::string& text) {
    constexpr std::size_t longest = 200;
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return {};
    std::size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    start = text.find_first_not_of(" \t", start);
    std::string line = text.substr(start, end + 1 - start);
    if (line.size() > longest) line = line.substr(0, longest) + "...";
    return line;
}

} // namespace

Result<std::string> runOutput(const ReportedRun& run) {
    if (!run.status) return Failure{run.failure.empty() ? "nec2c gave no result" : run.failure};
    if (*run.status != 0) {
        std::string why = lastLine(run.output);
        if (why.empty()) why = lastLine(run.errors);
        return Failure{"nec2c failed (exit status " + std::to_string(*run.status) + ")" +
                       (why.empty() ? "" : ": " + why)};
    }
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
