// The page's simulator: the analysis in passes, each answered from the runs made so far, the
// decks it had no run for made (here by this machine's nec2c, as the page's workers make
// them) before the next pass; the last pass must write what the terminal's analysis writes
// with nec2c waited for run by run.
#include "analysis/nec_deck.h"
#include "analysis/nec_output.h"
#include "analysis/nec_text.h"
#include "app/analysis_mode.h"
#include "app/command_line.h"
#include "calc/entry_values.h"
#include "posix/nec2c_simulator.h"
#include "web/analysis_runs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace antena {
namespace {

bool nec2cInstalled() {
    return std::system("command -v nec2c >/dev/null 2>&1") == 0;
}

std::string fileText(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    return text;
}

struct Written {
    int status = 0;
    std::string out, err;
};

class NoInput final : public StandardInput {
  public:
    Read read(char*, std::size_t) override { return {}; }
};

// The command line's analysis with `simulator`, as `antena ARGS` writes it.
Written analysis(const std::vector<std::string_view>& args, AntennaSimulator& simulator,
                 unsigned threads) {
    const CommandLine cl = parseCommandLine(args);
    EXPECT_EQ(cl.mode, CommandLine::Mode::Analysis) << cl.problem;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    NoInput none;
    BatchEntries entries(cl.entries, none);
    Output output(out);
    Written w;
    w.status = runAnalysis(entries, cl.analysis, cl.csv, simulator, output, err, threads);
    output.flush();
    w.out = fileText(out);
    w.err = fileText(err);
    std::fclose(out);
    std::fclose(err);
    return w;
}

// What nec2c made of a deck, as the page's worker reports it.
ReportedRun madeBy(const Nec2cSimulator& nec2c, const std::string& deck) {
    const Result<std::string> printed = nec2c.run(deck);
    ReportedRun run;
    if (printed) {
        run.status = 0;
        run.output = *printed;
    } else {
        run.failure = printed.message();
    }
    return run;
}

struct Passes {
    Written last;
    std::vector<std::size_t> asked; // per pass that asked for runs
};

// Passes until one asks for nothing; each pass's asked decks run before the next.
Passes inPasses(const std::vector<std::string_view>& args, RunBook& book,
                const std::function<ReportedRun(const std::string&)>& make) {
    BookedSimulator booked(book);
    Passes p;
    for (int pass = 0; pass < 40; ++pass) {
        book.startPass();
        Written w = analysis(args, booked, 1);
        if (book.asked().empty()) {
            p.last = std::move(w);
            return p;
        }
        p.asked.push_back(book.asked().size());
        const std::vector<std::string> decks = book.asked();
        for (const std::string& deck : decks) book.record(deck, make(deck));
    }
    ADD_FAILURE() << "the passes never ended";
    return p;
}

TEST(BookedSimulator, PassesWriteWhatTheTerminalWrites) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    const Nec2cSimulator nec2c;
    struct Case {
        std::vector<std::string_view> args;
        std::size_t firstAsked; // the runs that need nothing of each other, asked at once
        bool atLeast = false;   // or more
    };
    // One run a FREQ in free space, two over ground (the free-space run beside it); the match
    // asks its design run and its sweep's pieces (seven of three points) together.
    const std::vector<Case> cases{
        {{"--analyze", "14.2"}, 1},
        {{"--analyze", "--csv", "144.3", "7.1"}, 2},
        {{"--analyze", "--height", "12", "28.5"}, 2},
        {{"--analyze", "--match", "--build-sheet", "--units", "imperial", "14.2"}, 8, true},
        {{"--analyze", "0.5", "14.2"}, 1}, // one entry refused on the way
    };
    for (const Case& c : cases) {
        Nec2cSimulator direct;
        const Written expected = analysis(c.args, direct, 0);
        RunBook book;
        const Passes p =
            inPasses(c.args, book, [&](const std::string& deck) { return madeBy(nec2c, deck); });
        const std::string what = std::string(c.args[1]) + " ... " + std::string(c.args.back());
        EXPECT_EQ(p.last.out, expected.out) << what;
        EXPECT_EQ(p.last.err, expected.err) << what;
        EXPECT_EQ(p.last.status, expected.status) << what;
        ASSERT_FALSE(p.asked.empty()) << what;
        if (c.atLeast)
            EXPECT_GE(p.asked.front(), c.firstAsked) << what;
        else
            EXPECT_EQ(p.asked.front(), c.firstAsked) << what;
    }
}

TEST(BookedSimulator, AFailedRunIsTheEntrysFailure) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    const Nec2cSimulator nec2c;
    RunBook book;
    int made = 0;
    const Passes p = inPasses({"--analyze", "14.2", "28.5"}, book, [&](const std::string& deck) {
        // The first run of all never finishes in time.
        if (made++ == 0)
            return ReportedRun{std::nullopt, "", "", "nec2c did not finish within 2 s"};
        return madeBy(nec2c, deck);
    });
    EXPECT_EQ(p.last.status, 1);
    EXPECT_EQ(p.last.err, "antena: entry '14.2': nec2c did not finish within 2 s\n");
    EXPECT_EQ(p.last.out.rfind("Five-element Yagi for 28.5 MHz", 0), 0u) << p.last.out;
}

