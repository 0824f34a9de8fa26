#include "analysis/match.h"

#include "analysis/formatted_text.h"
#include "analysis/nec_output.h"
#include "analysis/run_deck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace antena {

std::complex<double> lineInput(std::complex<double> load, double lineOhm, double electricalMetres,
                               double mhz) {
    const double t = std::tan(2 * std::numbers::pi * electricalMetres / wavelengthMetres(mhz));
    const std::complex<double> j(0, 1);
    return lineOhm * (load + j * lineOhm * t) / (lineOhm + j * load * t);
}

double seriesCapacitancePf(double reactance, double mhz) {
    // X_C = 1 / (2 pi f C), f in MHz and C in pF: the two factors of a million cancel.
    return 1e6 / (2 * std::numbers::pi * mhz * reactance);
}

double quarterWaveMatchedLoad(double lineOhm, double line) {
    return lineOhm * lineOhm / line;
}

double hairpinFeedReactance(double r) {
    return -std::sqrt(r * (coaxImpedance - r));
}

double hairpinReactance(double r) {
    return coaxImpedance * r / std::sqrt(r * (coaxImpedance - r));
}

double twoWireImpedance(double spacing, double diameter) {
    return 276 * std::log10(2 * spacing / diameter);
}

double shortedStubMetres(double reactance, double lineOhm, double mhz) {
    return std::atan(reactance / lineOhm) * wavelengthMetres(mhz) / (2 * std::numbers::pi);
}

BalunAdvice balunAdvice(std::complex<double> feed) {
    BalunAdvice a;
    a.resistance = feed.real();
    a.stepUp = balunFeedImpedance / a.resistance;
    a.swrFolded = standingWaveRatio(4 * a.resistance / balunRatio, coaxImpedance);
    a.swrThreeWire = standingWaveRatio(9 * a.resistance / balunRatio, coaxImpedance);
    return a;
}

namespace {

// The stored frequency's shortest decimal, as the deck's own frequency cards are written.
double decimalMHz(Single designMHz) {
    char digits[32];
    auto written = std::to_chars(digits, digits + sizeof digits, designMHz);
    double value = designMHz;
    std::from_chars(digits, written.ptr, value);
    return value;
}

// A one-segment wire far from the antenna (ten wavelengths behind the reflector), where a
// source or a line end needs a segment of its own; short and thin, so that it draws next to
// no current of its own.
std::string farWire(int tag, double lambda, double height) {
    const double half = lambda / 200;
    return formattedText("GW %d 1 %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", tag, -10 * lambda, -half,
                         height, -10 * lambda, half, height, lambda / 20000);
}

// Why a trim was not found: a form that does not apply, not a failed run.
struct NoTrim {
    std::string why;
};

class Runs {
  public:
    Runs(Single designMHz, const AntennaResults& results, const DeckOptions& options,
         AntennaSimulator& simulator)
        : designMHz_(designMHz), mhz_(decimalMHz(designMHz)), results_(results), options_(options),
          simulator_(simulator) {}

    double mhz() const { return mhz_; }

    // The design's deck with the driven element at `driven` metres, and its layout.
    std::variant<std::pair<std::string, DeckLayout>, std::string> deck(Single driven) const {
        AntennaResults r = results_;
        r.length143 = driven;
        if (auto problem = deckProblem(designMHz_, r, options_)) return *problem;
        std::string deck = writeNecDeck(designMHz_, r, options_);
        auto layout = deckLayout(deck);
        if (!layout) return std::string("the deck has no source to replace");
        return std::pair{std::move(deck), *layout};
    }

    std::variant<NecOutput, std::string> run(const std::string& deck, std::size_t frequencies) {
        auto ran = simulator_.simulate(deck);
        if (auto* failure = std::get_if<SimulatorFailure>(&ran)) return failure->message;
        auto parsed = parseNecOutput(std::get<std::string>(ran));
        if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
        NecOutput& out = std::get<NecOutput>(parsed);
        if (out.frequencies.size() != frequencies)
            return "the simulator gave " + std::to_string(out.frequencies.size()) +
                   " frequencies, not " + std::to_string(frequencies);
        for (const FrequencyOutput& f : out.frequencies)
            if (f.feedImpedances.size() != 1)
                return std::string("the simulator's output has no single feed point");
        return std::move(out);
    }

    std::string sweepCard() const {
        return formattedText("FR 0 %d 0 0 %.9g %.9g\n", sweepPoints, mhz_ * (1 - sweepSpan),
                             mhz_ / (100.0 * sweepStepsPerPercent));
    }

    std::variant<SwrSweep, std::string> sweep(const std::string& deck) {
        auto out = run(deck, sweepPoints);
        if (auto* problem = std::get_if<std::string>(&out)) return *problem;
        SwrSweep s;
        for (const FrequencyOutput& f : std::get<NecOutput>(out).frequencies) {
            s.mhz.push_back(f.frequencyMHz);
            s.feed.push_back(f.feedImpedances.front());
            s.swr.push_back(standingWaveRatio(f.feedImpedances.front(), coaxImpedance));
        }
        return s;
    }

