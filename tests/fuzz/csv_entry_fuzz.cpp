// Entries into every CSV: whatever bytes standard input brings, however the reads cut them,
// each line the line reader makes an entry of comes out of the print mode's CSV, the cut
// list's and the analysis's as one field that reads back (RFC 4180, then the escapes undone)
// to the entry, holds no byte that could act on a terminal (C0, DEL, C1, a bidirectional
// control, malformed UTF-8), and every row has its header's columns.
#include "analysis/build_sheet.h"
#include "analysis/report.h"
#include "app/batch_entries.h"
#include "app/output.h"
#include "app/print_mode.h"
#include "calc/entry_values.h"
#include "fuzz_check.h"
#include "portable/csv_text.h"
#include "tests/support/scripted_input.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace antena;

namespace {

// One row as RFC 4180 reads it, or nothing when it does not read: a field is quoted with its
// quotes doubled, or holds no quote at all.
std::optional<std::vector<std::string>> fields(std::string_view row) {
    std::vector<std::string> out;
    std::size_t i = 0;
    for (;;) {
        std::string field;
        if (i < row.size() && row[i] == '"') {
            for (++i;; ++i) {
                if (i == row.size()) return std::nullopt; // never closed
                if (row[i] == '"') {
                    if (i + 1 < row.size() && row[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += row[i];
            }
            if (i < row.size() && row[i] != ',') return std::nullopt; // text after the quote
        } else {
            while (i < row.size() && row[i] != ',') {
                if (row[i] == '"') return std::nullopt;
                field += row[i++];
            }
        }
        out.push_back(field);
        if (i == row.size()) return out;
        ++i; // the comma
    }
}

// The escapes undone: \\, \r, \n, \t and \xHH each one byte; anything else as it is.
std::string unescaped(std::string_view text) {
    auto hex = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'r')
            out += '\r';
        else if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else
            out += next;
    }
    return out;
}

bool bidirectional(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Well-formed UTF-8 with no control of C0 (LF neither), DEL, C1 nor a bidirectional one.
bool safeForATerminal(std::string_view text) {
    auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t lead = at(i);
        if (lead < 0x80) {
            if (lead < 0x20 || lead == 0x7F) return false;
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t c = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((at(i + k) & 0xC0) != 0x80) return false;
            c = (c << 6) | (at(i + k) & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (c <= 0x9F || bidirectional(c)) return false;
        i += length;
    }
    return true;
}

// Each line of a CSV text: it reads, has `columns` fields, and each field is safe; returns
// the rows' fields.
std::vector<std::vector<std::string>> rowsOf(std::string_view text, std::size_t columns) {
    std::vector<std::vector<std::string>> rows;
    FUZZ_CHECK(text.empty() || text.back() == '\n');
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const auto row = fields(text.substr(0, end));
        FUZZ_CHECK(row.has_value());
        FUZZ_CHECK(row->size() == columns);
        for (const std::string& f : *row) FUZZ_CHECK(safeForATerminal(f));
        rows.push_back(*row);
        text.remove_prefix(end + 1);
    }
    return rows;
}

std::size_t columnsOf(std::string_view header) {
    FUZZ_CHECK(!header.empty() && header.back() == '\n');
    const auto names = fields(header.substr(0, header.size() - 1));
    FUZZ_CHECK(names.has_value());
    return names->size();
}

// A design as the analysis gives one, figures made up: only its CSV's text is looked at.
AnalysedDesign madeUpDesign(bool overGround) {
    AnalysedDesign d;
    d.designMHz = 14.2;
    d.diameterMm = 20;
    d.segments = 51;
    for (double mhz : {13.916, 14.058, 14.2, 14.342, 14.484}) {
        AnalysisFigures a;
        a.frequencyMHz = mhz;
        a.forwardGainDbi = 10.8;
        a.frontToBackDb = 14.3;
        a.feedImpedance = {24.6, 18.2};
        a.swr50 = 2.37;
        a.swrBalun = 8.19;
        a.horizontal = {10.8, 0, 51};
        a.vertical = {10.8, 0, 64};
        a.efficiency = 0.99;
        d.sweep.push_back(a);
        if (overGround) {
            GroundFigures g;
            g.frequencyMHz = mhz;
            g.takeOffDeg = 17.6;
            g.takeOffGainDbi = 15.1;
            g.frontToBackDb = 15.4;
            g.feedImpedance = {24.2, 18.2};
            g.swr50 = 2.4;
            d.groundSweep.push_back(g);
        }
    }
    if (overGround) d.ground = GroundModel{15, 13, 0.005, false};
    return d;
}

std::string memoryText(std::FILE* file, char*& buffer, std::size_t& size) {
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    const bool imperial = (data[0] & 0x40) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < text.size(); at += chunk)
        chunks.emplace_back(text.substr(at, chunk));

    // Each entry the line reader makes, in each CSV that carries one.
    static const EntryValues design = entryValues("14.2").value();
    static const BuildSheet sheet = buildSheet(design.frequencyMHz, design.results);
    static const AnalysedDesign freeSpace = madeUpDesign(false), overGround = madeUpDesign(true);
    const Units units = imperial ? Units::Imperial : Units::Metric;
    const std::size_t sheetColumns = columnsOf(buildSheetCsvHeader(units));
    const std::size_t analysisColumns = columnsOf(analysisCsvHeader);
    std::vector<std::string> entries;
    {
        test::ScriptedInput in(chunks);
        LineReader reader(in);
        while (auto entry = reader.next()) entries.emplace_back(*entry);
    }
    for (const std::string& entry : entries) {
        std::string field;
        appendCsvField(field, entry);
        const auto one = rowsOf(field + '\n', 1);
        FUZZ_CHECK(unescaped(one[0][0]) == entry);
        for (const auto& row : rowsOf(formatBuildSheetCsv(entry, sheet, units), sheetColumns))
            FUZZ_CHECK(unescaped(row[0]) == entry);
        for (const AnalysedDesign* d : {&freeSpace, &overGround}) {
            AnalysedDesign named = *d;
            named.entry = entry;
            const auto rows = rowsOf(formatCsvRows(named), analysisColumns);
            FUZZ_CHECK(rows.size() == named.sweep.size());
            for (const auto& row : rows) FUZZ_CHECK(unescaped(row[0]) == entry);
        }
    }

    // The print mode's CSV of the same input: a row for each entry that reads, a line on
    // standard error for each that does not, in the entries' order.
    char *outBuffer = nullptr, *errBuffer = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* outFile = open_memstream(&outBuffer, &outSize);
    std::FILE* errFile = open_memstream(&errBuffer, &errSize);
    FUZZ_CHECK(outFile != nullptr && errFile != nullptr);
    {
        test::ScriptedInput in(chunks);
        const std::vector<std::string_view> arguments = {"-"};
        BatchEntries batch(arguments, in);
        Output out(outFile);
        printCsv(batch, out, errFile);
    }
    const std::string printed = memoryText(outFile, outBuffer, outSize);
    const std::string errors = memoryText(errFile, errBuffer, errSize);
    const std::size_t headerEnd = printed.find('\n');
    FUZZ_CHECK(headerEnd != std::string::npos);
    const auto rows = rowsOf(std::string_view(printed).substr(headerEnd + 1),
                             columnsOf(printed.substr(0, headerEnd + 1)));
    std::size_t next = 0;
    for (const auto& row : rows) {
        const std::string entry = unescaped(row[0]);
        while (next < entries.size() && entries[next] != entry) ++next;
        FUZZ_CHECK(next < entries.size()); // an entry of the input, in order
        ++next;
    }
    std::size_t failed = 0;
    for (char c : errors) failed += c == '\n' ? 1 : 0;
    FUZZ_CHECK(rows.size() + failed == entries.size());
    return 0;
}
