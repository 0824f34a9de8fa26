// The nine dimensions of the five-element antenna for a frequency, and the twelve outputs
// that write them onto the drawing.
#pragma once

#include "console/field_format.h"
#include "console/numeric_types.h"
#include "console/run_errors.h"
#include "console/text_screen.h"

#include <array>

namespace antena {

// Metres, each a constant divided by the frequency in MHz. The fields are named after their
// constants; what each one is on the antenna:
//
//   field          metres            on the antenna
//   length150      150 / f           reflector
//   length143      143 / f           driven element
//   length138      138 / f           director 1
//   length134      134 / f           director 2
//   length132      132 / f           director 3
//   gap588         58.8 / f          spacing reflector-driven, driven-director 1 and
//                                    director 1-director 2
//   gap70          70 / f            spacing director 2-director 3
//   overallLength  gap70 + 3 gap588  boom
//   length066      0.66 x 150 / f    half-wave coaxial balun (velocity factor 0.66)
struct AntennaResults {
    Single length132 = 0;
    Single length134 = 0;
    Single length138 = 0;
    Single length143 = 0;
    Single length150 = 0;
    Single gap588 = 0;
    Single gap70 = 0;
    Single overallLength = 0;
    Single length066 = 0;
};

// The nine computing steps in their order, each ending with the check for a pending
// arithmetic error, so an overflow abandons the rest before anything is written.
void computeDimensions(Single frequencyMHz, AntennaResults& results, RunTime& runTime);

// The twelve outputs, in their order, rows, columns, colours and field formats.
void showDimensions(const AntennaResults& results, TextScreen& screen, FieldFormat& format);

// Where each of the twelve outputs stands on the screen (rows and columns from 1) and how
// many cells its field takes, in the order they are written.
struct ResultPlace {
    int row;
    int column;
    int width;
};
std::array<ResultPlace, 12> resultPlaces();

inline void computeAndShow(Single frequencyMHz, AntennaResults& results, RunTime& runTime,
                           TextScreen& screen, FieldFormat& format) {
    computeDimensions(frequencyMHz, results, runTime);
    showDimensions(results, screen, format);
}

} // namespace antena