    // The feed at the design frequency with the driven element at `driven` metres; NoTrim
    // when no deck can be written for that length, the failure when the run fails.
    std::variant<std::complex<double>, NoTrim, std::string> feedWith(Single driven) {
        auto d = deck(driven);
        if (auto* problem = std::get_if<std::string>(&d)) return NoTrim{*problem};
        const auto& [deckText, layout] = std::get<std::pair<std::string, DeckLayout>>(d);
        auto out = run(rewrittenDeck(deckText, "",
                                     formattedText("FR 0 1 0 0 %.9g 0\nEX 0 %d %d 0 1 0\nXQ\n",
                                                   mhz_, layout.feedTag, layout.feedSegment)),
                       1);
        if (auto* problem = std::get_if<std::string>(&out)) return *problem;
        return std::get<NecOutput>(out).frequencies.front().feedImpedances.front();
    }

  private:
    Single designMHz_;
    double mhz_;
    AntennaResults results_;
    DeckOptions options_;
    AntennaSimulator& simulator_;
};

struct Probe {
    Single driven;
    std::complex<double> feed;
};

// The driven element's length at which `miss` of its feed is zero (within a fifth of an ohm),
// by the secant rule on the two closest probes so far; every probe is a simulation, and they
// are kept for the next search. A run that fails is the failure, a length not found NoTrim.
template <class Miss>
std::variant<Probe, NoTrim, std::string> trimmed(Runs& runs, std::vector<Probe>& probes, Miss miss,
                                                 Single designed) {
    for (int round = 0; round < 10; ++round) {
        std::sort(probes.begin(), probes.end(), [&](const Probe& a, const Probe& b) {
            return std::fabs(miss(a.feed)) < std::fabs(miss(b.feed));
        });
        const Probe& a = probes.front();
        const double ga = miss(a.feed);
        if (std::fabs(ga) < 0.2) return a;
        double next = 0;
        if (probes.size() == 1) {
            // The reactance rises with the length: shorter for too much of it.
            next = a.driven * (ga > 0 ? 0.98 : 1.02);
        } else {
            const Probe& b = probes[1];
            const double gb = miss(b.feed);
            if (ga == gb || a.driven == b.driven) break;
            next = a.driven - ga * (a.driven - b.driven) / (ga - gb);
        }
        if (!(next > 0.7 * designed && next < 1.3 * designed)) break;
        const auto length = static_cast<Single>(next);
        auto feed = runs.feedWith(length);
        if (auto* failed = std::get_if<std::string>(&feed)) return *failed;
        if (auto* none = std::get_if<NoTrim>(&feed)) return *none;
        probes.push_back({length, std::get<std::complex<double>>(feed)});
    }
    return NoTrim{"no length of the driven element within 30 % of the design gets there"};
}

std::string feedCards(const DeckLayout& layout) {
    return formattedText("EX 0 %d %d 0 1 0\nXQ\n", layout.feedTag, layout.feedSegment);
}

} // namespace

