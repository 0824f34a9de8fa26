// The cut list a builder works from, from the same stored values the screen shows: each
// element's full and half length, the driven element's two halves beside the feed gap, the
// places along the boom, the boom, the balun and, when one was designed, the match.
#pragma once

#include "analysis/lengths.h"
#include "analysis/match.h"
#include "analysis/nec_cards.h"
#include "analysis/nec_deck.h"
#include "calc/antenna_dimensions.h"
#include "calc/design_constants.h"
#include "calc/result.h"
#include "console/numeric_types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace antena {

struct CutElement {
    std::string_view name;
    double length = 0;       // tip to tip, metres
    double boomPosition = 0; // from the reflector, metres
    double spacing = 0;      // from the element before it (0 for the reflector)
};

struct CutPiece {
    std::string what;
    double length = 0; // metres
    int count = 1;
};

struct BuildSheet {
    double designMHz = 0;
    std::vector<CutElement> elements; // reflector, driven element, three directors
    std::optional<double> drivenHalf; // each half beside the feed gap; none if it leaves none
    double boom = 0;                  // the stored overall length
    double balun = 0;                 // the stored half wave of coax
    std::vector<CutPiece> match;      // the pieces of each proven match, in its order
    // Retuned on the same boom (by the optimiser) for 50 ohm coax straight at the feed gap:
    // no balun, and the lengths to `decimals` of a metre.
    bool retuned = false;
    int decimals = 3;
};

// Whether there is something to build, or why not (a frequency not above zero).
Result<void> checkBuildSheet(Single designMHz);

BuildSheet buildSheet(Single designMHz, const AntennaResults& results,
                      const MatchStudy* study = nullptr);

// The cut list of the elements retuned on the same boom, to `decimals` of a metre.
BuildSheet retunedBuildSheet(Single designMHz, const AntennaResults& results,
                             const RetunedElements& retuned, int decimals);

std::string formatBuildSheet(const BuildSheet& sheet, Units units);

// One row per piece: entry, design frequency, the piece, how many, its length.
std::string buildSheetCsvHeader(Units units);
std::string formatBuildSheetCsv(std::string_view entry, const BuildSheet& sheet, Units units);

// The deck with the sheet as comment cards after its own, so that the deck still reads.
NecDeck withSheet(NecDeck deck, std::string_view sheet);

} // namespace antena
