#include "analysis/match.h"

#include "analysis/formatted_text.h"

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

// A figure of a further run's cards, to the digits it is given there: the simulator reads
// these and no more.
double significant(double value, int digits) {
    const std::string text = formattedText("%.*g", digits, value);
    double read = value;
    std::from_chars(text.data(), text.data() + text.size(), read);
    return read;
}

// A one-segment wire far from the antenna (ten wavelengths behind the reflector), where a
// source or a line end needs a segment of its own; short and thin, so that it draws next to
// no current of its own.
WireCard farWire(int tag, double lambda, double height) {
    const double half = significant(lambda / 200, 9);
    const double behind = significant(-10 * lambda, 9);
    const double z = significant(height, 9);
    return {tag, 1, behind, -half, z, behind, half, z, significant(lambda / 20000, 9)};
}

// The design's deck with the driven element at some length, and what further runs need of it.
struct DesignRun {
    NecDeck deck;
    DeckLayout layout;
};

class Runs {
  public:
    Runs(Single designMHz, const AntennaResults& results, const DeckOptions& options,
         AntennaSimulator& simulator)
        : designMHz_(designMHz), mhz_(shortestDecimal(designMHz)), results_(results),
          options_(options), simulator_(simulator) {}

    double mhz() const { return mhz_; }

    // The design's deck with the driven element at `driven` metres.
    Result<DesignRun> deck(Single driven) const {
        AntennaResults r = results_;
        r.length143 = driven;
        if (Result<void> check = checkDesignDeck(designMHz_, r, options_); !check)
            return check.failure();
        NecDeck deck = designDeck(designMHz_, r, options_);
        const std::optional<DeckLayout> layout = deckLayout(deck);
        if (!layout) return Failure{"the deck has no source to replace"};
        return DesignRun{std::move(deck), *layout};
    }

    FrequencyCard sweepCard() const {
        return {sweepPoints, significant(mhz_ * (1 - sweepSpan), 9),
                significant(mhz_ / (100.0 * sweepStepsPerPercent), 9)};
    }

    // The SWR against 50 ohm across the sweep of a further run.
    Result<SwrSweep> sweep(const NecDeck& deck) {
        const Result<NecOutput> out = simulator_.simulate(deck);
        if (!out) return out.failure();
        SwrSweep s;
        for (const FrequencyOutput& f : out->frequencies) {
            s.mhz.push_back(f.frequencyMHz);
            s.feed.push_back(f.feedImpedances.front());
            s.swr.push_back(standingWaveRatio(f.feedImpedances.front(), coaxImpedance));
        }
        return s;
    }

