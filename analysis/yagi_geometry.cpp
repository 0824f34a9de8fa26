#include "analysis/yagi_geometry.h"

namespace antena {

YagiGeometry designGeometry(const AntennaResults& r, double diameterMm) {
    const double gap = r.gap588;
    YagiGeometry g;
    g.lengthsM = {r.length150, r.length143, r.length138, r.length134, r.length132};
    g.positionsM = {0, gap, 2 * gap, 3 * gap, static_cast<double>(r.overallLength)};
    g.diameterMm = diameterMm;
    return g;
}

} // namespace antena
