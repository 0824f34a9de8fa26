// The floor for `antena --csv -`: a bare C++ program that reads the same entries from
// standard input, one per line, and writes the same header and ten values per row with
// std::to_chars, computing them in plain float arithmetic (no working format, no line editor,
// no run-time checks). Its output differs from antena's only where that arithmetic rounds
// differently.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

int main() {
    static char in[1 << 16];
    std::string out;
    out.reserve(1 << 17);
    out += "entry,frequency_mhz,length150_m,length143_m,length138_m,length134_m,length132_m,"
           "gap588_m,gap70_m,overall_length_m,length066_m\n";
    std::string line;
    auto row = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        float f = 0;
        auto parsed = std::from_chars(line.data(), line.data() + line.size(), f);
        if (parsed.ec != std::errc() || f == 0) {
            std::fprintf(stderr, "bare_csv: entry '%s': not a frequency\n", line.c_str());
            return;
        }
        out += line;
        const float gap70 = 70 / f, gap588 = 58.8f / f;
        for (float v : {f, 150 / f, 143 / f, 138 / f, 134 / f, 132 / f, gap588, gap70,
                        gap70 + 3 * gap588, 99 / f}) {
            char buffer[32];
            out += ',';
            out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
        }
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    };
    std::size_t n;
    while ((n = std::fread(in, 1, sizeof in, stdin)) > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (in[i] == '\n') {
                row();
                line.clear();
            } else {
                line += in[i];
            }
        }
    }
    if (!line.empty()) row();
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
