#include "analysis/lengths.h"

#include "analysis/formatted_text.h"

#include <cmath>
#include <cstdio>

namespace antena {

std::string lengthText(double metres, Units units, bool aligned, int decimals) {
    if (units == Units::Metric && decimals <= 3)
        return formattedText(aligned ? "%7.3f m %6.0f mm" : "%.3f m (%.0f mm)", metres,
                             metres * 1000);
    if (units == Units::Metric) {
        const int finer = decimals - 3;
        if (aligned)
            return formattedText("%*.*f m %*.*f mm", 4 + decimals, decimals, metres, 7 + finer,
                                 finer, metres * 1000);
        return formattedText("%.*f m (%.*f mm)", decimals, metres, finer, metres * 1000);
    }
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
