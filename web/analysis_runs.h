// The page's simulator. The analysis runs in a module that cannot wait for nec2c, which runs
// in workers of its own, so the command line is run in passes: each pass answers every run
// from the runs the page has made so far and notes the decks it had no answer for; the page
// runs those (at once, on as many workers as it has) and runs the pass again, until a pass
// asks for nothing more. The analysis is a function of its runs' outputs alone, so that last
// pass makes the same report as one made while waiting for each run.
#pragma once

#include "analysis/simulator.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace antena {

// What the page's worker reported of one nec2c run: nec2c ran to its end (its exit status,
// its output file and its standard error), or there is a line saying why it did not.
struct ReportedRun {
    std::optional<int> status;
    std::string output;
    std::string errors;
    std::string failure; // when there is no status
};

// The runs made so far, by the text of their decks, and the decks asked for without one.
class RunBook {
  public:
    // A run made: what it gives from now on. A deck recorded again keeps its first run.
    void record(std::string deckText, ReportedRun run);
    // The pass that starts asks afresh.
    void startPass();
    // The decks of this pass that have no run yet, each once, in the order asked.
    const std::vector<std::string>& asked() const { return asked_; }
    // Every run forgotten.
    void clear();

    // The run of a deck read against it, or why there is none; a deck with no run yet is
    // noted as asked for, and fails for now.
    Result<NecOutput> answer(const NecDeck& deck);

  private:
    struct Entry {
        ReportedRun run;
        std::optional<Result<NecOutput>> read; // once read: the deck's text names its shape
    };
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> runs_;
    std::vector<std::string> asked_;
};

// nec2c's outcome as the terminal's simulator words it: the output when it ran to its end
// with status 0, else the line saying why not (the status and nec2c's last words).
Result<std::string> runOutput(const ReportedRun& run);

class BookedSimulator final : public AntennaSimulator {
  public:
    explicit BookedSimulator(RunBook& book) : book_(book) {}
    Result<NecOutput> simulate(const NecDeck& deck) override { return book_.answer(deck); }

  private:
    RunBook& book_;
};

} // namespace antena
