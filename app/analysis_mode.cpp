#include "app/analysis_mode.h"

#include "analysis/analyze.h"
#include "analysis/build_sheet.h"
#include "app/escaped_text.h"
#include "app/print_mode.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <tuple>

namespace antena {
namespace {

std::optional<double> readMillimetres(std::string_view text) {
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
    if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
    return value;
}

void reportFailure(std::FILE* err, std::string_view entry, const std::string& message) {
    std::fprintf(err, "antena: entry '%s': %s\n", escapeControlBytes(entry).c_str(),
                 message.c_str());
}

// EPS,SIGMA: a dielectric constant of 1 or more and a conductivity of 0 or more, in S/m.
std::optional<std::pair<double, double>> readGround(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    double eps = 0, sigma = 0;
    const char* end = text.data() + text.size();
    auto a = std::from_chars(text.data(), text.data() + comma, eps);
    auto b = std::from_chars(text.data() + comma + 1, end, sigma);
    if (a.ec != std::errc{} || a.ptr != text.data() + comma || b.ec != std::errc{} || b.ptr != end)
        return std::nullopt;
    if (!(eps >= 1) || !(sigma >= 0) || !std::isfinite(eps) || !std::isfinite(sigma))
        return std::nullopt;
    return std::pair{eps, sigma};
}

DeckOptions optionsFor(Single frequencyMHz, const EntryValues& v, const AnalysisRequest& request) {
    DeckOptions options = deckOptionsFor(
        frequencyMHz, v.results, request.diameterMm.value_or(defaultDiameterMm(frequencyMHz)));
    if (request.heightM) {
        GroundModel g;
        g.heightM = *request.heightM;
        if (request.groundEps)
            std::tie(g.relativePermittivity, g.conductivity) = *request.groundEps;
        g.perfect = request.perfectGround;
        options.ground = g;
    }
    return options;
}

bool writeText(std::FILE* out, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

// Standard output that could not take everything (a full disk, a closed pipe) is a failure.
int outputStatus(int status, std::FILE* out, std::FILE* err) {
    if (std::fflush(out) == 0 && !std::ferror(out)) return status;
    std::fprintf(err, "antena: cannot write the output: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

bool takeAnalysisOption(const std::vector<std::string_view>& arguments, std::size_t& index,
                        AnalysisRequest& request, std::string& problem) {
    std::string_view arg = arguments[index];
    if (arg == "--nec") {
        request.deck = true;
        return true;
    }
    if (arg == "--analyze") {
        request.analyze = true;
        return true;
    }
    for (auto [name, flag] : {std::pair{"--match", &AnalysisRequest::match},
                              std::pair{"--bandwidth", &AnalysisRequest::bandwidth},
                              std::pair{"--build-sheet", &AnalysisRequest::buildSheet}})
        if (arg == name) {
            request.*flag = true;
            return true;
        }
    for (std::string_view name : {std::string_view("--diameter"), std::string_view("--pattern"),
                                  std::string_view("--units"), std::string_view("--height"),
                                  std::string_view("--ground")}) {
        std::optional<std::string_view> value;
        if (arg == name) {
            if (index + 1 >= arguments.size()) {
                problem = "antena: " + std::string(name) + " needs a value (try 'antena --help')";
                return true;
            }
            value = arguments[++index];
        } else if (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                   arg[name.size()] == '=') {
            value = arg.substr(name.size() + 1);
        } else {
            continue;
        }
        if (name == "--units") {
            if (*value == "metric")
                request.units = Units::Metric;
            else if (*value == "imperial")
                request.units = Units::Imperial;
            else
                problem = "antena: --units is metric or imperial, not '" +
                          escapeControlBytes(*value) + "'";
        } else if (name == "--height") {
            if (auto m = readMillimetres(*value))
                request.heightM = m;
            else
                problem = "antena: --height needs a height in metres above zero, not '" +
                          escapeControlBytes(*value) + "'";
        } else if (name == "--ground") {
            if (*value == "perfect")
                request.perfectGround = true;
            else if (auto g = readGround(*value))
                request.groundEps = g;
            else
                problem = "antena: --ground needs EPS,SIGMA (a dielectric constant of 1 or more "
                          "and a conductivity in S/m of 0 or more) or 'perfect', not '" +
                          escapeControlBytes(*value) + "'";
        } else if (name == "--pattern") {
            if (value->empty())
                problem = "antena: --pattern needs a file name";
            else
                request.patternFile = *value;
        } else if (auto mm = readMillimetres(*value)) {
            request.diameterMm = mm;
        } else {
            problem = "antena: --diameter needs a diameter in millimetres above zero, not '" +
                      escapeControlBytes(*value) + "'";
        }
        return true;
    }
    return false;
}

std::optional<std::string> analysisProblem(const AnalysisRequest& r, bool csv,
                                           std::size_t entries) {
    if (r.deck && r.analyze) return "antena: --nec and --analyze do not go together";
    if (r.deck && csv) return "antena: --nec writes a deck, not CSV";
    if (r.deck && entries != 1) return "antena: --nec needs exactly one FREQ";
    if (r.analyze && entries == 0) return "antena: --analyze needs at least one FREQ";
    if (!r.deck && !r.analyze && (r.diameterMm || r.patternFile))
        return "antena: --diameter and --pattern go with --nec or --analyze";
    if (r.deck && r.patternFile) return "antena: --pattern goes with --analyze";
    if ((r.match || r.bandwidth) && !r.analyze)
        return "antena: --match and --bandwidth go with --analyze";
    if (r.buildSheet && r.analyze && csv)
        return "antena: --build-sheet does not go into the CSV of --analyze (--build-sheet --csv "
               "gives the cut list as CSV)";
    if (r.buildSheet && !r.deck && !r.analyze && entries == 0)
        return "antena: --build-sheet needs at least one FREQ";
    if (r.units && !r.buildSheet && !r.match)
        return "antena: --units goes with --build-sheet or --match";
    if (!r.analyze && r.heightM) return "antena: --height goes with --analyze";
    if ((r.groundEps || r.perfectGround) && !r.heightM)
        return "antena: --ground goes with --height";
    return std::nullopt;
}

int writeDeck(std::string_view entry, const AnalysisRequest& request, std::FILE* out,
              std::FILE* err) {
    auto values = entryValues(entry);
    if (auto* problem = std::get_if<std::string>(&values)) {
        reportFailure(err, entry, *problem);
        return 1;
    }
    const EntryValues& v = std::get<EntryValues>(values);
    const DeckOptions options = optionsFor(v.frequencyMHz, v, request);
    if (auto problem = deckProblem(v.frequencyMHz, v.results, options)) {
        reportFailure(err, entry, *problem);
        return 1;
    }
    std::string deck = writeNecDeck(v.frequencyMHz, v.results, options);
    if (request.buildSheet)
        deck = withComments(deck, formatBuildSheet(buildSheet(v.frequencyMHz, v.results),
                                                   request.units.value_or(Units::Metric)));
    writeText(out, deck);
    return outputStatus(0, out, err);
}

int writeBuildSheets(EntrySource& entries, const AnalysisRequest& request, bool csv, std::FILE* out,
                     std::FILE* err) {
    const Units units = request.units.value_or(Units::Metric);
    int status = 0;
    bool written = false;
    if (csv) writeText(out, buildSheetCsvHeader(units));
    while (const auto next = entries.next()) {
        const std::string_view entry = *next;
        auto values = entryValues(entry);
        std::string problem;
        if (auto* p = std::get_if<std::string>(&values))
            problem = *p;
        else if (auto p2 = buildSheetProblem(std::get<EntryValues>(values).frequencyMHz))
            problem = *p2;
        if (!problem.empty()) {
            reportFailure(err, entry, problem);
            status = 1;
            continue;
        }
        const EntryValues& v = std::get<EntryValues>(values);
        const BuildSheet sheet = buildSheet(v.frequencyMHz, v.results);
        if (csv) {
            writeText(out, formatBuildSheetCsv(entry, sheet, units));
        } else {
            if (written) writeText(out, "\n");
            writeText(out, formatBuildSheet(sheet, units));
            written = true;
        }
    }
    return outputStatus(status, out, err);
}

int runAnalysis(const std::vector<std::string_view>& entries, const AnalysisRequest& request,
                bool csv, AntennaSimulator& simulator, std::FILE* out, std::FILE* err) {
    int status = 0;
    std::vector<AnalysedDesign> designs;
    bool reported = false;
    const StudyRequest study{request.match, request.bandwidth,
                             request.units.value_or(Units::Metric)};
    if (csv) writeText(out, analysisCsvHeaderWith(study));
    for (std::string_view entry : entries) {
        auto values = entryValues(entry);
        if (auto* problem = std::get_if<std::string>(&values)) {
            reportFailure(err, entry, *problem);
            status = 1;
            continue;
        }
        const EntryValues& v = std::get<EntryValues>(values);
        auto analysed = analyseDesign(entry, v.frequencyMHz, v.results,
                                      optionsFor(v.frequencyMHz, v, request), simulator, study);
        if (auto* problem = std::get_if<std::string>(&analysed)) {
            reportFailure(err, entry, *problem);
            status = 1;
            continue;
        }
        AnalysedDesign& design = std::get<AnalysedDesign>(analysed);
        if (csv) {
            writeText(out, formatCsvRows(design));
        } else {
            if (reported) writeText(out, "\n");
            writeText(out, formatReport(design));
            if (request.buildSheet) {
                const BuildSheet sheet =
                    buildSheet(v.frequencyMHz, v.results, design.study ? &*design.study : nullptr);
                writeText(out, "\n");
                writeText(out, formatBuildSheet(sheet, study.units));
            }
            reported = true;
        }
        std::fflush(out);
        if (request.patternFile) designs.push_back(std::move(design));
    }
    if (request.patternFile) {
        if (designs.empty()) {
            std::fprintf(err, "antena: no pattern to write to '%s'\n",
                         escapeControlBytes(*request.patternFile).c_str());
            return outputStatus(1, out, err);
        }
        const std::string path(*request.patternFile);
        const std::string svg = formatPatternSvg(designs);
        std::FILE* file = std::fopen(path.c_str(), "w");
        bool written = file && writeText(file, svg);
        int error = errno;
        if (file && std::fclose(file) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) {
            std::fprintf(err, "antena: cannot write '%s': %s\n", escapeControlBytes(path).c_str(),
                         std::strerror(error));
            status = 1;
        }
    }
    return outputStatus(status, out, err);
}

} // namespace antena
