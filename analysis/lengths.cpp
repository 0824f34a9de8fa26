/*
 * Turns a length in metres into display text or a bare table figure, with the unit chosen
 * separately by each call.
 */
#include "analysis/lengths.h"

#include <cmath>
#include <cstdio>

namespace antena {

std::string lengthText(double metres, Units units, bool aligned) {
    char text[64];
    if (units == Units::Metric) {
        std::snprintf(text, sizeof text, aligned ? "%7.3f m %6.0f mm" : "%.3f m (%.0f mm)", metres,
                      metres * 1000);
    } else {
        // Rounding before the split keeps the inches below 12: 0.30479 m is 1200 hundredths, so 1
        // ft 0.00 in, not 0 ft 12.00 in.
        const double hundredths = std::round(std::fabs(metres) / metresPerInch * 100);
        const double feet = std::floor(hundredths / 1200);
        const double inches = (hundredths - feet * 1200) / 100;
        // The split used the magnitude, so the sign is put back here.
        std::snprintf(text, sizeof text, aligned ? "%s%3.0f ft %5.2f in" : "%s%.0f ft %.2f in",
                      metres < 0 ? "-" : "", feet, inches);
    }
    return text;
}

double lengthFigure(double metres, Units units) {
    return units == Units::Metric ? metres : metres / metresPerInch;
}

const char* lengthSuffix(Units units) {
    return units == Units::Metric ? "m" : "in";
}

} // namespace antena
