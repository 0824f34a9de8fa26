// Matching the feed to 50 ohm coax in forms a ham builds from the parts the screen already
// uses, and the proof of each: a second simulation with the match in the model, swept across
// the band around the design frequency.
#pragma once

#include "analysis/bandwidth.h"
#include "analysis/figures.h"
#include "analysis/job_scheduler.h"
#include "analysis/nec_deck.h"
#include "analysis/simulator.h"
#include "calc/design_constants.h"

#include <complex>
#include <optional>
#include <string>
#include <vector>

namespace antena {

// The transformer's coax is the balun's (coaxVelocityFactor, calc/design_constants.h).
constexpr double transformerImpedance = 37.5; // two 75-ohm lines in parallel
constexpr double hairpinRodMm = 4;            // the hairpin's conductors
// A hairpin is a line only while its legs are several times as long as they are apart; a
// shorter one is a loop, more inductive than the line's formula. Its legs, centre to centre,
// are the screen's feed gap apart, or as much less as it takes: the widest of these spacings
// that leaves them hairpinLengthToSpacing times as long (the narrowest, twice the rod, leaves
// a rod's width between them).
constexpr double hairpinLengthToSpacing = 3;
constexpr double hairpinSpacingsMm[] = {feedGapMillimetres, 50, 40, 32, 25, 20, 16, 12, 10, 8};
// Smaller capacitors are no part to build: the feed's own stray capacitance is about that.
constexpr double smallestCapacitorPf = 1;
// What the 4:1 balun wants at the element.
constexpr double balunFeedImpedance = balunRatio * coaxImpedance;

// The design formulas, each a plain function so that a hand-worked case can check it.
// The input of a lossless line of the given electrical length ending in the load.
std::complex<double> lineInput(std::complex<double> load, double lineOhm, double electricalMetres,
                               double mhz);
// The series capacitor whose reactance is -reactance (reactance above zero), in pF.
double seriesCapacitancePf(double reactance, double mhz);
// The load a quarter-wave line of this impedance matches to `line` ohm: Z0^2 / line.
double quarterWaveMatchedLoad(double lineOhm, double line = coaxImpedance);
// For a resistance R below 50 ohm: the capacitive feed reactance -sqrt(R (50 - R)) at which a
// shunt inductance alone brings the feed to 50 ohm, and that inductance's reactance
// 50 R / sqrt(R (50 - R)).
double hairpinFeedReactance(double resistance);
double hairpinReactance(double resistance);
// A two-wire line in air: 276 log10(2 D / d), D centre to centre, d the conductor.
double twoWireImpedance(double spacing, double diameter);
// The length of a shorted air line (velocity factor 1) with this inductive reactance.
double shortedStubMetres(double reactance, double lineOhm, double mhz);
// The hairpin of 4 mm rod for this inductive reactance: the widest spacing of
// hairpinSpacingsMm at which its legs are hairpinLengthToSpacing times as long, in mm; none
// when even the narrowest leaves them shorter.
std::optional<double> hairpinSpacingFor(double reactance, double mhz);

enum class MatchForm {
    TransformerWithCapacitor, // the design as it is, a capacitor in series, then the line
    TransformerTrimmed,       // the driven element trimmed to resonance, then the line
    Hairpin,                  // the driven element shortened, a shorted hairpin across it
};

struct ProvenMatch {
    MatchForm form = MatchForm::TransformerWithCapacitor;
    double drivenMetres = 0;        // the driven element tip to tip, as built for this form
    std::complex<double> feed;      // simulated at the design frequency, before the match
    double capacitorPf = 0;         // TransformerWithCapacitor
    double transformerMetres = 0;   // each of the two 75-ohm lines, cut length
    bool buildable = true;          // false: a capacitor below smallestCapacitorPf
    double hairpinSpacingMm = 0;    // Hairpin: its legs, centre to centre
    double hairpinLineOhm = 0;      // Hairpin
    double hairpinReactanceOhm = 0; // Hairpin
    double hairpinMetres = 0;       // Hairpin: from the element to the shorting bar
    double hairpinLineMetres = 0;   // Hairpin: the same as the line's formula has it
    bool hairpinAsLine = false;     // Hairpin: a line in the model, not wires (thick elements)
    bool proposed = true;           // false for the other of A and B: it matches worse
    SweptSwr proof;                 // the second simulation, against 50 ohm
};

// What the screen's 4:1 half-wave balun would need: the feed resistance once its reactance is
// cancelled, the step-up to 200 ohm, and the SWR a folded driven element (4x) and a
// three-wire one (9x) would give through the balun.
struct BalunAdvice {
    double resistance = 0;
    double stepUp = 0;
    double swrFolded = 0;
    double swrThreeWire = 0;
};
BalunAdvice balunAdvice(std::complex<double> feed);

struct MatchStudy {
    std::complex<double> feed;        // the design as it is, at the design frequency
    double designedDriven = 0;        // the stored length of the driven element, metres
    double diameterMm = 0;            // of the elements
    SweptSwr plain;                   // the design as it is, swept
    std::vector<ProvenMatch> matches; // empty when only the bandwidth was asked for
    std::vector<std::string> notes;   // forms that do not apply to this feed, and why
    std::optional<BalunAdvice> balun; // with the matches
};

// The plain sweep, and with `withMatches` the three forms designed and each simulated again;
// every sweep's band edges are bisected to edgeTolerance. Every run goes through `simulator`
// as a job of `jobs`, at once as far as each needs nothing of another: the sweeps in pieces,
// the forms' searches side by side, the edges together.
Result<MatchStudy> studyMatch(Single designMHz, const AntennaResults& results,
                              const DeckOptions& options, bool withMatches,
                              AntennaSimulator& simulator, JobScheduler& jobs);

} // namespace antena
