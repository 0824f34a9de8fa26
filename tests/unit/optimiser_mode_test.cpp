// --optimize as the program runs it, on a simulator whose best is known by hand
// (tests/support/smooth_yagi_simulator.h): the same output whatever the threads, the budget
// kept and counted by the simulator itself, a goal out of reach said so and failing the
// entry, the stop giving the best so far, the progress only where asked.
#include "analysis/nec_deck.h"
#include "app/analysis_mode.h"
#include "app/batch_entries.h"
#include "calc/entry_values.h"
#include "tests/support/smooth_yagi_simulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace antena {
namespace {

std::string readBack(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) s.append(buffer, n);
    std::fclose(f);
    return s;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The fields of a CSV line, a quoted one as it is written (quotes and all).
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted)
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

class Listed : public EntrySource {
  public:
    explicit Listed(std::vector<std::string> entries) : entries_(std::move(entries)) {}
    std::optional<std::string_view> next() override {
        if (at_ == entries_.size()) return std::nullopt;
        return entries_[at_++];
    }

  private:
    std::vector<std::string> entries_;
    std::size_t at_ = 0;
};

// The fake around the screen's design for 14.2 MHz, with the band's default diameter.
test::SmoothYagiSimulator fakeFor142() {
    const EntryValues v = entryValues("14.2").value();
    return test::SmoothYagiSimulator(designGeometry(v.results, 20), 14.2);
}

struct Outcome {
    int status;
    std::string out, err;
};

Outcome retune(const std::vector<std::string>& entries, const AnalysisRequest& request, bool csv,
               AntennaSimulator& simulator, unsigned threads, const AnalysisRun& run = {}) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Listed listed(entries);
    Output output(out);
    const int status = runAnalysis(listed, request, csv, simulator, output, err, threads, run);
    return {status, readBack(out), readBack(err)};
}

AnalysisRequest optimizeRequest() {
    AnalysisRequest r;
    r.optimize = true;
    return r;
}

// The CSV rows (after the header) as fields named by the header.
std::vector<std::map<std::string, std::string>> rows(const std::string& csv) {
    const std::vector<std::string> all = lines(csv);
    std::vector<std::map<std::string, std::string>> out;
    if (all.empty()) return out;
    const std::vector<std::string> names = fields(all[0]);
    for (std::size_t i = 1; i < all.size(); ++i) {
        const std::vector<std::string> values = fields(all[i]);
        EXPECT_EQ(values.size(), names.size()) << all[i];
        std::map<std::string, std::string>& row = out.emplace_back();
        for (std::size_t k = 0; k < names.size() && k < values.size(); ++k)
            row[names[k]] = values[k];
    }
    return out;
}

