/*
 * Turns metres into text or a CSV figure. lengthText picks the units and layout, and its metric
 * forms leave the rounding to fixedText.
 */
#include "analysis/lengths.h"

#include "analysis/formatted_text.h"

#include <cmath>
#include <cstdio>

namespace antena {

std::string fixedText(double value, int decimals, int width) {
    // Twenty more digits show a tie: a 5 and nothing after it (a double that close to a tie
    // without being one would need more digits than it has).
    const std::string more = formattedText("%.*f", decimals + 20, std::fabs(value));
    // Index of the first digit to be dropped: for 0.0625 to three decimals it is the final 5, with
    // only zeros after it. The value then moves one step away from zero, so printf gives 0.063.
    const std::size_t next = more.find('.') + 1 + static_cast<std::size_t>(decimals);
    if (std::isfinite(value) && next < more.size() && more[next] == '5' &&
        more.find_first_not_of('0', next + 1) == std::string::npos)
        value = std::nextafter(value, value < 0 ? -INFINITY : INFINITY);
    return formattedText("%*.*f", width, decimals, value);
}

std::string lengthText(double metres, Units units, bool aligned, int decimals) {
    if (units == Units::Metric && decimals <= 3)
        return aligned ? fixedText(metres, 3, 7) + " m " + fixedText(metres * 1000, 0, 6) + " mm"
                       : fixedText(metres, 3) + " m (" + fixedText(metres * 1000, 0) + " mm)";
    if (units == Units::Metric) {
        // The millimetres get three decimals fewer than the metres: four decimals of a metre leave
        // one of a millimetre.
        const int finer = decimals - 3;
        if (aligned)
            return fixedText(metres, decimals, 4 + decimals) + " m " +
                   fixedText(metres * 1000, finer, 7 + finer) + " mm";
        return fixedText(metres, decimals) + " m (" + fixedText(metres * 1000, finer) + " mm)";
    }
    // The whole length is rounded in hundredths of an inch before it is split, so the inches never
    // print as 12.00: 0.3047 m is 11.996 in, rounds to 1200 hundredths and gives 1 ft 0.00 in. The
    // sign is taken off first, so that floor works on the magnitude, and is put back in front.
    const double hundredths = std::round(std::fabs(metres) / metresPerInch * 100);
    const double feet = std::floor(hundredths / 1200);
    const double inches = (hundredths - feet * 1200) / 100;
    return formattedText(aligned ? "%s%3.0f ft %5.2f in" : "%s%.0f ft %.2f in",
                         metres < 0 ? "-" : "", feet, inches);
}

double lengthFigure(double metres, Units units) {
    return units == Units::Metric ? metres : metres / metresPerInch;
}

const char* lengthSuffix(Units units) {
    return units == Units::Metric ? "m" : "in";
}

} // namespace antena
