// The analysis of several entries: jobs on several threads, written in entry order, a
// bounded number held, a missing simulator said once, the simulator's text escaped.
#include "app/analysis_mode.h"
#include "app/batch_entries.h"
#include "tests/support/scripted_input.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace antena {
namespace {

// Takes over the stream: the writer left its position at the end, so it is rewound before reading,
// and fclose then removes the temporary file. Call it once per stream.
std::string readBack(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) s.append(buffer, n);
    std::fclose(f);
    return s;
}

// getline drops the line ends, and a final newline adds no empty element: "a\nb\n" gives two
// lines. That is why the size can serve as the number of messages.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The design frequency of a deck: the middle one of its FR cards, as it was typed (these
// tests type whole numbers).
std::string designOf(const NecDeck& deck) {
    std::vector<double> frequencies;
    for (const RunCard& card : deck.run)
        if (const auto* f = std::get_if<FrequencyCard>(&card)) frequencies.push_back(f->startMHz);
    if (frequencies.empty()) return "?";
    return std::to_string(std::lround(frequencies[frequencies.size() / 2]));
}

// Fails every run with a message naming the deck's design frequency, after a pause that
// makes the later entries finish first; counts the runs at once.
class SlowFailingSimulator : public AntennaSimulator {
  public:
    explicit SlowFailingSimulator(std::string extra = "", bool missing = false)
        : extra_(std::move(extra)), missing_(missing) {}
    Result<NecOutput> simulate(const NecDeck& deck) override {
        const int now = ++running_;
        int seen = most_.load();
        while (now > seen && !most_.compare_exchange_weak(seen, now)) {
        }
        const std::string design = designOf(deck);
        // 40 ms for 1 MHz, less for higher frequencies: the first entries here are slowest.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 / std::stoi(design)));
        ++finished_;
        --running_;
        return Failure{"no run for " + design + extra_, missing_};
    }
    int most() const { return most_.load(); }
    int finished() const { return finished_.load(); }

  private:
    std::string extra_;
    bool missing_;
    // Atomic because simulate runs on several worker threads at once, while CountedEntries reads
    // finished_ from the thread that draws entries.
    std::atomic<int> running_{0}, most_{0}, finished_{0};
};

// Entries 1 to n, counting how far the reading runs ahead of the finished runs.
class CountedEntries : public EntrySource {
  public:
    CountedEntries(int n, const SlowFailingSimulator& simulator) : n_(n), simulator_(simulator) {}
    std::optional<std::string_view> next() override {
        if (given_ == n_) return std::nullopt;
        ++given_;
        // Counts the entry being handed out too, so the first call already records 1. These
        // members are plain ints, which holds only while one thread at a time calls next.
        ahead_ = std::max(ahead_, given_ - simulator_.finished());
        text_ = std::to_string(given_);
        // The view points into text_, which the next call overwrites, so the caller must copy an
        // entry before drawing another.
        return text_;
    }
    int mostAhead() const { return ahead_; }

  private:
    int n_, given_ = 0, ahead_ = 0;
    const SlowFailingSimulator& simulator_;
    std::string text_;
};

struct Outcome {
    int status;
    std::string out, err;
};

Outcome analyse(EntrySource& entries, AntennaSimulator& simulator, unsigned workers) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    AnalysisRequest request;
    request.analyze = true;
    Output output(out);
    const int status = runAnalysis(entries, request, false, simulator, output, err, workers);
    return {status, readBack(out), readBack(err)};
}

