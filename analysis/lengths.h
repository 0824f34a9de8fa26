// Lengths as a builder reads them: metres and millimetres, or feet and inches.
#pragma once

#include <string>

namespace antena {

enum class Units { Metric, Imperial };

constexpr double metresPerInch = 0.0254; // exact, by definition

// The speed of light in metres per microsecond: a wavelength in metres is it over the MHz.
constexpr double speedOfLight = 299.792458;
// Wavelength in metres at a frequency in MHz, in free space.
constexpr double wavelengthMetres(double frequencyMHz) {
    return speedOfLight / frequencyMHz;
}

// "10.563 m (10563 mm)", or "34 ft 7.87 in" (the inches rounded to a hundredth first).
// Aligned, the figures keep their widths, for a table. Metric lengths come to `decimals` of
// a metre, the millimetres to as many as are left ("1.0146 m (1014.6 mm)").
std::string lengthText(double metres, Units units, bool aligned = false, int decimals = 3);

// The value with this many decimals, right-aligned in `width`, as the screen rounds a stored
// value: half up, so that an exact tie (0.0625 to three decimals) goes away from zero where
// printf would go to even.
std::string fixedText(double value, int decimals, int width = 0);

// The figure for a CSV column: metres or inches, and the column name's ending ("m", "in").
double lengthFigure(double metres, Units units);
const char* lengthSuffix(Units units);

} // namespace antena
