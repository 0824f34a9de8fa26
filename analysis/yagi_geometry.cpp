#include "analysis/yagi_geometry.h"

#include "analysis/lengths.h"

#include <algorithm>
#include <cmath>

namespace antena {

YagiGeometry designGeometry(const AntennaResults& r, double diameterMm) {
    const double gap = r.gap588;
    YagiGeometry g;
    g.lengthsM = {r.length150, r.length143, r.length138, r.length134, r.length132};
    g.positionsM = {0, gap, 2 * gap, 3 * gap, static_cast<double>(r.overallLength)};
    g.diameterMm = diameterMm;
    return g;
}

int cutDecimals(double frequencyMHz) {
    const double finest = wavelengthMetres(frequencyMHz) / 5000;
    if (!(finest > 0) || !std::isfinite(finest)) return 3;
    // The fewest decimals whose unit is no more than that; 1e-9 keeps an exact power of ten.
    const double decimals = std::ceil(-std::log10(finest) - 1e-9);
    return static_cast<int>(std::clamp(decimals, 3.0, 9.0));
}

YagiGeometry roundedTo(const YagiGeometry& g, int decimals) {
    // A power of ten is exact in a double up to 1e22, and the quotient of two exact values is
    // the double nearest the decimal, so a deck writes it as short as it reads.
    const double scale = std::pow(10.0, decimals);
    auto round = [scale](double metres) { return std::round(metres * scale) / scale; };
    YagiGeometry out = g;
    for (double& length : out.lengthsM) length = round(length);
    for (std::size_t i = 1; i + 1 < yagiElementCount; ++i)
        out.positionsM[i] = round(g.positionsM[i]);
    return out;
}

RetunedElements retunedElements(const YagiGeometry& g) {
    return {g.lengthsM, g.positionsM};
}

} // namespace antena
