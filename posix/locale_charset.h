// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), as the output's glyphs
// are written in it.
#pragma once

#include "portable/output_charset.h"

#include <string_view>

namespace antena {

// The output set for a codeset name as nl_langinfo(CODESET) gives it: UTF-8, ISO-8859-1,
// ISO-8859-15 and ASCII by their own tables, any other through iconv one character at a
// time, ASCII where iconv knows no such set.
OutputCharset outputCharsetFor(std::string_view codeset, bool asciiDrawing);

// The locale's codeset, read without leaving the locale set: the rest of the program keeps
// the "C" locale's character classes.
std::string localeCodeset();

} // namespace antena
