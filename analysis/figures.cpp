/*
 * Reduces the simulator's pattern tables, impedances and powers to the figures shown for a design,
 * and judges them. analysisFigures handles free space: it splits the tables into two plane cuts,
 * measures each and refuses a sweep with an unusable figure. groundFigures does the same over
 * ground, where the elevation cut is joined by a finer one near the horizon. The small predicates,
 * such as lobeNotForward and gainCollapsed, hold the limits, and both the short row marks and the
 * full warnings go through them, so the two agree. Cuts are plain gain lists in which the index
 * stands for the angle.
 */
#include "analysis/figures.h"

#include "analysis/formatted_text.h"
#include "analysis/lengths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace antena {
namespace {

// The result lies above -180 and up to 180, so straight back has one value: 270 becomes -90, and
// -180 becomes 180.
double wrapAngle(double degrees) {
    double a = std::fmod(degrees, 360.0);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

// Degrees from the peak to where the gain falls below the level, walking one way; the
// crossing is placed by linear interpolation between the two points around it.
std::optional<double> halfPowerReach(const PlaneCut& cut, std::size_t peak, double level,
                                     int direction) {
    // The samples are taken to go once round the circle at even steps, so the index wraps. The
    // walk stops after half a turn and gives none if the gain has not fallen by then.
    const std::size_t n = cut.gainDb.size();
    const double step = 360.0 / static_cast<double>(n);
    double previous = cut.gainDb[peak];
    for (std::size_t k = 1; k <= n / 2; ++k) {
        const std::size_t i = direction > 0 ? (peak + k) % n : (peak + n - k) % n;
        const double g = cut.gainDb[i];
        if (g < level) {
            // `previous` is at or above the level and `g` below it, so the divisor is positive.
            // With a level of 7 dB, 7.4 at the second sample and 6.9 at the third, the fraction is
            // 0.8 and the reach 2.8 steps.
            const double fraction = (previous - level) / (previous - g);
            return (static_cast<double>(k - 1) + fraction) * step;
        }
        previous = g;
    }
    return std::nullopt;
}

// Every point of every table, not only those the figures are taken at: a point that is not a
// number would pass every comparison and draw a curve through nowhere.
std::optional<std::string> patternProblem(const FrequencyOutput& output) {
    for (const std::vector<PatternPoint>& table : output.patterns)
        for (const PatternPoint& p : table)
            if (!std::isfinite(p.gainDb))
                return formattedText(
                    "a pattern gain that is not a number, at theta %g and phi %g degrees", p.theta,
                    p.phi);
    return std::nullopt;
}

Failure noUsableFigures(double mhz, const std::string& which) {
    return Failure{
        formattedText("the simulator gave no usable figures at %g MHz (%s)", mhz, which.c_str())};
}

} // namespace

// An empty cut gives the default figures. `peak` is the first of equal highest samples; the width
// is measured from it and the angle from the middle of the flat.
PlaneFigures planeFigures(const PlaneCut& cut) {
    PlaneFigures out;
    const std::size_t n = cut.gainDb.size();
    if (n == 0) return out;
    std::size_t peak = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (cut.gainDb[i] > cut.gainDb[peak]) peak = i;
    out.peakGainDb = cut.gainDb[peak];
    // The simulator prints gains to 0.01 dB, so a broad top is flat over a few points: the
    // lobe points at the middle of the flat, not its first point (a lobe straight back is
    // 180 degrees, not 179).
    std::size_t ahead = 0, behind = 0;
    while (ahead + 1 < n && cut.gainDb[(peak + ahead + 1) % n] == out.peakGainDb) ++ahead;
    // Both walks can wrap, so the second counts what the first has covered; on a cut that is flat
    // all round no sample is counted twice.
    while (behind + ahead + 1 < n && cut.gainDb[(peak + n - behind - 1) % n] == out.peakGainDb)
        ++behind;
    // A cut flat all round has no direction and is given as 0. With 360 samples, a flat over 179
    // to 181 has its peak at 179, two samples ahead and none behind, which gives 180.
    const double middle = ahead + behind + 1 >= n
                              ? 0
                              : static_cast<double>(peak) +
                                    (static_cast<double>(ahead) - static_cast<double>(behind)) / 2;
    out.peakAngle = wrapAngle(middle * 360.0 / static_cast<double>(n));
    const double level = out.peakGainDb - 3;
    auto up = halfPowerReach(cut, peak, level, +1);
    auto down = halfPowerReach(cut, peak, level, -1);
    // Starting from the edge of a flat top does not change the sum: what one reach gains the other
    // loses. If either side never falls 3 dB, the beamwidth stays unset.
    if (up && down) out.beamwidth = *up + *down;
    return out;
}

// The angles are left unwrapped so that the first is below the second: a peak at 0 with a reach of
// 30 degrees each way gives -30 and 30, not 330 and 30.
std::optional<std::pair<double, double>> halfPowerAngles(const PlaneCut& cut) {
    const std::size_t n = cut.gainDb.size();
    if (n == 0) return std::nullopt;
    std::size_t peak = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (cut.gainDb[i] > cut.gainDb[peak]) peak = i;
    const double level = cut.gainDb[peak] - 3;
    auto up = halfPowerReach(cut, peak, level, +1);
    auto down = halfPowerReach(cut, peak, level, -1);
    if (!up || !down) return std::nullopt;
    const double at = static_cast<double>(peak) * 360.0 / static_cast<double>(n);
    return std::pair(at - *down, at + *up);
}

// A load of 100 ohm on a 50 ohm line reflects 1/3, which is an SWR of 2. The negated test also
// turns a reflection that is not a number into infinity, so a bad load cannot look like a good
// match.
double standingWaveRatio(std::complex<double> load, double line) {
    const double reflection = std::abs((load - line) / (load + line));
    if (!(reflection < 1)) return INFINITY;
    return (1 + reflection) / (1 - reflection);
}

// The order of the tables is the contract here: horizontal first, vertical second. A missing table
// throws from `at`.
std::pair<PlaneCut, PlaneCut> planeCuts(const FrequencyOutput& output) {
    std::pair<PlaneCut, PlaneCut> cuts;
    for (const PatternPoint& p : output.patterns.at(0)) cuts.first.gainDb.push_back(p.gainDb);
    for (const PatternPoint& p : output.patterns.at(1)) cuts.second.gainDb.push_back(p.gainDb);
    return cuts;
}

Result<std::vector<AnalysisFigures>> analysisFigures(const NecOutput& output,
                                                     const std::vector<double>& frequenciesMHz) {
    std::vector<AnalysisFigures> all;
    // Outputs are paired with the requested frequencies by position, and the requested value is
    // the one reported. One bad frequency fails the whole sweep.
    for (std::size_t i = 0; i < output.frequencies.size(); ++i) {
        const FrequencyOutput& f = output.frequencies[i];
        if (auto problem = patternProblem(f))
            return noUsableFigures(frequenciesMHz.at(i), *problem);
        const auto [horizontal, vertical] = planeCuts(f);
        AnalysisFigures a;
        a.frequencyMHz = frequenciesMHz.at(i);
        // Sample 0 is forward and the sample halfway round is the back, so the horizontal cut must
        // not be empty and needs an even count to hit 180 degrees exactly: of 360 samples, index
        // 180.
        a.forwardGainDbi = horizontal.gainDb.front();
        a.frontToBackDb =
            horizontal.gainDb.front() - horizontal.gainDb[horizontal.gainDb.size() / 2];
        a.feedImpedance = f.feedImpedances.front();
        a.swr50 = standingWaveRatio(a.feedImpedance, coaxImpedance);
        // The balun divides the impedance before it meets the coax: a 200 ohm feed through a 4:1
        // balun is 50 ohm, an SWR of 1, while straight on 50 ohm coax it is 4.
        a.swrBalun = standingWaveRatio(a.feedImpedance / balunRatio, coaxImpedance);
        a.horizontal = planeFigures(horizontal);
        a.vertical = planeFigures(vertical);
        // An input power of zero makes this infinite or not a number, and usableFigures refuses
        // both.
        a.efficiency = f.power.radiated / f.power.input;
        if (Result<void> usable = usableFigures(a); !usable) return usable.failure();
        all.push_back(a);
    }
    return all;
}

namespace {

bool gainUsable(double dbi) {
    return std::isfinite(dbi) && dbi >= lowestGainDbi && dbi <= highestGainDbi;
}

// Which figure is not one, if any.
std::optional<std::string> impedanceProblem(std::complex<double> z) {
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
        return std::string("a feed impedance that is not a number");
    // Zero or negative resistance is refused here because the standing-wave formula has no meaning
    // for a feed that takes no power.
    if (!(z.real() > 0)) return formattedText("a feed resistance of %.3g ohm", z.real());
    if (!(std::abs(z) <= largestImpedanceOhm))
        return formattedText("a feed impedance of %.3g ohm", std::abs(z));
    return std::nullopt;
}

// Reports the first gain that fails, telling apart one that is not a number from one that is
// merely out of range.
std::optional<std::string> gainProblem(std::initializer_list<double> gains) {
    for (double g : gains) {
        if (gainUsable(g)) continue;
        if (!std::isfinite(g)) return std::string("a gain that is not a number");
        return formattedText("a gain of %.5g dBi", g);
    }
    return std::nullopt;
}

} // namespace

// The checks run in order and stop at the first problem, so the message names one cause:
// impedance, then gains, then efficiency. Taking the front-to-back ratio off the forward gain
// brings back the rear gain, so that sample is tested as well.
Result<void> usableFigures(const AnalysisFigures& a) {
    auto problem = impedanceProblem(a.feedImpedance);
    if (!problem)
        problem = gainProblem({a.forwardGainDbi, a.forwardGainDbi - a.frontToBackDb,
                               a.horizontal.peakGainDb, a.vertical.peakGainDb});
    // An absent efficiency passes. Exactly 1, a lossless antenna, is accepted; exactly 0 is not.
    if (!problem && a.efficiency && !(*a.efficiency > 0 && *a.efficiency <= 1))
        problem = "a radiation efficiency outside 0 to 100 %";
    if (problem) return noUsableFigures(a.frequencyMHz, *problem);
    return {};
}

// One plane off the boom is enough; the peak angles are signed, so the size is what counts.
bool lobeNotForward(const AnalysisFigures& a) {
    return std::fabs(a.horizontal.peakAngle) > forwardTolerance ||
           std::fabs(a.vertical.peakAngle) > forwardTolerance;
}

bool gainCollapsed(const AnalysisFigures& a) {
    return a.forwardGainDbi < dipoleGainDbi;
}

bool efficiencyLow(const AnalysisFigures& a) {
    return a.efficiency && *a.efficiency < lowEfficiency;
}

namespace {
// Peak angles run from -180 to 180, so a lobe just to either side of the back, 179 or -179, is
// caught through its absolute value.
bool straightBack(double angle) {
    return std::fabs(angle) >= 180 - forwardTolerance;
}
} // namespace

std::string percentText(double fraction) {
    // Two significant digits where one decimal would show too little, never an exponent.
    const double percent = fraction * 100;
    int decimals = 1;
    // Zero must stay out of the logarithm. 4.56 % has a logarithm with floor 0 and keeps one
    // decimal, 4.6; 0.0456 % has floor -2 and gets three, 0.046. The cap of 12 bounds the length
    // for tiny values.
    if (percent > 0 && percent < 10)
        decimals = std::min(12, 1 - static_cast<int>(std::floor(std::log10(percent))));
    return formattedText("%.*f", decimals, percent);
}

// Both planes are named even if one of them points forward, unless both are straight back and one
// phrase covers them.
std::string lobeDirection(const AnalysisFigures& a) {
    if (straightBack(a.horizontal.peakAngle) && straightBack(a.vertical.peakAngle))
        return "straight back";
    auto angle = [](double degrees) {
        if (straightBack(degrees)) return std::string("straight back");
        return formattedText("%.0f degrees off the boom", degrees);
    };
    return angle(a.horizontal.peakAngle) + " in azimuth and " + angle(a.vertical.peakAngle) +
           " in elevation";
}

std::vector<std::string> rowMarks(const AnalysisFigures& a) {
    std::vector<std::string> out;
    // The lobe gets one mark at most, azimuth before elevation. The last branch is reached when
    // azimuth is within the tolerance, so elevation must be the plane that is off.
    if (lobeNotForward(a)) {
        if (straightBack(a.horizontal.peakAngle) && straightBack(a.vertical.peakAngle))
            out.emplace_back("lobe straight back");
        else if (straightBack(a.horizontal.peakAngle))
            out.emplace_back("lobe back in azimuth");
        else if (std::fabs(a.horizontal.peakAngle) > forwardTolerance)
            out.push_back(formattedText("lobe %.0f deg off in azimuth", a.horizontal.peakAngle));
        else
            out.push_back(formattedText("lobe %.0f deg off in elevation", a.vertical.peakAngle));
    }
    if (gainCollapsed(a)) out.emplace_back("gain collapsed");
    if (efficiencyLow(a))
        out.push_back(formattedText("efficiency %s %%", percentText(*a.efficiency).c_str()));
    return out;
}

namespace {

// The first of the highest gains from index `from` to `to`.
std::size_t firstHighest(const std::vector<double>& gains, std::size_t from, std::size_t to) {
    // Both ends are included, so `to` must be a valid index.
    std::size_t best = from;
    for (std::size_t k = from + 1; k <= to; ++k)
        if (gains[k] > gains[best]) best = k;
    return best;
}

// Where the gain first falls below `level` walking from `from` one way, in samples (placed by
// linear interpolation between the two around it), or none.
std::optional<double> fallBelow(const std::vector<double>& gains, std::size_t from, double level,
                                int direction) {
    // Unlike halfPowerReach this walk does not wrap: it gives none at either end of the list. The
    // starting sample must be at or above the level, or the interpolation would place the crossing
    // outside the two samples.
    for (std::size_t k = from;;) {
        if (direction < 0 ? k == 0 : k + 1 >= gains.size()) return std::nullopt;
        const std::size_t next = direction < 0 ? k - 1 : k + 1;
        if (gains[next] < level) {
            // Walking down from a level of 7 dB, 7.5 at sample 5 and 6.5 at sample 4 give a
            // fraction of 0.5 and the place 4.5.
            const double fraction = (gains[k] - level) / (gains[k] - gains[next]);
            return static_cast<double>(k) + direction * fraction;
        }
        k = next;
    }
}

// The gain at a place between samples, linear in dB; beside a null, the nearer sample.
double gainAt(const std::vector<double>& gains, double place) {
    // `place` must not be negative and the list must not be empty; a place past the end takes the
    // last sample.
    const auto k = static_cast<std::size_t>(std::floor(place));
    const double t = place - static_cast<double>(k);
    if (t == 0 || k + 1 >= gains.size()) return gains[std::min(k, gains.size() - 1)];
    const double a = gains[k], b = gains[k + 1];
    // A gain at or below lowestGainDbi counts as a null. A straight line in dB towards so deep a
    // value would give a figure that fits neither neighbour.
    if (a <= lowestGainDbi || b <= lowestGainDbi) return t < 0.5 ? a : b;
    return a + t * (b - a);
}

} // namespace

// The elevation cut runs from the forward horizon over the zenith to the back horizon: with 181
// samples, index 0 is forward, 90 the zenith and 180 the back. `lowAngles` may be null or empty,
// and then the coarse cut alone is used. Fewer than three samples give the default figures.
GroundFigures elevationFigures(const ElevationCut& cut, const LowAngleCut* lowAngles) {
    GroundFigures out;
    const std::size_t m = cut.gainDb.size();
    if (m < 3) return out;
    const double coarseStep = 180.0 / static_cast<double>(m - 1);
    const std::size_t zenith = (m - 1) / 2;
    // The highest sample of the forward side: on the low-angle cut, unless the elevation cut
    // has a higher one above it.
    std::size_t peak = firstHighest(cut.gainDb, 0, zenith);
    bool low = lowAngles && lowAngles->stepDeg > 0 && !lowAngles->forward.empty();
    if (low) {
        const std::vector<double>& fine = lowAngles->forward;
        const std::size_t finePeak = firstHighest(fine, 0, fine.size() - 1);
        const double top = static_cast<double>(fine.size() - 1) * lowAngles->stepDeg;
        // The first coarse sample above the fine cut's top: a top of 10 degrees on a 1 degree step
        // gives 11. The small addition keeps a quotient rounded to just under 10 from giving 10.
        const auto beyond = static_cast<std::size_t>(std::floor(top / coarseStep + 1e-9)) + 1;
        if (beyond <= zenith) {
            const std::size_t above = firstHighest(cut.gainDb, beyond, zenith);
            // On a tie the low-angle cut is kept, as it places the angle more finely.
            if (cut.gainDb[above] > fine[finePeak]) {
                low = false;
                peak = above;
            }
        }
        if (low) peak = finePeak;
    }
    const std::vector<double>& gains = low ? lowAngles->forward : cut.gainDb;
    const double step = low ? lowAngles->stepDeg : coarseStep;
    // A flat top counts from its middle; one that goes on over the zenith (on the elevation
    // cut, which the low-angle one meets there) is a lobe straight up: never past 90.
    std::size_t last = peak;
    while (last + 1 < gains.size() && gains[last + 1] == gains[peak]) ++last;
    double lastDeg = static_cast<double>(last) * step;
    // This applies where the fine cut ends at the zenith with its flat top still going. The rest
    // of the flat is then counted on the elevation cut: equal gains from 88 to 92 degrees give a
    // take-off of 90.
    if (low && last + 1 == gains.size() && std::fabs(lastDeg - 90) < step / 2)
        for (std::size_t k = zenith + 1; k < m && cut.gainDb[k] == gains[peak]; ++k)
            lastDeg = static_cast<double>(k) * coarseStep;
    // A flat top that leans over to the back, say from 89 to 95 degrees, would have its middle at
    // 92; the limit holds it at straight up.
    out.takeOffDeg = std::min(90.0, (static_cast<double>(peak) * step + lastDeg) / 2);
    out.takeOffGainDbi = gains[peak];
    last = std::min(last, low ? gains.size() - 1 : zenith);
    // The take-off angle counted in samples of the chosen cut, with a fraction if it falls between
    // two. On the elevation cut the back at the same height is mirrored from the far end: of 181
    // samples, 15 degrees is sample 165.
    const double middle = out.takeOffDeg / step;
    // The back at the same elevation.
    const double back =
        low && !lowAngles->back.empty()
            ? gainAt(lowAngles->back, middle)
            : gainAt(cut.gainDb, static_cast<double>(m - 1) - out.takeOffDeg / coarseStep);
    out.frontToBackDb = out.takeOffGainDbi - back;
    // The -3 dB width: on this cut where it holds both edges, else on the elevation cut (which
    // goes on over the zenith) from the sample nearest the take-off angle.
    const double level = out.takeOffGainDbi - 3;
    // The walks start from the two ends of the flat top, down from its first sample and up from
    // its last.
    std::optional<double> below = fallBelow(gains, peak, level, -1);
    std::optional<double> above = fallBelow(gains, last, level, +1);
    double edgeStep = step;
    if (low && !(below && above)) {
        const auto near =
            std::min(zenith, static_cast<std::size_t>(std::lround(out.takeOffDeg / coarseStep)));
        // Both edges are dropped even if one was found, so that the pair comes from the same cut
        // and shares one step.
        below = above = std::nullopt;
        // A narrow lobe can fall between coarse samples, leaving the nearest one below the level
        // already. fallBelow cannot start there, so the edges stay unset.
        if (cut.gainDb[near] >= level) {
            below = fallBelow(cut.gainDb, near, level, -1);
            above = fallBelow(cut.gainDb, near, level, +1);
        }
        edgeStep = coarseStep;
    }
    // The places are in samples until here and need the step of the cut they were found on. The
    // upper edge may exceed 90 degrees where the lobe goes over the zenith.
    if (below) out.halfPowerLow = *below * edgeStep;
    if (above) out.halfPowerHigh = *above * edgeStep;
    if (below && above) out.beamwidth = *out.halfPowerHigh - *out.halfPowerLow;
    return out;
}

ElevationCut elevationCut(const FrequencyOutput& output) {
    ElevationCut cut;
    for (const PatternPoint& p : output.patterns.at(0)) cut.gainDb.push_back(p.gainDb);
    return cut;
}

// The low-angle samples are the second table of a ground run. Without one the cut stays empty, and
// elevationFigures falls back to the elevation cut.
LowAngleCut lowAngleCut(const FrequencyOutput& output) {
    LowAngleCut cut;
    if (output.patterns.size() < 2) return cut;
    const std::vector<PatternPoint>& table = output.patterns[1];
    // Theta from the horizon (90) down, forward (phi 0) first, then the back if asked.
    for (const PatternPoint& p : table) (p.phi == 0 ? cut.forward : cut.back).push_back(p.gainDb);
    // Theta falls from row to row, so rows at 90 and 89.5 give a step of 0.5. The first two rows
    // must belong to the same direction.
    if (table.size() > 1) cut.stepDeg = table[0].theta - table[1].theta;
    // Emptying the forward side is what makes elevationFigures ignore a cut whose step is zero or
    // negative.
    if (!(cut.stepDeg > 0)) cut.forward.clear();
    return cut;
}

// The limit follows the frequency of the row, so the low end of a sweep, with its longer waves,
// can be marked while the high end is not.
bool heightLow(const GroundFigures& g, double heightM) {
    return heightM < lowestMarkedWavelengths * wavelengthMetres(g.frequencyMHz);
}

bool takeOffHigh(const GroundFigures& g) {
    return g.takeOffDeg > highestTakeOffDeg;
}

bool groundGainCollapsed(const GroundFigures& g) {
    return g.takeOffGainDbi < dipoleGainDbi;
}

std::vector<std::string> groundRowMarks(const GroundFigures& g, double heightM) {
    std::vector<std::string> out;
    if (heightLow(g, heightM)) out.emplace_back("lower than 1/8 wavelength");
    if (takeOffHigh(g)) out.push_back(formattedText("take-off above %.0f deg", highestTakeOffDeg));
    if (groundGainCollapsed(g)) out.emplace_back("gain collapsed");
    return out;
}

// Follows analysisFigures: outputs pair with frequencies by position, tables are checked before
// use, and the first unusable figure fails the sweep. The prefix in the message tells a ground run
// from the free-space one.
Result<std::vector<GroundFigures>> groundFigures(const NecOutput& output,
                                                 const std::vector<double>& frequenciesMHz) {
    std::vector<GroundFigures> all;
    for (std::size_t i = 0; i < output.frequencies.size(); ++i) {
        const FrequencyOutput& f = output.frequencies[i];
        if (auto problem = patternProblem(f))
            return noUsableFigures(frequenciesMHz.at(i), "over ground: " + *problem);
        const LowAngleCut low = lowAngleCut(f);
        GroundFigures g = elevationFigures(elevationCut(f), &low);
        // elevationFigures leaves the frequency, the feed and the SWR unset; they are filled in
        // here, before the checks that read them.
        g.frequencyMHz = frequenciesMHz.at(i);
        g.feedImpedance = f.feedImpedances.front();
        g.swr50 = standingWaveRatio(g.feedImpedance, coaxImpedance);
        auto problem = impedanceProblem(g.feedImpedance);
        // The second gain is the one at the back, recovered from the ratio as in usableFigures.
        if (!problem) problem = gainProblem({g.takeOffGainDbi, g.takeOffGainDbi - g.frontToBackDb});
        if (problem) return noUsableFigures(g.frequencyMHz, "over ground: " + *problem);
        all.push_back(g);
    }
    return all;
}

std::vector<std::string> designWarnings(const AnalysisFigures& a, bool balunFed) {
    std::vector<std::string> out;
    if (lobeNotForward(a))
        out.push_back(formattedText("the main lobe does not point forward at %g MHz: it points %s",
                                    a.frequencyMHz, lobeDirection(a).c_str()));
    if (gainCollapsed(a))
        out.push_back(formattedText("the gain forward collapses at %g MHz: %.2f dBi, less than a "
                                    "half-wave dipole's %.2f",
                                    a.frequencyMHz, a.forwardGainDbi, dipoleGainDbi));
    if (efficiencyLow(a))
        out.push_back(formattedText("radiation efficiency %s %% at %g MHz: the elements turn the "
                                    "rest of the power into heat (thicker elements lose less)",
                                    percentText(*a.efficiency).c_str(), a.frequencyMHz));
    // The negated comparison warns on an SWR that is infinite or not a number too. The impedance
    // shown is the one after the balun, which is what the coax sees.
    if (balunFed && !(a.swrBalun <= 2)) {
        const std::complex<double> seen = a.feedImpedance / balunRatio;
        out.push_back(formattedText("SWR %.1f at %g MHz through the 4:1 balun: the coax sees %.1f "
                                    "%+.1fj ohm, not 50",
                                    a.swrBalun, a.frequencyMHz, seen.real(), seen.imag()));
    }
    // This does not depend on `balunFed`: a 200 ohm feed is reported here with an SWR of 4 even
    // when the balun brings it to 1.
    if (!(a.swr50 <= 2))
        out.push_back(formattedText("SWR %.1f at %g MHz against 50 ohm without the balun", a.swr50,
                                    a.frequencyMHz));
    return out;
}

} // namespace antena
