#include "calc/antenna_dimensions.h"

#include "calc/program_positions.h"

#include <string_view>

namespace antena {
namespace {

// The two constants that are not whole numbers take part in their double-precision values.
constexpr double gapNumerator = 58.8;
constexpr double balunFactor = 0.66;

struct Output {
    int row;
    int column;
    int colour;
    std::string_view format; // empty: the fixed text
    Single AntennaResults::*value;
};

constexpr std::string_view longFormat = "####.###  m.";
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
constexpr std::string_view feedGapText = "56 mm";

} // namespace

void computeDimensions(Single frequencyMHz, AntennaResults& r, RunTime& rt) {
    const WorkingReal f = frequencyMHz;
    auto step = [&](int position, Single& variable, WorkingReal value) {
        rt.atStep(position);
        rt.store(variable, value);
        rt.checkPendingError();
    };
    step(posLength132, r.length132, rt.divide(132, f));
    step(posLength134, r.length134, rt.divide(134, f));
    step(posLength138, r.length138, rt.divide(138, f));
    step(posLength143, r.length143, rt.divide(143, f));
    step(posLength150, r.length150, rt.divide(150, f));
    step(posGap588, r.gap588, rt.divide(static_cast<WorkingReal>(gapNumerator), f));
    step(posGap70, r.gap70, rt.divide(70, f));
    // From the two stored values: the product and the sum are exact in the working format.
    step(posOverallLength, r.overallLength,
         static_cast<WorkingReal>(r.gap70) + 3 * static_cast<WorkingReal>(r.gap588));
    // 0.66 x 150 in the working format is 99.00000000000000466..., not 99.
    step(posLength066, r.length066, rt.divide(static_cast<WorkingReal>(balunFactor) * 150, f));
}

void showDimensions(const AntennaResults& results, TextScreen& screen, FieldFormat& format) {
    for (const Output& out : resultLayout) {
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