// The first entries pause longest, so with several workers runs end out of entry order, and the
// expected order can come only from holding results back.
TEST(ParallelAnalysis, ReportsInEntryOrderFromSeveralThreadsWithABoundedNumberHeld) {
    for (unsigned workers : {1u, 3u, 8u}) {
        SlowFailingSimulator simulator;
        CountedEntries entries(24, simulator);
        const Outcome o = analyse(entries, simulator, workers);
        EXPECT_EQ(o.status, 1);
        const auto errors = lines(o.err);
        ASSERT_EQ(errors.size(), 24u) << workers;
        for (int k = 1; k <= 24; ++k)
            EXPECT_EQ(errors[static_cast<std::size_t>(k - 1)],
                      "antena: entry '" + std::to_string(k) + "': no run for " + std::to_string(k))
                << workers;
        EXPECT_LE(simulator.most(), static_cast<int>(workers));
        // A single worker can't overlap runs, so the check for real concurrency applies from two
        // up.
        if (workers > 1) {
            EXPECT_GT(simulator.most(), 1) << "never more than one run at once";
        }
        // The bounds are 3, 7 and 17 for 1, 3 and 8 workers. They stay under the 24 entries, so
        // reading the whole list before a run finished would break them.
        EXPECT_LE(entries.mostAhead(), 2 * static_cast<int>(workers) + 1) << workers;
    }
}

TEST(ParallelAnalysis, AMissingSimulatorIsSaidOnceForTheWholeRun) {
    SlowFailingSimulator simulator("", true);
    // The "0" is refused for its value, without the simulator. Whether that line appears depends
    // on how far the threads got before the run stopped, so the number of lines is left open.
    const std::vector<std::string_view> given = {"1", "2", "0", "3", "4", "5", "6", "7"};
    ListedEntries entries(given);
    const Outcome o = analyse(entries, simulator, 4);
    EXPECT_EQ(o.status, 1);
    const auto errors = lines(o.err);
    ASSERT_GE(errors.size(), 1u);
    EXPECT_EQ(errors[0], "antena: no run for 1");
    for (std::size_t k = 1; k < errors.size(); ++k) // only what is not the simulator's
        EXPECT_EQ(errors[k], "antena: entry '0': reads as zero, not a frequency");
}

TEST(ParallelAnalysis, TheSimulatorsTextIsEscapedOnOneLine) {
    // The text mixes escape, bell, carriage return, newline and a backslash. The last must be
    // doubled, or a typed \n could not be told from an escaped newline.
    SlowFailingSimulator simulator(": \x1b]0;owned\a\x1b[2J\r\nsecond \\ line");
    const std::vector<std::string_view> given = {"\x1b[31m7"};
    ListedEntries entries(given);
    const Outcome o = analyse(entries, simulator, 2);
    // This entry starts with a control byte and reads as zero, so the message shows the escaping
    // of the entry itself. The second run, with "7", reaches the simulator's text.
    EXPECT_EQ(o.err, "antena: entry '\\x1b[31m7': reads as zero, not a frequency\n");
    const std::vector<std::string_view> good = {"7"};
    ListedEntries goodEntries(good);
    const Outcome p = analyse(goodEntries, simulator, 2);
    EXPECT_EQ(p.err, "antena: entry '7': no run for 7: \\x1b]0;owned\\x07\\x1b[2J\\r\\nsecond "
                     "\\\\ line\n");
}

// A line of standard input longer than the text kept of it is analysed for what the whole
// line leaves in the line editor (here Esc after byte 4096 and a frequency); its messages
// quote the text kept.
TEST(ParallelAnalysis, ALongLineIsAnalysedForAllItTypes) {
    SlowFailingSimulator simulator;
    const std::string ones(5000, '1');
    const std::string input = ones +
                              "\x1b"
                              "7\n" +
                              ones + std::string(255, '\b') + "3\n";
    test::ScriptedInput in({input});
    const std::vector<std::string_view> arguments = {"-"};
    BatchEntries entries(arguments, in);
    const Outcome o = analyse(entries, simulator, 2);
    const std::string kept(LineReader::longestEntry, '1');
    EXPECT_EQ(o.err, "antena: entry '" + kept + "': no run for 7\n" + "antena: entry '" + kept +
                         "': no run for 3\n");
}

} // namespace
} // namespace antena