    // The feed at the design frequency with the driven element at `driven` metres; none, and
    // `why`, when no deck can be written for that length (the form does not apply).
    Result<std::optional<std::complex<double>>> feedWith(Single driven, std::string& why) {
        const Result<DesignRun> d = deck(driven);
        if (!d) {
            why = d.message();
            return std::optional<std::complex<double>>();
        }
        const Result<NecOutput> out = simulator_.simulate(furtherRun(
            d->deck, {},
            {FrequencyCard{1, significant(mhz_, 9), 0},
             VoltageSourceCard{d->layout.feedTag, d->layout.feedSegment}, ExecuteCard{}}));
        if (!out) return out.failure();
        return std::optional(out->frequencies.front().feedImpedances.front());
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

// What a search for a length found: the length and its feed, or why there is none (a form
// that does not apply, not a failed run).
struct Trim {
    std::optional<Probe> probe;
    std::string why;
};

// The driven element's length at which `miss` of its feed is zero (within a fifth of an ohm),
// by the secant rule on the two closest probes so far; every probe is a simulation, and they
// are kept for the next search. A run that fails is the failure.
template <class Miss>
Result<Trim> trimmed(Runs& runs, std::vector<Probe>& probes, Miss miss, Single designed) {
    for (int round = 0; round < 10; ++round) {
        std::sort(probes.begin(), probes.end(), [&](const Probe& a, const Probe& b) {
            return std::fabs(miss(a.feed)) < std::fabs(miss(b.feed));
        });
        const Probe& a = probes.front();
        const double ga = miss(a.feed);
        if (std::fabs(ga) < 0.2) return Trim{a, {}};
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
        std::string why;
        const Result<std::optional<std::complex<double>>> feed = runs.feedWith(length, why);
        if (!feed) return feed.failure();
        if (!*feed) return Trim{std::nullopt, why};
        probes.push_back({length, **feed});
    }
    return Trim{std::nullopt,
                "no length of the driven element within 30 % of the design gets there"};
}

// The source across the feed, and the run.
std::vector<RunCard> feedCards(const DeckLayout& layout) {
    return {VoltageSourceCard{layout.feedTag, layout.feedSegment}, ExecuteCard{}};
}

} // namespace

Result<MatchStudy> studyMatch(Single designMHz, const AntennaResults& results,
                              const DeckOptions& options, std::complex<double> feed,
                              bool withMatches, AntennaSimulator& simulator) {
    Runs runs(designMHz, results, options, simulator);
    const double mhz = runs.mhz();
    const double lambda = wavelengthMetres(mhz);
    MatchStudy study;
    study.feed = feed;
    study.designedDriven = results.length143;

    const Result<DesignRun> designed = runs.deck(results.length143);
    if (!designed) return designed.failure();
    const NecDeck& designDeck = designed->deck;
    const DeckLayout& layout = designed->layout;
    auto withSweep = [&](std::vector<RunCard> before, const std::vector<RunCard>& after) {
        before.emplace_back(runs.sweepCard());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    Result<SwrSweep> plain =
        runs.sweep(furtherRun(designDeck, {}, withSweep({}, feedCards(layout))));
    if (!plain) return plain.failure();
    study.plain = std::move(*plain);
    if (!withMatches) return study;

    study.balun = balunAdvice(feed);
    // The transformer's lines are a quarter wave long electrically; the simulator's line has
    // no velocity factor, so it is given the electrical length.
    const double quarter = lambda / 4;
    // From the far wire's segment, where the source is, to the feed.
    auto transformerCards = [&](const DeckLayout& l, std::vector<RunCard> before) {
        before.emplace_back(TransmissionLineCard{l.lastTag + 1, 1, l.feedTag, l.feedSegment,
                                                 significant(transformerImpedance, 6),
                                                 significant(quarter, 9), 0, 0, 0, 0});
        return withSweep(std::move(before), {VoltageSourceCard{l.lastTag + 1, 1}, ExecuteCard{}});
    };

    auto prove = [&](ProvenMatch& m, const NecDeck& deck) -> Result<void> {
        Result<SwrSweep> proof = runs.sweep(deck);
        if (!proof) return proof.failure();
        m.proof = std::move(*proof);
        study.matches.push_back(m);
        return {};
    };

    // A: the element as designed, its inductive reactance cancelled by a series capacitor.
    if (feed.imag() > 0) {
        ProvenMatch m;
        m.form = MatchForm::TransformerWithCapacitor;
        m.drivenMetres = results.length143;
        m.feed = feed;
        m.capacitorPf = seriesCapacitancePf(feed.imag(), mhz);
        m.transformerMetres = quarter * coaxVelocityFactor;
        const std::vector<RunCard> cards = transformerCards(
            layout, {SeriesLoadCard{layout.feedTag, layout.feedSegment, layout.feedSegment, 0, 0,
                                    significant(m.capacitorPf * 1e-12, 7)}});
        const WireCard source = farWire(layout.lastTag + 1, lambda, layout.feedHeight);
        if (Result<void> proven = prove(m, furtherRun(designDeck, {source}, cards)); !proven)
            return proven.failure();
    } else {
        study.notes.push_back(formattedText(
            "no series capacitor: the feed is capacitive (%.1fj ohm) at %g MHz; trim the "
            "driven element instead",
            feed.imag(), mhz));
    }

    std::vector<Probe> probes{{results.length143, feed}};
    // B: the element trimmed to resonance, then the same transformer.
    const Result<Trim> resonant = trimmed(
        runs, probes, [](std::complex<double> z) { return z.imag(); }, results.length143);
    if (!resonant) return resonant.failure();
    if (!resonant->probe) {
        study.notes.push_back("no resonant driven element: " + resonant->why);
    } else {
        const Probe& p = *resonant->probe;
        ProvenMatch m;
        m.form = MatchForm::TransformerTrimmed;
        m.drivenMetres = p.driven;
        m.feed = p.feed;
        m.transformerMetres = quarter * coaxVelocityFactor;
        const Result<DesignRun> d = runs.deck(p.driven);
        if (!d) return d.failure();
        const WireCard source = farWire(d->layout.lastTag + 1, lambda, d->layout.feedHeight);
        if (Result<void> proven =
                prove(m, furtherRun(d->deck, {source}, transformerCards(d->layout, {})));
            !proven)
            return proven.failure();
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
    const Result<Trim> hairpin = trimmed(
        runs, probes,
        [](std::complex<double> z) {
            const double r = std::clamp(z.real(), 0.0, coaxImpedance);
            return z.imag() + std::sqrt(r * (coaxImpedance - r));
        },
        results.length143);
    if (!hairpin) return hairpin.failure();
    if (!hairpin->probe) {
        study.notes.push_back("no hairpin: " + hairpin->why);
    } else if (const Probe& p = *hairpin->probe; !(p.feed.real() < coaxImpedance)) {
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
        const Result<DesignRun> d = runs.deck(p.driven);
        if (!d) return d.failure();
        const DeckLayout& l = d->layout;
        // The hairpin: a line from the feed to a far segment, shorted there by a shunt
        // admittance of a million siemens; the source across the feed, in parallel with it.
        const std::vector<RunCard> cards =
            withSweep({TransmissionLineCard{l.feedTag, l.feedSegment, l.lastTag + 1, 1,
                                            significant(m.hairpinLineOhm, 9),
                                            significant(m.hairpinMetres, 9), 0, 0, 1e6, 0}},
                      feedCards(l));
        const WireCard shorted = farWire(l.lastTag + 1, lambda, l.feedHeight);
        if (Result<void> proven = prove(m, furtherRun(d->deck, {shorted}, cards)); !proven)
            return proven.failure();
    }
    return study;
}

} // namespace antena