TEST(RetuneMode, MeetsTheGoalsAndGivesTheSameWhateverTheThreads) {
    std::string first;
    for (unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        test::SmoothYagiSimulator fake = fakeFor142();
        const Outcome o = retune({"14.2"}, optimizeRequest(), false, fake, threads);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_NE(o.out.find("Every goal met"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find(std::to_string(fake.runs.load()) + " runs"), std::string::npos)
            << "the runs the simulator saw";
        if (first.empty()) first = o.out;
        EXPECT_EQ(o.out, first);
    }
}

TEST(RetuneMode, TheCsvRowHoldsTheRetunedAntenna) {
    test::SmoothYagiSimulator fake = fakeFor142();
    const Outcome o = retune({"14.2", "14.20"}, optimizeRequest(), true, fake, 4);
    EXPECT_EQ(o.status, 0) << o.err;
    const auto table = rows(o.out);
    ASSERT_EQ(table.size(), 2u);
    const EntryValues v = entryValues("14.2").value();
    for (const auto& row : table) {
        EXPECT_EQ(row.at("outcome"), "met");
        EXPECT_EQ(row.at("missed"), "");
        EXPECT_EQ(row.at("band_low_mhz"), "14.058");
        EXPECT_EQ(row.at("band_high_mhz"), "14.342");
        // The boom as the screen's, every place inside it and in order.
        EXPECT_EQ(std::stod(row.at("director3_from_reflector_m")),
                  static_cast<double>(v.results.overallLength));
        double last = 0;
        for (const char* place : {"driven_from_reflector_m", "director1_from_reflector_m",
                                  "director2_from_reflector_m", "director3_from_reflector_m"}) {
            EXPECT_GT(std::stod(row.at(place)), last) << place;
            last = std::stod(row.at(place));
        }
        // The fake's goals hold near a driven element 4 % further forward (q1 = 0.0625 of
        // the boom), a reflector 2 % longer and a driven element 0.8 % shorter.
        EXPECT_NEAR(std::stod(row.at("driven_from_reflector_m")),
                    static_cast<double>(v.results.gap588) + 0.0625 * v.results.overallLength, 0.5);
        EXPECT_LE(std::stod(row.at("worst_swr_50")), 1.5);
        EXPECT_GE(std::stod(row.at("worst_front_to_back_db")), 20);
        EXPECT_GE(std::stod(row.at("gain_dbi")), std::stod(row.at("design_gain_dbi")) - 0.5);
        // The design by hand: F/B 16 dB at 14.2 MHz, the lowest 12.13 dB at -1 %; its gain
        // 10 - 30 * 0.02^2.
        EXPECT_NEAR(std::stod(row.at("design_worst_front_to_back_db")), 28 - 30000 * 0.023 * 0.023,
                    0.01);
        EXPECT_NEAR(std::stod(row.at("design_gain_dbi")), 10 - 30 * 0.0004, 0.01);
    }
    EXPECT_EQ(table[0].at("entry"), "14.2");
    EXPECT_EQ(table[1].at("entry"), "14.20");
}

TEST(RetuneMode, KeepsToTheBudgetOfEachEntry) {
    struct Case {
        int budget;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {1, {"14.2"}}, {4, {"14.2"}}, {30, {"14.2", "14.2"}}, {150, {"14.2", "14.2", "14.2"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        test::SmoothYagiSimulator fake = fakeFor142();
        AnalysisRequest request = optimizeRequest();
        request.budget = c.budget;
        const Outcome o = retune(c.entries, request, true, fake, 4);
        const auto table = rows(o.out);
        ASSERT_EQ(table.size(), c.entries.size());
        int counted = 0;
        for (const auto& row : table) {
            const int runs = std::stoi(row.at("runs"));
            EXPECT_LE(runs, c.budget);
            EXPECT_GE(runs, 1);
            counted += runs;
        }
        EXPECT_EQ(counted, fake.runs.load()) << "every run the simulator made is counted";
        EXPECT_LE(fake.runs.load(), c.budget * static_cast<int>(c.entries.size()));
    }
    // One run is the design's own: nothing is retuned, and the goals are missed.
    test::SmoothYagiSimulator fake = fakeFor142();
    AnalysisRequest request = optimizeRequest();
    request.budget = 1;
    const Outcome o = retune({"14.2"}, request, false, fake, 2);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(fake.runs.load(), 1);
    EXPECT_NE(o.out.find("the best of 1 run (--budget 1)"), std::string::npos) << o.out;
}

TEST(RetuneMode, SaysWhichGoalIsMissedAndFailsTheEntry) {
    // Over 13 to 15.5 MHz no reflector keeps the F/B above 20 dB (it stays below 8), nor any
    // driven element the SWR below 1.5.
    test::SmoothYagiSimulator fake = fakeFor142();
    AnalysisRequest request = optimizeRequest();
    request.bandMHz = std::pair(13.0, 15.5);
    request.budget = 300;
    const Outcome o = retune({"14.2"}, request, false, fake, 4);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("Goals from 13 to 15.5 MHz"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("F/B at least 20 dB: missed by"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("SWR at most 1.5 against 50 ohm: missed by"), std::string::npos);
    EXPECT_NE(o.out.find("warning: not every goal was met"), std::string::npos);
    const auto errors = lines(o.err);
    ASSERT_EQ(errors.size(), 1u) << o.err;
    EXPECT_EQ(errors[0].rfind("antena: entry '14.2': not every goal was met: SWR by ", 0), 0u)
        << errors[0];
    EXPECT_NE(errors[0].find("F/B by "), std::string::npos);
    EXPECT_EQ(errors[0].find("gain by"), std::string::npos) << "the gain is no problem";

    // The CSV says it too.
    test::SmoothYagiSimulator again = fakeFor142();
    const auto table = rows(retune({"14.2"}, request, true, again, 4).out);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].at("outcome"), "missed");
    EXPECT_EQ(table[0].at("missed"), "swr;front_to_back");
    EXPECT_LT(std::stod(table[0].at("worst_front_to_back_db")), 20);
}

TEST(RetuneMode, AStopGivesTheBestSoFarAndTakesNoMoreEntries) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        std::atomic<bool> stop{false};
        test::SmoothYagiSimulator fake = fakeFor142();
        const int stopAt = 40;
        fake.onRun = [&](int run) {
            if (run >= stopAt) stop = true;
        };
        AnalysisRun run;
        run.stop = &stop;
        const Outcome o =
            retune({"14.2", "14.2", "14.2", "14.2", "14.2", "14.2", "14.2", "14.2", "14.2", "14.2"},
                   optimizeRequest(), false, fake, threads, run);
        EXPECT_EQ(o.status, 1);
        auto count = [](const std::string& text, const std::string& what) {
            int n = 0;
            for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
            return n;
        };
        // Those under way say what they have; none is started after the stop.
        const int reports = count(o.out, "Five-element Yagi for 14.2 MHz");
        EXPECT_GE(reports, 1);
        EXPECT_LE(reports, static_cast<int>(threads));
        EXPECT_EQ(count(o.out, "warning: stopped after"), reports);
        EXPECT_EQ(count(o.err, "antena: entry '14.2': stopped before the goals were met\n"),
                  reports);
        EXPECT_EQ(lines(o.err).size(), static_cast<std::size_t>(reports));
        EXPECT_LE(fake.runs.load(), stopAt + static_cast<int>(threads));
    }
}

