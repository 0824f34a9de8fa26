#include "analysis/match.h"

#include "analysis/formatted_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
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

std::optional<double> hairpinSpacingFor(double reactance, double mhz) {
    for (double spacing : hairpinSpacingsMm) {
        const double metres =
            shortedStubMetres(reactance, twoWireImpedance(spacing, hairpinRodMm), mhz);
        if (metres >= hairpinLengthToSpacing * spacing / 1000) return spacing;
    }
    return std::nullopt;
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

// Without the extended kernel a segment should be at least this many radii long.
constexpr double thinWireSegmentRadii = 4;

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

// A deck with the driven element at some length, and what further runs need of it.
struct DesignRun {
    NecDeck deck;
    DeckLayout layout;
};

// A further run's circuit, to be run at any frequencies: the structure with its wires, and
// the run cards that go before and after the frequency card.
struct Circuit {
    NecDeck deck;
    std::vector<RunCard> before, after;

    NecDeck at(const FrequencyCard& frequency) const {
        std::vector<RunCard> run = before;
        run.emplace_back(frequency);
        run.insert(run.end(), after.begin(), after.end());
        return furtherRun(deck, {}, std::move(run));
    }
};

// The source across the feed, and the run.
std::vector<RunCard> feedCards(const DeckLayout& layout) {
    return {VoltageSourceCard{layout.feedTag, layout.feedSegment}, ExecuteCard{}};
}

// The driven element split at its centre for the hairpin: its two halves with the screen's
// feed gap between them, a wire across the gap carrying the source (three segments, the
// source on the middle one, where they are long enough for the thin-wire kernel; else one).
// Tags: the left half keeps 2, the gap and the right half come after the last. The
// extended kernel goes: it does not hold at the junctions the hairpin makes.
Result<DesignRun> withFeedGap(DesignRun run) {
    auto driven = std::find_if(run.deck.wires.begin(), run.deck.wires.end(),
                               [](const WireCard& w) { return w.tag == drivenElement + 1; });
    if (driven == run.deck.wires.end()) return Failure{"the deck has no driven element"};
    const WireCard whole = *driven;
    const double length = whole.y2 - whole.y1;
    const double gap = feedGapMetres, diameter = 2 * whole.radius;
    if (!(length > gap + 2 * diameter))
        return Failure{formattedText("the %d mm feed gap leaves the driven element no halves",
                                     feedGapMillimetres)};
    if (!(gap >= diameter))
        return Failure{
            formattedText("the %d mm feed gap is narrower than the elements", feedGapMillimetres)};
    // The halves keep the element's segment length, each segment at least a diameter long.
    const double half = (length - gap) / 2;
    const double segment = length / whole.segments;
    int count = std::max(1, static_cast<int>(std::lround(half / segment)));
    while (count > 1 && half / count < diameter) --count;
    const int gapTag = run.layout.lastTag + 1;
    WireCard left = whole, across = whole, right = whole;
    left.segments = right.segments = count;
    left.y2 = -gap / 2;
    across.tag = gapTag;
    across.segments = gap / 3 >= thinWireSegmentRadii * whole.radius ? 3 : 1;
    across.y1 = -gap / 2;
    across.y2 = gap / 2;
    right.tag = gapTag + 1;
    right.y1 = gap / 2;
    *driven = left;
    run.deck.wires.push_back(across);
    run.deck.wires.push_back(right);
    run.deck.extendedKernel = false;
    run.layout.feedTag = gapTag;
    run.layout.feedSegment = across.segments / 2 + 1;
    run.layout.lastTag = gapTag + 1;
    return run;
}

// The hairpin as wires of 4 mm rod from the ends of the feed gap back along the boom (towards
// the reflector): where its legs are narrower than the gap, first in to their spacing at 45
// degrees, then straight to the shorting bar `length` behind the element. Segments about
// `segment` long, each at least thinWireSegmentRadii rod radii.
Result<std::vector<WireCard>> hairpinWires(int tag, const WireCard& across, double spacingMm,
                                           double length, double segment) {
    const double radius = hairpinRodMm / 2000;
    const double gap = across.y2 - across.y1, spacing = spacingMm / 1000;
    const double in = (gap - spacing) / 2; // the way in from each end of the gap, each way
    const double x = across.x1, z = across.z1;
    if (!(length - in >= 2 * radius))
        return Failure{formattedText(
            "a hairpin %.0f mm long, its legs %g mm apart, leaves nothing of its legs between "
            "the feed gap and the shorting bar",
            length * 1000, spacingMm)};
    auto wire = [&](double x1, double y1, double x2, double y2) {
        const double metres = std::hypot(x2 - x1, y2 - y1);
        int count = std::max(1, static_cast<int>(std::lround(metres / segment)));
        while (count > 1 && metres / count < thinWireSegmentRadii * radius) --count;
        return WireCard{tag, count, x1, y1, z, x2, y2, z, radius};
    };
    std::vector<WireCard> wires;
    const double legStart = x - in, bar = x - length;
    for (int side : {-1, 1}) {
        if (in > 0) wires.push_back(wire(x, side * gap / 2, legStart, side * spacing / 2));
        wires.push_back(wire(legStart, side * spacing / 2, bar, side * spacing / 2));
    }
    wires.push_back(wire(bar, -spacing / 2, bar, spacing / 2));
    return wires;
}

SwrPoint pointOf(double mhz, const FrequencyOutput& f) {
    const std::complex<double> feed = f.feedImpedances.front();
    return {mhz, feed, standingWaveRatio(feed, coaxImpedance)};
}

// A form's search and proof: the match, or why it does not apply (a note), or a failed run.
struct FormOutcome {
    std::optional<ProvenMatch> match;
    std::string note;
};

class Runs {
  public:
    Runs(Single designMHz, const AntennaResults& results, const DeckOptions& options,
         AntennaSimulator& simulator, JobScheduler& jobs)
        : designMHz_(designMHz), mhz_(shortestDecimal(designMHz)), results_(results),
          options_(options), simulator_(simulator), jobs_(jobs) {}

    double mhz() const { return mhz_; }
    JobScheduler& jobs() const { return jobs_; }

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

    // The same with the driven element split at the feed gap, for the hairpin.
    Result<DesignRun> splitDeck(Single driven) const {
        Result<DesignRun> d = deck(driven);
        if (!d) return d;
        return withFeedGap(std::move(*d));
    }

    // The split element with a hairpin of wires across the gap, or why there is none.
    Result<Circuit> hairpinCircuit(Single driven, double spacingMm, double metres) const {
        Result<DesignRun> d = splitDeck(driven);
        if (!d) return d.failure();
        const DeckLayout& l = d->layout;
        const WireCard* across = nullptr;
        for (const WireCard& w : d->deck.wires)
            if (w.tag == l.feedTag) across = &w;
        const WireCard& half = d->deck.wires.at(drivenElement);
        const Result<std::vector<WireCard>> wires = hairpinWires(
            l.lastTag + 1, *across, spacingMm, metres, (half.y2 - half.y1) / half.segments);
        if (!wires) return wires.failure();
        return Circuit{furtherRun(d->deck, *wires, {}), {}, feedCards(l)};
    }

    // The circuit at one frequency.
    Result<SwrPoint> at(const Circuit& circuit, double mhz) const {
        const Result<std::vector<SwrPoint>> points = at(circuit, std::vector<double>{mhz});
        if (!points) return points.failure();
        return points->front();
    }

    // The circuit at one or two frequencies, in one run, in the order given.
    Result<std::vector<SwrPoint>> at(const Circuit& circuit, std::vector<double> mhz) const {
        const bool falling = mhz.size() == 2 && mhz[1] < mhz[0];
        if (falling) std::swap(mhz[0], mhz[1]);
        const double first = significant(mhz.front(), 9);
        const double step = mhz.size() == 2 ? significant(mhz[1] - first, 6) : 0;
        const FrequencyCard card{static_cast<int>(mhz.size()), first, step};
        const Result<NecOutput> out = simulator_.simulate(circuit.at(card));
        if (!out) return out.failure();
        std::vector<SwrPoint> points;
        for (std::size_t k = 0; k < out->frequencies.size(); ++k)
            points.push_back(pointOf(first + static_cast<double>(k) * step, out->frequencies[k]));
        if (falling) std::reverse(points.begin(), points.end());
        return points;
    }

    // The circuit across the sweep, in pieces at once.
    Result<SwrSweep> sweep(const Circuit& circuit) const {
        const double start = significant(mhz_ * (1 - sweepSpan), 9);
        const double step = significant(mhz_ / (100.0 * sweepStepsPerPercent), 9);
        std::vector<Job<Result<std::vector<SwrPoint>>>> pieces;
        for (int first = 0; first < sweepPoints; first += sweepChunkPoints) {
            const int count = std::min(sweepChunkPoints, sweepPoints - first);
            const FrequencyCard card{count, significant(start + first * step, 9), step};
            pieces.push_back(jobs_.start([this, &circuit, card]() -> Result<std::vector<SwrPoint>> {
                const Result<NecOutput> out = simulator_.simulate(circuit.at(card));
                if (!out) return out.failure();
                std::vector<SwrPoint> points;
                for (std::size_t k = 0; k < out->frequencies.size(); ++k)
                    points.push_back(pointOf(card.startMHz + static_cast<double>(k) * card.stepMHz,
                                             out->frequencies[k]));
                return points;
            }));
        }
        SwrSweep s;
        std::optional<Failure> failed;
        for (auto& piece : pieces) {
            Result<std::vector<SwrPoint>> points = piece.get();
            if (!points) {
                if (!failed) failed = points.failure();
                continue;
            }
            for (const SwrPoint& p : *points) {
                s.mhz.push_back(p.mhz);
                s.feed.push_back(p.feed);
                s.swr.push_back(p.swr);
            }
        }
        if (failed) return *failed;
        return s;
    }

    // The sweep and its bands, each edge bisected by runs of its own, the edges at once.
    Result<SweptSwr> swept(const Circuit& circuit) const {
        Result<SwrSweep> steps = sweep(circuit);
        if (!steps) return steps.failure();
        SweptSwr out;
        out.steps = std::move(*steps);
        const SwrSweep& s = out.steps;
        struct Edge {
            std::vector<SwrPoint> probes;
            std::optional<Job<Result<double>>> job;
        };
        struct Refined {
            double ratio;
            std::optional<BandSteps> steps;
            Edge low, high;
        };
        Refined bands[] = {{2, bandSteps(s, 2, mhz_), {}, {}},
                           {1.5, bandSteps(s, 1.5, mhz_), {}, {}}};
        for (Refined& b : bands) {
            if (!b.steps) continue;
            auto bracket = [this, &circuit, &s, ratio = b.ratio](Edge& edge, std::size_t beyond,
                                                                 std::size_t within) {
                const double estimate = cubicCrossing(s, std::min(beyond, within), ratio);
                edge.job.emplace(
                    jobs_.start([this, &circuit, &edge, &s, ratio, beyond, within, estimate] {
                        const SwrPoint outside{s.mhz[beyond], s.feed[beyond], s.swr[beyond]};
                        const SwrPoint inside{s.mhz[within], s.feed[within], s.swr[within]};
                        return bracketedEdge(
                            outside, inside, estimate, ratio, [&](const std::vector<double>& f) {
                                Result<std::vector<SwrPoint>> p = at(circuit, f);
                                if (p) edge.probes.insert(edge.probes.end(), p->begin(), p->end());
                                return p;
                            });
                    }));
            };
            if (b.steps->first > 0) bracket(b.low, b.steps->first - 1, b.steps->first);
            if (b.steps->last + 1 < s.mhz.size()) bracket(b.high, b.steps->last + 1, b.steps->last);
        }
        std::optional<Failure> failed;
        for (Refined& b : bands) {
            if (!b.steps) continue;
            double edges[2] = {0, 0};
            Edge* sides[2] = {&b.low, &b.high};
            for (int k = 0; k < 2; ++k) {
                if (!sides[k]->job) continue;
                Result<double> edge = sides[k]->job->get();
                if (!edge) {
                    if (!failed) failed = edge.failure();
                    continue;
                }
                edges[k] = *edge;
                out.probes.insert(out.probes.end(), sides[k]->probes.begin(),
                                  sides[k]->probes.end());
            }
            (b.ratio == 2 ? out.bands.below2 : out.bands.below15) =
                bandFrom(s, *b.steps, edges[0], edges[1], mhz_);
        }
        if (failed) return *failed;
        return out;
    }

    // The feed at the design frequency with the driven element at `driven` metres in this
    // model; none, and `why`, when no deck can be written for that length (the form does not
    // apply).
    using Model = Result<DesignRun> (Runs::*)(Single) const;
    Result<std::optional<std::complex<double>>> feedWith(Model model, Single driven,
                                                         std::string& why) const {
        const Result<DesignRun> d = (this->*model)(driven);
        if (!d) {
            why = d.message();
            return std::optional<std::complex<double>>();
        }
        const Result<SwrPoint> p = at(Circuit{d->deck, {}, feedCards(d->layout)}, mhz_);
        if (!p) return p.failure();
        return std::optional(p->feed);
    }

  private:
    Single designMHz_;
    double mhz_;
    AntennaResults results_;
    DeckOptions options_;
    AntennaSimulator& simulator_;
    JobScheduler& jobs_;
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
// by the secant rule on the two closest probes so far; every probe is a simulation in the
// model given. A run that fails is the failure.
template <class Miss>
Result<Trim> trimmed(const Runs& runs, Runs::Model model, std::vector<Probe> probes, Miss miss,
                     Single designed) {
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
        const Result<std::optional<std::complex<double>>> feed = runs.feedWith(model, length, why);
        if (!feed) return feed.failure();
        if (!*feed) return Trim{std::nullopt, why};
        probes.push_back({length, **feed});
    }
    return Trim{std::nullopt,
                "no length of the driven element within 30 % of the design gets there"};
}

// A hairpin sized with its wires in the model, or why it cannot be built.
struct Sized {
    Single driven = 0;
    double spacingMm = 0;
    double metres = 0;     // from the element to the shorting bar
    double lineMetres = 0; // as the line's formula had it
    std::string why;
};

// The driven element's length and the hairpin's at which the feed, hairpin and all, is
// 50 ohm: Newton's rule from the line's design, the slopes from two more runs beside each
// (three at once), a step that leaves no hairpin to build halved until it does. At most
// sixteen rounds; the best found if none gets within a quarter of an ohm.
Result<Sized> sizedInWires(const Runs& runs, Single driven, double spacingMm, double line,
                           Single designed) {
    Sized out{driven, spacingMm, line, line, {}};
    const double lambda = wavelengthMetres(runs.mhz());
    auto buildable = [&](double d, double l) {
        return runs.hairpinCircuit(static_cast<Single>(d), spacingMm, l).ok();
    };
    if (const Result<Circuit> first = runs.hairpinCircuit(driven, spacingMm, line); !first) {
        out.why = first.message();
        return out;
    }
    // In the hairpin's cotangent q = cot(beta l) and the feed's admittance the problem is
    // nearly linear: the hairpin adds about -j q / Z0 to the element's admittance.
    const double beta = 2 * std::numbers::pi / lambda;
    auto lengthOf = [beta](double q) { return std::atan2(1.0, q) / beta; };
    double d = driven, q = 1 / std::tan(beta * line), bestMiss = INFINITY;
    double bestMerit = INFINITY, bestD = d, bestQ = q;
    for (int round = 0; round < 16; ++round) {
        const double l = lengthOf(q);
        const auto at = static_cast<Single>(d);
        const auto longer = static_cast<Single>(d * 1.002);
        const double further = q * 0.98;
        const Result<Circuit> circuits[] = {runs.hairpinCircuit(at, spacingMm, l),
                                            runs.hairpinCircuit(longer, spacingMm, l),
                                            runs.hairpinCircuit(at, spacingMm, lengthOf(further))};
        for (const Result<Circuit>& c : circuits)
            if (!c) return out; // only the slopes' lengths can fail here: the best stands
        std::vector<Job<Result<SwrPoint>>> jobs;
        for (const Result<Circuit>& c : circuits)
            jobs.push_back(runs.jobs().start([&runs, &c] { return runs.at(*c, runs.mhz()); }));
        std::complex<double> y[3];
        for (std::size_t k = 0; k < 3; ++k) {
            const Result<SwrPoint> p = jobs[k].get();
            if (!p) return p.failure();
            y[k] = 1.0 / p->feed;
        }
        const double miss = std::abs(1.0 / y[0] - coaxImpedance);
        if (!(std::abs(y[0] - 1 / coaxImpedance) < bestMerit)) {
            // No closer: half way back to the best.
            d = static_cast<double>(static_cast<Single>((d + bestD) / 2));
            q = (q + bestQ) / 2;
            continue;
        }
        bestMerit = std::abs(y[0] - 1 / coaxImpedance);
        bestD = d;
        bestQ = q;
        if (miss < bestMiss) {
            bestMiss = miss;
            out.driven = at;
            out.metres = l;
        }
        if (miss < 0.25) break;
        // y + (a, b) (dd, dq) = 1 / 50 in real and imaginary parts, a and b the slopes.
        const std::complex<double> a = (y[1] - y[0]) / (static_cast<double>(longer) - d);
        const std::complex<double> b = (y[2] - y[0]) / (further - q);
        const std::complex<double> f = 1 / coaxImpedance - y[0];
        const double det = a.real() * b.imag() - b.real() * a.imag();
        if (!(std::fabs(det) > 0) || !std::isfinite(det)) break;
        double dd =
            std::clamp((f.real() * b.imag() - b.real() * f.imag()) / det, -0.05 * d, 0.05 * d);
        double dq = (a.real() * f.imag() - f.real() * a.imag()) / det;
        for (int halving = 0; halving < 8; ++halving, dd /= 2, dq /= 2) {
            const double nextD = std::clamp(d + dd, 0.71 * designed, 1.29 * designed);
            // At most half as long or twice as long as it was, never a quarter wave (q 0) or
            // more, nor shorter than a rod's width.
            const double nextQ =
                std::clamp(q + dq, 1 / std::tan(beta * std::min(2 * l, 0.99 * lambda / 4)),
                           1 / std::tan(beta * std::max(l / 2, hairpinRodMm / 1000)));
            if (buildable(nextD, lengthOf(nextQ)) &&
                buildable(nextD * 1.002, lengthOf(nextQ * 0.98))) {
                d = static_cast<double>(static_cast<Single>(nextD));
                q = nextQ;
                break;
            }
        }
    }
    return out;
}

} // namespace

