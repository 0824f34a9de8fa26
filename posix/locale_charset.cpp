#include "posix/locale_charset.h"

#include "portable/cp437.h"

#include <cctype>
#include <clocale>
#include <cstdint>
#include <iconv.h>
#include <langinfo.h>
#include <string>

namespace antena {
namespace {

// "ISO-8859-1", "iso88591" and "ISO_8859-1" are one name.
std::string folded(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

OutputCharset throughIconv(const std::string& codeset, bool asciiDrawing) {
    iconv_t cd = iconv_open(codeset.c_str(), "UTF-8");
    if (reinterpret_cast<std::intptr_t>(cd) == -1) return OutputCharset::ascii();
    // The lambda copies the descriptor, which is closed below, so singleByte must have finished
    // calling it when it returns.
    OutputCharset set = OutputCharset::singleByte(
        [cd](char32_t c) -> std::optional<std::uint8_t> {
            std::string in;
            appendUtf8(in, c);
            char out[8];
            char* inp = in.data();
            char* outp = out;
            std::size_t inLeft = in.size(), outLeft = sizeof out;
            // Back to the initial shift state, so that one character's conversion cannot affect
            // the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) ||
                inLeft != 0)
                return std::nullopt;
            // Only a character that is one byte of the set keeps its cell.
            if (outp - out != 1) return std::nullopt;
            return static_cast<std::uint8_t>(out[0]);
        },
        asciiDrawing);
    iconv_close(cd);
    return set;
}

} // namespace

OutputCharset outputCharsetFor(std::string_view codeset, bool asciiDrawing) {
    const std::string name = folded(codeset);
    if (name == "utf8") return OutputCharset::utf8(asciiDrawing);
    if (name == "iso88591" || name == "latin1") return OutputCharset::latin1(asciiDrawing);
    if (name == "iso885915" || name == "latin9") return OutputCharset::latin9(asciiDrawing);
    // Folding keeps dots: "ANSI_X3.4-1968" becomes "ansix3.41968".
    if (name.empty() || name == "ansix3.41968" || name == "ascii" || name == "usascii")
        return OutputCharset::ascii();
    // iconv gets the name as it was given, since it may not know the folded spelling.
    return throughIconv(std::string(codeset), asciiDrawing);
}

std::string localeCodeset() {
    // A locale object of its own, freed at once: the program's own locale stays "C", and
    // where the C library loaded the locale's character data from a file of its own, the
    // data is unmapped again rather than kept for the whole run.
    locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
    if (locale == nullptr) return "ANSI_X3.4-1968";
    const char* codeset = nl_langinfo_l(CODESET, locale);
    std::string result = codeset != nullptr ? codeset : "";
    freelocale(locale);
    return result;
}

} // namespace antena