std::variant<MatchStudy, std::string> studyMatch(Single designMHz, const AntennaResults& results,
                                                 const DeckOptions& options,
                                                 std::complex<double> feed, bool withMatches,
                                                 AntennaSimulator& simulator) {
    Runs runs(designMHz, results, options, simulator);
    const double mhz = runs.mhz();
    const double lambda = wavelengthMetres(mhz);
    MatchStudy study;
    study.feed = feed;
    study.designedDriven = results.length143;

    auto designed = runs.deck(results.length143);
    if (auto* problem = std::get_if<std::string>(&designed)) return *problem;
    const auto& [designDeck, layout] = std::get<std::pair<std::string, DeckLayout>>(designed);
    auto plain = runs.sweep(rewrittenDeck(designDeck, "", runs.sweepCard() + feedCards(layout)));
    if (auto* problem = std::get_if<std::string>(&plain)) return *problem;
    study.plain = std::move(std::get<SwrSweep>(plain));
    if (!withMatches) return study;

    study.balun = balunAdvice(feed);
    // The transformer's lines are a quarter wave long electrically; the simulator's line has
    // no velocity factor, so it is given the electrical length.
    const double quarter = lambda / 4;
    auto transformerCards = [&](const DeckLayout& l) {
        return formattedText("TL %d 1 %d %d %g %.9g 0 0 0 0\n", l.lastTag + 1, l.feedTag,
                             l.feedSegment, transformerImpedance, quarter) +
               runs.sweepCard() + formattedText("EX 0 %d 1 0 1 0\nXQ\n", l.lastTag + 1);
    };
    const std::string sourceWire = farWire(layout.lastTag + 1, lambda, layout.feedHeight);

    auto prove = [&](ProvenMatch& m, const std::string& deck) -> std::optional<std::string> {
        auto proof = runs.sweep(deck);
        if (auto* problem = std::get_if<std::string>(&proof)) return *problem;
        m.proof = std::move(std::get<SwrSweep>(proof));
        study.matches.push_back(m);
        return std::nullopt;
    };

    // A: the element as designed, its inductive reactance cancelled by a series capacitor.
    if (feed.imag() > 0) {
        ProvenMatch m;
        m.form = MatchForm::TransformerWithCapacitor;
        m.drivenMetres = results.length143;
        m.feed = feed;
        m.capacitorPf = seriesCapacitancePf(feed.imag(), mhz);
        m.transformerMetres = quarter * coaxVelocityFactor;
        const std::string cards =
            formattedText("LD 0 %d %d %d 0 0 %.6e\n", layout.feedTag, layout.feedSegment,
                          layout.feedSegment, m.capacitorPf * 1e-12) +
            transformerCards(layout);
        if (auto problem = prove(m, rewrittenDeck(designDeck, sourceWire, cards))) return *problem;
    } else {
        study.notes.push_back(formattedText(
            "no series capacitor: the feed is capacitive (%.1fj ohm) at %g MHz; trim the "
            "driven element instead",
            feed.imag(), mhz));
    }

    std::vector<Probe> probes{{results.length143, feed}};
    // B: the element trimmed to resonance, then the same transformer.
    auto resonant = trimmed(
        runs, probes, [](std::complex<double> z) { return z.imag(); }, results.length143);
    if (auto* failed = std::get_if<std::string>(&resonant)) return *failed;
    if (auto* none = std::get_if<NoTrim>(&resonant)) {
        study.notes.push_back("no resonant driven element: " + none->why);
    } else {
        const Probe& p = std::get<Probe>(resonant);
        ProvenMatch m;
        m.form = MatchForm::TransformerTrimmed;
        m.drivenMetres = p.driven;
        m.feed = p.feed;
        m.transformerMetres = quarter * coaxVelocityFactor;
        auto d = runs.deck(p.driven);
        if (auto* failed = std::get_if<std::string>(&d)) return *failed;
        const auto& [deck, l] = std::get<std::pair<std::string, DeckLayout>>(d);
        if (auto failed = prove(m, rewrittenDeck(deck, farWire(l.lastTag + 1, lambda, l.feedHeight),
                                                 transformerCards(l))))
            return *failed;
    }

    // Of the two ways to the transformer, the one that matches better in the simulation.
    if (study.matches.size() == 2) {
        ProvenMatch& a = study.matches[0];
        ProvenMatch& b = study.matches[1];
        const auto swrA = swrAt(a.proof, mhz), swrB = swrAt(b.proof, mhz);
        const bool aBetter = swrA && (!swrB || *swrA <= *swrB);
        a.proposed = aBetter;
        b.proposed = !aBetter;
    }

    // C: the element shortened until its feed is capacitive by as much as the hairpin needs.
    auto hairpin = trimmed(
        runs, probes,
        [](std::complex<double> z) {
            const double r = std::clamp(z.real(), 0.0, coaxImpedance);
            return z.imag() + std::sqrt(r * (coaxImpedance - r));
        },
        results.length143);
    if (auto* failed = std::get_if<std::string>(&hairpin)) return *failed;
    if (auto* none = std::get_if<NoTrim>(&hairpin)) {
        study.notes.push_back("no hairpin: " + none->why);
    } else if (const Probe& p = std::get<Probe>(hairpin); !(p.feed.real() < coaxImpedance)) {
        study.notes.push_back(formattedText(
            "no hairpin: the feed resistance (%.1f ohm) is not below 50", p.feed.real()));
    } else {
        ProvenMatch m;
        m.form = MatchForm::Hairpin;
        m.drivenMetres = p.driven;
        m.feed = p.feed;
        m.hairpinLineOhm = twoWireImpedance(hairpinSpacingMm, hairpinRodMm);
        m.hairpinReactanceOhm = hairpinReactance(p.feed.real());
        m.hairpinMetres = shortedStubMetres(m.hairpinReactanceOhm, m.hairpinLineOhm, mhz);
        // The two-wire line's formula and the simulator's line hold while the legs are close
        // together against the wavelength.
        if (const double apart = hairpinSpacingMm / 1000 / lambda; apart > 0.05)
            study.notes.push_back(formattedText(
                "the hairpin's legs, %g mm apart, are %.2f wavelength apart at %g MHz: such a "
                "line radiates, so C is rougher than its figures",
                hairpinSpacingMm, apart, mhz));
        auto d = runs.deck(p.driven);
        if (auto* failed = std::get_if<std::string>(&d)) return *failed;
        const auto& [deck, l] = std::get<std::pair<std::string, DeckLayout>>(d);
        // The hairpin: a line from the feed to a far segment, shorted there by a shunt
        // admittance of a million siemens; the source across the feed, in parallel with it.
        const std::string cards =
            formattedText("TL %d %d %d 1 %.9g %.9g 0 0 1E6 0\n", l.feedTag, l.feedSegment,
                          l.lastTag + 1, m.hairpinLineOhm, m.hairpinMetres) +
            runs.sweepCard() + feedCards(l);
        if (auto failed =
                prove(m, rewrittenDeck(deck, farWire(l.lastTag + 1, lambda, l.feedHeight), cards)))
            return *failed;
    }
    return study;
}

} // namespace antena