Result<MatchStudy> studyMatch(Single designMHz, const AntennaResults& results,
                              const DeckOptions& options, bool withMatches,
                              AntennaSimulator& simulator, JobScheduler& jobs) {
    const Runs runs(designMHz, results, options, simulator, jobs);
    const double mhz = runs.mhz();
    const double lambda = wavelengthMetres(mhz);
    MatchStudy study;
    study.designedDriven = results.length143;
    study.diameterMm = options.diameterMm;

    const Result<DesignRun> designed = runs.deck(results.length143);
    if (!designed) return designed.failure();
    const DeckLayout& layout = designed->layout;
    const Circuit plainCircuit{designed->deck, {}, feedCards(layout)};
    // The plain sweep needs nothing else: it goes at once.
    Job<Result<SweptSwr>> plainJob = jobs.start([&] { return runs.swept(plainCircuit); });
    auto plainDone = [&]() -> Result<void> {
        Result<SweptSwr> plain = plainJob.get();
        if (!plain) return plain.failure();
        study.plain = std::move(*plain);
        return {};
    };
    if (!withMatches) {
        if (Result<void> plain = plainDone(); !plain) return plain.failure();
        return study;
    }
    // The transformer's lines are a quarter wave long electrically; the simulator's line has
    // no velocity factor, so it is given the electrical length.
    const double quarter = lambda / 4;
    // From the far wire's segment, where the source is, to the feed.
    auto transformerCircuit = [&](const DesignRun& d, std::vector<RunCard> before) {
        const DeckLayout& l = d.layout;
        before.emplace_back(TransmissionLineCard{l.lastTag + 1, 1, l.feedTag, l.feedSegment,
                                                 significant(transformerImpedance, 6),
                                                 significant(quarter, 9), 0, 0, 0, 0});
        return Circuit{furtherRun(d.deck, {farWire(l.lastTag + 1, lambda, l.feedHeight)}, {}),
                       std::move(before),
                       {VoltageSourceCard{l.lastTag + 1, 1}, ExecuteCard{}}};
    };
    auto proven = [&](ProvenMatch m, const Circuit& circuit) -> Result<FormOutcome> {
        Result<SweptSwr> proof = runs.swept(circuit);
        if (!proof) return proof.failure();
        m.proof = std::move(*proof);
        return FormOutcome{std::move(m), {}};
    };
    // C: the driven element, split at the feed gap, with a hairpin across the gap. First as
    // the line's formula has it: the element shortened until its feed is R - j sqrt(R (50 -
    // R)), the legs at the widest spacing that leaves them three times as long as they are
    // apart. Then both lengths found again with the hairpin as wires in the model, where the
    // loop it closes with the gap and its coupling to the element count too.
    std::vector<std::string> notesC;
    // The hairpin's wires need the feed gap several element radii wide (the thin-wire kernel
    // there); beside thicker elements it is a line in the model, on the element as designed.
    const bool wires = feedGapMetres >= thinWireSegmentRadii * options.diameterMm / 2000;
    const Runs::Model model = wires ? &Runs::splitDeck : &Runs::deck;
    auto formC = [&]() -> Result<FormOutcome> {
        std::string why;
        const Result<std::optional<std::complex<double>>> start =
            runs.feedWith(model, results.length143, why);
        if (!start) return start.failure();
        if (!*start) return FormOutcome{std::nullopt, "no hairpin: " + why};
        const Result<Trim> hairpin = trimmed(
            runs, model, {{results.length143, **start}},
            [](std::complex<double> z) {
                const double r = std::clamp(z.real(), 0.0, coaxImpedance);
                return z.imag() + std::sqrt(r * (coaxImpedance - r));
            },
            results.length143);
        if (!hairpin) return hairpin.failure();
        if (!hairpin->probe) return FormOutcome{std::nullopt, "no hairpin: " + hairpin->why};
        const Probe& p = *hairpin->probe;
        if (!(p.feed.real() < coaxImpedance))
            return FormOutcome{std::nullopt,
                               formattedText("no hairpin: the feed resistance (%.1f ohm) is not "
                                             "below 50",
                                             p.feed.real())};
        const double reactance = hairpinReactance(p.feed.real());
        const std::optional<double> widest = hairpinSpacingFor(reactance, mhz);
        const double narrowest = hairpinSpacingsMm[std::size(hairpinSpacingsMm) - 1];
        if (!widest)
            return FormOutcome{
                std::nullopt,
                formattedText("no hairpin: at %g MHz its legs would be shorter than %g times "
                              "their spacing even %g mm apart, a loop rather than a line",
                              mhz, hairpinLengthToSpacing, narrowest)};
        if (!wires) {
            ProvenMatch m;
            m.form = MatchForm::Hairpin;
            m.drivenMetres = p.driven;
            m.feed = p.feed;
            m.hairpinAsLine = true;
            m.hairpinSpacingMm = *widest;
            m.hairpinLineOhm = twoWireImpedance(m.hairpinSpacingMm, hairpinRodMm);
            m.hairpinMetres = m.hairpinLineMetres =
                shortedStubMetres(reactance, m.hairpinLineOhm, mhz);
            const Result<DesignRun> d = runs.deck(p.driven);
            if (!d) return d.failure();
            const DeckLayout& l = d->layout;
            // A line from the feed to a far segment, shorted there by a shunt admittance of a
            // million siemens; the source across the feed, in parallel with it.
            return proven(
                m, Circuit{furtherRun(d->deck, {farWire(l.lastTag + 1, lambda, l.feedHeight)}, {}),
                           {TransmissionLineCard{l.feedTag, l.feedSegment, l.lastTag + 1, 1,
                                                 significant(m.hairpinLineOhm, 9),
                                                 significant(m.hairpinMetres, 9), 0, 0, 1e6, 0}},
                           feedCards(l)});
        }
        // Narrower still where the wires want the legs shorter than that.
        std::optional<Sized> sized;
        for (double spacing : hairpinSpacingsMm) {
            if (spacing > *widest) continue;
            const double line =
                shortedStubMetres(reactance, twoWireImpedance(spacing, hairpinRodMm), mhz);
            Result<Sized> s = sizedInWires(runs, p.driven, spacing, line, results.length143);
            if (!s) return s.failure();
            if (!s->why.empty()) return FormOutcome{std::nullopt, "no hairpin: " + s->why};
            sized = *s;
            if (s->metres >= hairpinLengthToSpacing * spacing / 1000) break;
        }
        if (!(sized->metres >= hairpinLengthToSpacing * sized->spacingMm / 1000))
            return FormOutcome{
                std::nullopt,
                formattedText("no hairpin: at %g MHz its legs would be shorter than %g times "
                              "their spacing even %g mm apart, a loop rather than a line",
                              mhz, hairpinLengthToSpacing, narrowest)};
        ProvenMatch m;
        m.form = MatchForm::Hairpin;
        m.drivenMetres = sized->driven;
        m.hairpinSpacingMm = sized->spacingMm;
        m.hairpinLineOhm = twoWireImpedance(m.hairpinSpacingMm, hairpinRodMm);
        m.hairpinMetres = sized->metres;
        m.hairpinLineMetres = sized->lineMetres;
        // The two-wire line's formula holds while the legs are close together against the
        // wavelength; the proof has them as wires, so it shows what they do.
        if (const double apart = m.hairpinSpacingMm / 1000 / lambda; apart > 0.05)
            notesC.push_back(formattedText(
                "the hairpin's legs, %g mm apart, are %.2f wavelength apart at %g MHz: such a "
                "line radiates",
                m.hairpinSpacingMm, apart, mhz));
        // The feed the hairpin is across, without it; beside the proof.
        std::string bareWhy;
        Job<Result<std::optional<std::complex<double>>>> bare =
            jobs.start([&runs, &sized, &bareWhy] {
                return runs.feedWith(&Runs::splitDeck, sized->driven, bareWhy);
            });
        const Result<Circuit> circuit =
            runs.hairpinCircuit(sized->driven, m.hairpinSpacingMm, m.hairpinMetres);
        if (!circuit) return circuit.failure();
        Result<SweptSwr> proof = runs.swept(*circuit);
        const Result<std::optional<std::complex<double>>> feedC = bare.get();
        if (!proof) return proof.failure();
        if (!feedC) return feedC.failure();
        m.feed = feedC->value_or(std::complex<double>());
        m.proof = std::move(*proof);
        return FormOutcome{std::move(m), {}};
    };

    // C needs nothing of the design's feed: it starts at once.
    Job<Result<FormOutcome>> jobC = jobs.start(formC);

    // The feed at the design frequency, in the design's own deck.
    const Result<SwrPoint> designFeed = runs.at(plainCircuit, mhz);
    if (!designFeed) return designFeed.failure();
    const std::complex<double> feed = designFeed->feed;
    study.feed = feed;
    study.balun = balunAdvice(feed);
    const std::vector<Probe> designProbe{{results.length143, feed}};

    // A: the element as designed, its inductive reactance cancelled by a series capacitor.
    auto formA = [&]() -> Result<FormOutcome> {
        if (!(feed.imag() > 0))
            return FormOutcome{std::nullopt, formattedText("no series capacitor: the feed is "
                                                           "capacitive (%.1fj ohm) at %g MHz; "
                                                           "trim the driven element instead",
                                                           feed.imag(), mhz)};
        ProvenMatch m;
        m.form = MatchForm::TransformerWithCapacitor;
        m.drivenMetres = results.length143;
        m.feed = feed;
        m.capacitorPf = seriesCapacitancePf(feed.imag(), mhz);
        m.buildable = m.capacitorPf >= smallestCapacitorPf;
        m.transformerMetres = quarter * coaxVelocityFactor;
        return proven(m, transformerCircuit(
                             *designed,
                             {SeriesLoadCard{layout.feedTag, layout.feedSegment, layout.feedSegment,
                                             0, 0, significant(m.capacitorPf * 1e-12, 7)}}));
    };

    // B: the element trimmed to resonance, then the same transformer.
    auto formB = [&]() -> Result<FormOutcome> {
        const Result<Trim> resonant = trimmed(
            runs, &Runs::deck, designProbe, [](std::complex<double> z) { return z.imag(); },
            results.length143);
        if (!resonant) return resonant.failure();
        if (!resonant->probe)
            return FormOutcome{std::nullopt, "no resonant driven element: " + resonant->why};
        const Probe& p = *resonant->probe;
        ProvenMatch m;
        m.form = MatchForm::TransformerTrimmed;
        m.drivenMetres = p.driven;
        m.feed = p.feed;
        m.transformerMetres = quarter * coaxVelocityFactor;
        const Result<DesignRun> d = runs.deck(p.driven);
        if (!d) return d.failure();
        return proven(m, transformerCircuit(*d, {}));
    };

    // A and B side by side with C; each waits for nothing of the others.
    Job<Result<FormOutcome>> jobA = jobs.start(formA);
    Job<Result<FormOutcome>> jobB = jobs.start(formB);
    const Result<void> withPlain = plainDone();
    Result<FormOutcome> outcomes[] = {jobA.get(), jobB.get(), jobC.get()};
    if (!withPlain) return withPlain.failure();
    for (const Result<FormOutcome>& o : outcomes)
        if (!o) return o.failure();
    for (int k = 0; k < 3; ++k) {
        const FormOutcome& o = *outcomes[k];
        if (o.match) study.matches.push_back(*o.match);
        if (!o.note.empty()) study.notes.push_back(o.note);
        if (k == 2) study.notes.insert(study.notes.end(), notesC.begin(), notesC.end());
    }

    // Of the two ways to the transformer, the one that can be built and matches better in
    // the simulation.
    ProvenMatch* a = nullptr;
    ProvenMatch* b = nullptr;
    for (ProvenMatch& m : study.matches) {
        if (m.form == MatchForm::TransformerWithCapacitor) a = &m;
        if (m.form == MatchForm::TransformerTrimmed) b = &m;
    }
    if (a && b) {
        const auto swrA = swrAt(a->proof.steps, mhz), swrB = swrAt(b->proof.steps, mhz);
        const bool aBetter = a->buildable && swrA && (!swrB || *swrA <= *swrB);
        a->proposed = aBetter;
        b->proposed = !aBetter;
    } else if (a) {
        a->proposed = a->buildable;
    }
    return study;
}

} // namespace antena
