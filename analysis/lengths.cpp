#include "analysis/lengths.h"

#include "analysis/formatted_text.h"

#include <cmath>
#include <cstdio>

namespace antena {

std::string lengthText(double metres, Units units, bool aligned) {
    if (units == Units::Metric)
        return formattedText(aligned ? "%7.3f m %6.0f mm" : "%.3f m (%.0f mm)", metres,
                             metres * 1000);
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
