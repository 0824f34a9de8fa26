/*
 * Checks how the command line's options combine and turns an accepted request into the settings
 * the analysis takes. analysisProblem goes down a list of rules and returns the message of the
 * first one broken, so their order decides what the user reads. The conversions refuse nothing
 * themselves: ground settings without a height are dropped and an absent unit becomes metric, so a
 * bad combination has to be caught by the check.
 */
#include "app/analysis_request.h"

#include <tuple>

namespace antena {

std::optional<std::string> analysisProblem(const AnalysisRequest& r, bool csv,
                                           std::size_t entries) {
    if (r.deck && r.analyze) return "antena: --nec and --analyze do not go together";
    if (r.deck && csv) return "antena: --nec writes a deck, not CSV";
    if (r.deck && entries != 1) return "antena: --nec needs exactly one FREQ";
    if (r.analyze && entries == 0) return "antena: --analyze needs at least one FREQ";
    if (r.optimize && entries == 0) return "antena: --optimize needs at least one FREQ";
    if ((r.bandMHz || r.budget) && !r.optimize)
        return "antena: --band and --budget go with --optimize";
    if (r.optimize && r.match)
        return "antena: --match does not go with --optimize (the retuned antenna takes 50 ohm "
               "coax straight at its feed)";
    // A --pattern with --nec alone passes here and is stopped by the next rule, which wants
    // --analyze.
    if (!r.deck && !r.analyze && !r.optimize && (r.diameterMm || r.patternFile))
        return "antena: --diameter and --pattern go with --nec or --analyze";
    if (r.patternFile && !r.analyze) return "antena: --pattern goes with --analyze";
    if (!r.analyze && r.swrPlotFile) return "antena: --swr-plot goes with --analyze";
    // Each plot file is written from empty, so under one shared name the SWR curve, written
    // second, would replace the pattern.
    if (r.swrPlotFile && r.patternFile && *r.swrPlotFile == *r.patternFile)
        return "antena: --pattern and --swr-plot need files of their own";
    if ((r.match || r.bandwidth) && !r.analyze)
        return "antena: --match and --bandwidth go with --analyze";
    if (r.buildSheet && r.analyze && csv)
        return "antena: --build-sheet does not go into the CSV of --analyze (--build-sheet --csv "
               "gives the cut list as CSV)";
    if (r.buildSheet && !r.deck && !r.analyze && entries == 0)
        return "antena: --build-sheet needs at least one FREQ";
    if (r.units && !r.buildSheet && !r.match && !r.optimize)
        return "antena: --units goes with --build-sheet or --match";
    if (!r.analyze && !r.deck && r.heightM) return "antena: --height goes with --analyze or --nec";
    if ((r.groundEps || r.perfectGround) && !r.heightM)
        return "antena: --ground goes with --height";
    if (!r.analyze && !r.optimize && r.timeoutSeconds)
        return "antena: --timeout goes with --analyze";
    return std::nullopt;
}

DeckOptions deckOptionsFor(const EntryValues& v, const AnalysisRequest& request) {
    DeckOptions options = deckOptionsFor(
        v.frequencyMHz, v.results, request.diameterMm.value_or(defaultDiameterMm(v.frequencyMHz)));
    if (request.heightM) {
        GroundModel g;
        g.heightM = *request.heightM;
        // Without EPS,SIGMA both figures keep the values GroundModel starts with.
        if (request.groundEps)
            std::tie(g.relativePermittivity, g.conductivity) = *request.groundEps;
        g.perfect = request.perfectGround;
        // Set only when a height was given; an empty ground means free space.
        options.ground = g;
    }
    return options;
}

Units unitsOf(const AnalysisRequest& request) {
    return request.units.value_or(Units::Metric);
}

StudyRequest studyOf(const AnalysisRequest& r) {
    // The braces fill StudyRequest by position: match and bandwidth exchanged here would still
    // compile.
    return {r.match, r.bandwidth, r.swrPlotFile.has_value(), unitsOf(r)};
}

} // namespace antena