TEST(BookedSimulator, ADeckWithoutARunIsAskedForOnceAPass) {
    const EntryValues v = entryValues("14.2").value();
    const NecDeck deck =
        designDeck(v.frequencyMHz, v.results, deckOptionsFor(v.frequencyMHz, v.results, 20));
    RunBook book;
    BookedSimulator simulator(book);
    const Result<NecOutput> first = simulator.simulate(deck);
    const Result<NecOutput> again = simulator.simulate(deck);
    ASSERT_FALSE(first);
    EXPECT_FALSE(first.failure().simulatorMissing);
    EXPECT_FALSE(again);
    EXPECT_EQ(book.asked(), std::vector<std::string>{deckText(deck)});
    book.startPass();
    EXPECT_TRUE(book.asked().empty());
    book.record(deckText(deck), ReportedRun{std::nullopt, "", "", "nec2c could not start"});
    // Recorded again, the first run stays.
    book.record(deckText(deck), ReportedRun{0, "garbage", "", ""});
    const Result<NecOutput> failed = simulator.simulate(deck);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.message(), "nec2c could not start");
    EXPECT_TRUE(book.asked().empty());
    book.clear();
    EXPECT_FALSE(simulator.simulate(deck));
    EXPECT_EQ(book.asked().size(), 1u);
}

TEST(BookedSimulator, ARunIsReadAgainstItsDeck) {
    if (!nec2cInstalled()) GTEST_SKIP() << "nec2c is not installed";
    const EntryValues v = entryValues("14.2").value();
    const NecDeck deck =
        designDeck(v.frequencyMHz, v.results, deckOptionsFor(v.frequencyMHz, v.results, 20));
    const Nec2cSimulator nec2c;
    const std::string printed = nec2c.run(deckText(deck)).value();
    RunBook book;
    book.record(deckText(deck), ReportedRun{0, printed, "", ""});
    BookedSimulator simulator(book);
    const Result<NecOutput> read = readNecOutput(printed, deck);
    ASSERT_TRUE(read) << read.message();
    for (int twice = 0; twice < 2; ++twice) {
        const Result<NecOutput> got = simulator.simulate(deck);
        ASSERT_TRUE(got) << got.message();
        ASSERT_EQ(got->frequencies.size(), read->frequencies.size());
        for (std::size_t i = 0; i < read->frequencies.size(); ++i) {
            EXPECT_EQ(got->frequencies[i].feedImpedances, read->frequencies[i].feedImpedances);
            EXPECT_EQ(got->frequencies[i].patterns.size(), read->frequencies[i].patterns.size());
        }
    }
    EXPECT_TRUE(book.asked().empty());
}

TEST(BookedSimulator, StatusAndLastWordsAsTheTerminalSaysThem) {
    const std::string longLine(300, 'x');
    struct Case {
        ReportedRun run;
        bool ok;
        std::string said; // the output, or the failure's line
    };
    const std::vector<Case> cases{
        {{0, "OUTPUT\n", "", ""}, true, "OUTPUT\n"},
        {{0, "", "", ""}, true, ""},
        {{255, "  ...\n\n  ERROR: TAG NUMBER 9 NOT FOUND  \n\n", "", ""},
         false,
         "nec2c failed (exit status 255): ERROR: TAG NUMBER 9 NOT FOUND"},
        {{253, "", "nec2c: cannot open\nnec2c: no input file\n", ""},
         false,
         "nec2c failed (exit status 253): nec2c: no input file"},
        {{1, " \n", "", ""}, false, "nec2c failed (exit status 1)"},
        {{2, longLine, "", ""},
         false,
         "nec2c failed (exit status 2): " + longLine.substr(0, 200) + "..."},
        // Cut before a character it would split, as every quoted line is.
        {{3, std::string(199, 'x') + "\xc3\xa9tail", "", ""},
         false,
         "nec2c failed (exit status 3): " + std::string(199, 'x') + "..."},
        // Past the bound, an output is refused, and not quoted: the words come from stderr.
        {{0, std::string(longestSimulatorOutput + 1, 'x'), "", ""},
         false,
         "cannot read the simulator's output: it is larger than 32 MiB"},
        {{0, std::string(longestSimulatorOutput, 'x'), "", ""},
         true,
         std::string(longestSimulatorOutput, 'x')},
        {{4, std::string(longestSimulatorOutput + 1, 'x'), "nec2c: out of memory\n", ""},
         false,
         "nec2c failed (exit status 4): nec2c: out of memory"},
        {{5, "", std::string(longestSimulatorOutput + 1, 'x'), ""},
         false,
         "nec2c failed (exit status 5)"},
        {{std::nullopt, "OUTPUT", "", "nec2c did not finish within 120 s"},
         false,
         "nec2c did not finish within 120 s"},
        {{std::nullopt, "", "", ""}, false, "nec2c gave no result"},
    };
    for (const Case& c : cases) {
        const Result<std::string> r = runOutput(c.run);
        ASSERT_EQ(r.ok(), c.ok) << c.said.substr(0, 80);
        EXPECT_TRUE((r ? *r : r.message()) == c.said) << c.said.substr(0, 80);
        if (!r) {
            EXPECT_FALSE(r.failure().simulatorMissing);
        }
    }
}

} // namespace
} // namespace antena
