/*
 * Times the conversions between numbers and text in both directions: typed text to a working
 * number, and single-precision results to fixed fields or free-form text. Each captured text or
 * format is reported as a benchmark of its own. The formatting loops step through a small table of
 * values, so their time is an average over several digit patterns and not the cost of one
 * favourable number. Inputs or results pass through DoNotOptimize, which keeps the compiler from
 * dropping the work.
 */
#include "console/field_format.h"
#include "console/number_reading.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

namespace antena {
namespace {

void BM_ReadNumber(benchmark::State& state, std::string_view text) {
    for (auto _ : state) {
        // The fresh copy goes through DoNotOptimize before the call, so the compiler must treat
        // the text as unknown and cannot work out the number once for all iterations.
        std::string_view t = text;
        benchmark::DoNotOptimize(t);
        WorkingReal r = readNumber(t);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK_CAPTURE(BM_ReadNumber, frequency, std::string_view("14.2"));
BENCHMARK_CAPTURE(BM_ReadNumber, whole, std::string_view(" 144"));
BENCHMARK_CAPTURE(BM_ReadNumber, long_fraction, std::string_view("7.050000000000001"));
BENCHMARK_CAPTURE(BM_ReadNumber, exponent, std::string_view("1.5E-20"));
// The digits after &H are base 16: 1C is 1 * 16 + 12 = 28.
BENCHMARK_CAPTURE(BM_ReadNumber, hexadecimal, std::string_view("&H1C"));
// A power of ten beyond the exact table, and the longest mantissa.
BENCHMARK_CAPTURE(BM_ReadNumber, far_exponent, std::string_view("1.5E-300"));
BENCHMARK_CAPTURE(BM_ReadNumber, eighteen_digits, std::string_view("123456789.012345678"));

// The results of one calculation at 14.2 MHz.
constexpr std::array<Single, 9> results = {
    9.2957744598388671875f,   4.929577350616455078125f, 9.43661975860595703125f,
    4.14084529876708984375f,  9.71831035614013671875f,  10.070423126220703125f,
    10.56338024139404296875f, 17.3521137237548828125f,  6.971830844879150390625f};

void BM_FormatNumberField(benchmark::State& state, std::string_view format) {
    FieldFormat f;
    std::size_t i = 0;
    for (auto _ : state) {
        // Set again on every pass, so the reported time covers taking in the format as well as
        // formatting one value.
        f.setFieldFormat(format);
        StringValue text = f.formatNumberField(results[i]);
        benchmark::DoNotOptimize(text);
        // Wraps at the end of the table: after index 8 comes (8 + 1) % 9 = 0.
        i = (i + 1) % results.size();
    }
}
BENCHMARK_CAPTURE(BM_FormatNumberField, column58, std::string_view("####.###  m."));
BENCHMARK_CAPTURE(BM_FormatNumberField, overall, std::string_view("##.###  m."));
BENCHMARK_CAPTURE(BM_FormatNumberField, short_element, std::string_view("#.## m"));

void BM_NumberText(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        StringValue text = numberText(results[i]);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % results.size();
    }
}
BENCHMARK(BM_NumberText);

// Values whose sixteen digits need a rounded power of ten: tiny and huge results.
constexpr std::array<Single, 4> extremes = {1.5e-30f, 3.3e38f, 2.5e-40f, 6.02e23f};

// Two of the values sit near the limits of a float: 3.3e38 is just under the largest one, and
// 2.5e-40 is below the smallest normal one, so it is held as a subnormal with fewer significant
// bits.
void BM_NumberTextExtremes(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        StringValue text = numberText(extremes[i]);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % extremes.size();
    }
}
BENCHMARK(BM_NumberTextExtremes);

} // namespace
} // namespace antena
