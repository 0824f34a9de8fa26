// A NEC-2 input deck as a value: its cards typed, in the order the simulator takes them. The
// analysis builds and changes decks as values; their text is written only where a deck
// reaches a simulator (nec_text.h).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace antena {

// GW: a straight wire from (x1, y1, z1) to (x2, y2, z2), in metres, cut into segments.
struct WireCard {
    int tag = 0;
    int segments = 1;
    double x1 = 0, y1 = 0, z1 = 0;
    double x2 = 0, y2 = 0, z2 = 0;
    double radius = 0;
};

// GN: the ground under the structure (GE then says the structure is over one).
struct GroundCard {
    bool perfect = false;
    // Sommerfeld-Norton, no radial screen:
    double relativePermittivity = 0;
    double conductivity = 0; // S/m
};

// LD 0: a series resistance, inductance and capacitance on segments first to last of a wire.
struct SeriesLoadCard {
    int tag = 0;
    int firstSegment = 0, lastSegment = 0;
    double ohms = 0, henries = 0, farads = 0;
};

// TL: a lossless line from a segment to another, of this impedance and length, with a shunt
// admittance (real, imaginary, in siemens) across each end.
struct TransmissionLineCard {
    int tag1 = 0, segment1 = 0;
    int tag2 = 0, segment2 = 0;
    double impedance = 0;
    double metres = 0;
    double shunt1Real = 0, shunt1Imaginary = 0;
    double shunt2Real = 0, shunt2Imaginary = 0;
};

// FR 0: `steps` frequencies from startMHz on, stepMHz apart.
struct FrequencyCard {
    int steps = 1;
    double startMHz = 0;
    double stepMHz = 0;
};

// EX 0: a source of one volt on a segment.
struct VoltageSourceCard {
    int tag = 0;
    int segment = 0;
};

// RP 0: the far field in thetaPoints x phiPoints directions from (theta, phi) on, in degrees;
// theta goes round first. The gains are printed as power gains in dBi.
struct PatternCard {
    int thetaPoints = 1, phiPoints = 1;
    double theta = 0, phi = 0;
    double thetaStep = 0, phiStep = 0;
};

// XQ: the currents (and the feed) solved, without a pattern.
struct ExecuteCard {};

// What a deck asks for once its structure stands: loads, lines, frequencies, sources and
// the requests that run them (RP, XQ).
using RunCard = std::variant<SeriesLoadCard, TransmissionLineCard, FrequencyCard, VoltageSourceCard,
                             PatternCard, ExecuteCard>;

struct NecDeck {
    std::vector<std::string> comments;      // CM cards, then CE
    std::vector<WireCard> wires;            // GW cards, then GE
    std::optional<GroundCard> ground;       // over a ground (GE 1, GN); free space without
    bool extendedKernel = false;            // EK
    std::optional<double> wireConductivity; // LD 5 on every wire, S/m
    bool printCurrents = true;              // without: PT -1, the currents not printed
    std::vector<RunCard> run;               // in order; EN after the last
};

// What further runs of a deck need to know of it.
struct DeckLayout {
    int feedTag = 0, feedSegment = 0; // its first source
    int lastTag = 0;                  // the highest wire tag
    double feedHeight = 0;            // z of the fed wire's first end, metres
};
// Nothing when the deck has no source on one of its wires.
std::optional<DeckLayout> deckLayout(const NecDeck& deck);

// The deck with its structure and settings kept as they are, `wires` added to them, and what
// it asks for replaced by `run`.
NecDeck furtherRun(NecDeck deck, const std::vector<WireCard>& wires, std::vector<RunCard> run);

// Each frequency the deck asks for, in the order the simulator reports them, with what it
// asks there: the sources in effect and the pattern requests. Every deck of the analysis
// gives each FR card its own requests (a frequency sweep asks for no pattern).
struct AskedFrequency {
    double mhz = 0;
    int sources = 0;
    std::vector<PatternCard> patterns;
};
std::vector<AskedFrequency> askedFrequencies(const NecDeck& deck);

// The time one run of the deck may take unless told otherwise: 10 s, plus 20 s for each
// frequency per 1000 segments cubed (the solution's cost grows with their cube; nec2c on a
// desktop takes about a twentieth of that).
double defaultTimeLimitSeconds(const NecDeck& deck);

// A run that sleeps (a stuck emulator, a program waiting for what never comes) uses no
// processor time: every host's wall clock ends it at this many times its processor time's
// limit.
inline constexpr double wallClockFactor = 10;

} // namespace antena
