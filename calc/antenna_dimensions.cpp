/*
 * Divides fixed numerators by the frequency to get the antenna's dimensions, then writes them at
 * fixed places on the screen. One constant table drives both the drawing and the reported places,
 * so position, colour and pattern are changed there once. The results struct carries the values
 * between the two halves, so computeDimensions has to finish before showDimensions reads it.
 */
#include "calc/antenna_dimensions.h"

#include "calc/design_constants.h"
#include "calc/program_positions.h"

#include <iterator>
#include <string_view>

namespace antena {
namespace {

struct Output {
    int row;
    int column;
    int colour;
    std::string_view format; // empty: the fixed text
    // Null selects feedGapText instead of a number, and the format is then not used.
    Single AntennaResults::*value;
};

constexpr std::string_view longFormat = "####.###  m.";
// Bottom to top, element lengths in colour 3 alternate with spacings in colour 10. gap588 appears
// three times because one value serves three equal spacings.
constexpr Output resultLayout[] = {
    {17, 58, 3, longFormat, &AntennaResults::length132},
    {15, 58, 10, longFormat, &AntennaResults::gap70},
    {13, 58, 3, longFormat, &AntennaResults::length134},
    {11, 58, 10, longFormat, &AntennaResults::gap588},
    {9, 58, 3, longFormat, &AntennaResults::length138},
    {7, 58, 10, longFormat, &AntennaResults::gap588},
    {5, 58, 3, longFormat, &AntennaResults::length143},
    {3, 58, 10, longFormat, &AntennaResults::gap588},
    {1, 58, 3, longFormat, &AntennaResults::length150},
    {21, 37, 11, "##.###  m.", &AntennaResults::overallLength},
    {22, 38, 11, {}, nullptr},
    {23, 38, 11, "#.## m", &AntennaResults::length066},
};
} // namespace

void computeDimensions(Single frequencyMHz, AntennaResults& results, RunTime& runTime) {
    const WorkingReal f = frequencyMHz;
    // The store comes before the check, so if a step fails, results keeps the fields that earlier
    // steps wrote.
    auto step = [&](int position, Single& variable, WorkingReal value) {
        runTime.atStep(position);
        runTime.store(variable, value);
        runTime.checkPendingError();
    };
    step(posLength132, results.length132, runTime.divide(director3Numerator, f));
    step(posLength134, results.length134, runTime.divide(director2Numerator, f));
    step(posLength138, results.length138, runTime.divide(director1Numerator, f));
    step(posLength143, results.length143, runTime.divide(drivenNumerator, f));
    step(posLength150, results.length150, runTime.divide(reflectorNumerator, f));
    step(posGap588, results.gap588,
         runTime.divide(static_cast<WorkingReal>(shortSpacingNumerator), f));
    // Both gaps must be stored before the boom is summed: at 100 MHz, 0.7 + 3 x 0.588 gives 2.464
    // m.
    step(posGap70, results.gap70, runTime.divide(longSpacingNumerator, f));
    // From the two stored values: the product and the sum are exact in the working format.
    step(posOverallLength, results.overallLength,
         static_cast<WorkingReal>(results.gap70) +
             shortSpacings * static_cast<WorkingReal>(results.gap588));
    // 0.66 x 150 in the working format is 99.00000000000000466..., not 99.
    step(posLength066, results.length066,
         runTime.divide(static_cast<WorkingReal>(coaxVelocityFactor) * halfWaveNumerator, f));
}

std::array<ResultPlace, 12> resultPlaces() {
    // The loop below indexes the table by the array's size, so a changed row count must stop the
    // build.
    static_assert(std::size(resultLayout) == 12);
    std::array<ResultPlace, 12> places{};
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Output& out = resultLayout[i];
        // A number's width is its pattern's length: "##.###  m." takes 10 cells.
        const std::size_t width = out.value ? out.format.size() : feedGapText.size();
        places[i] = {out.row, out.column, static_cast<int>(width)};
    }
    return places;
}

void showDimensions(const AntennaResults& results, TextScreen& screen, FieldFormat& format) {
    for (const Output& out : resultLayout) {
        // Position and colour are set afresh for every output, so none depends on where endLine
        // left the cursor.
        screen.moveCursor(out.row, out.column);
        screen.setColors(out.colour);
        if (out.value) {
            format.setFieldFormat(out.format);
            screen.writeItem(format.formatNumberField(results.*out.value));
        } else {
            screen.writeItem(feedGapText);
        }
        screen.endLine();
    }
}

} // namespace antena