TEST(RetuneMode, AMissingSimulatorIsSaidOnce) {
    struct Missing : AntennaSimulator {
        Result<NecOutput> simulate(const NecDeck&) override {
            return Failure{"nec2c is not installed", true};
        }
    } missing;
    const Outcome o = retune({"14.2", "28.5"}, optimizeRequest(), false, missing, 2);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "antena: nec2c is not installed\n");
}

TEST(RetuneMode, ProgressOnlyWhenAskedAndAfterASecond) {
    struct Case {
        bool asked;
        double secondsPerRun;
        bool shown;
    };
    const Case cases[] = {{false, 0.1, false}, {true, 0.0001, false}, {true, 0.1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsPerRun);
        test::SmoothYagiSimulator fake = fakeFor142();
        AnalysisRun run;
        run.progress = c.asked;
        // Each run moves the clock on.
        run.clock = [&fake, &c] { return fake.runs.load() * c.secondsPerRun; };
        AnalysisRequest request = optimizeRequest();
        request.budget = 200;
        const Outcome o = retune({"14.2"}, request, false, fake, 1, run);
        const bool shown = o.err.find("antena: optimising: ") != std::string::npos;
        EXPECT_EQ(shown, c.shown) << o.err;
        if (!shown) {
            EXPECT_EQ(o.err.find('\r'), std::string::npos);
            continue;
        }
        // Rewritten in place and cleared before the report: nothing left on the line.
        EXPECT_EQ(o.err.find('\n'), std::string::npos);
        EXPECT_EQ(o.err.back(), '\r');
        EXPECT_NE(o.err.find("nec2c runs of at most 200"), std::string::npos) << o.err;
        // At most ten a second of the fake's clock, none in its first second.
        std::size_t drawn = 0;
        for (std::size_t at = 0; (at = o.err.find("antena: optimising", at)) != std::string::npos;
             ++at)
            ++drawn;
        const double seconds = fake.runs.load() * c.secondsPerRun;
        EXPECT_LE(static_cast<double>(drawn), (seconds - 1) * 10 + 1);
        EXPECT_GE(drawn, 1u);
    }
}

} // namespace
} // namespace antena
