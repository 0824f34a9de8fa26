// Number reading and field formatting: a field format, a NUL, then the text to read. The
// number read is finite, stores as a Single or overflows cleanly, its number text reads back
// to the same Single, and a formatted field is the format's field or the "%" form.
#include "console/field_format.h"
#include "console/number_reading.h"
#include "console/run_errors.h"
#include "fuzz_check.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace antena;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\0');
    std::string_view format =
        split == std::string_view::npos ? "####.###  m" : input.substr(0, split);
    std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);

    WorkingReal read = readNumber(text);
    FUZZ_CHECK(std::isfinite(read));
    std::optional<Single> stored = roundToSingle(read);
    if (!stored) return 0; // the overflow error, never an infinity

    StringValue shown = numberText(*stored);
    FUZZ_CHECK(shown.size() >= 3);
    FUZZ_CHECK(shown.front() == ' ' || shown.front() == '-');
    FUZZ_CHECK(shown.back() == ' ');
    std::optional<Single> again = roundToSingle(readNumber(shown));
    FUZZ_CHECK(again && *again == *stored);

    FieldFormat fields;
    try {
        fields.setFieldFormat(format);
    } catch (const RunError& e) {
        FUZZ_CHECK(e.number == errIllegalCall && format.size() > FieldFormat::maxFormatLength);
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        StringValue field = fields.formatNumberField(*stored);
        FUZZ_CHECK(fields.position() <= fields.format().size());
        if (!field.empty() && field.front() == '%' && format.find('%') == std::string_view::npos) {
            // The overflow form carries the number text without its leading blank.
            std::string_view rest(field);
            rest.remove_prefix(1);
            std::string_view number(shown);
            if (number.front() == ' ') number.remove_prefix(1);
            FUZZ_CHECK(rest.substr(0, number.size()) == number);
        }
    }
    return 0;
}
