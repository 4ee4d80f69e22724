// The encoding that the user's terminal expects, and the conversion of text into it. The
// catalog stores each language in its own code page (messages/catalog_rows.h); the console
// converts on the way out, so that a UTF-8 terminal reads "für" where the row holds Latin-1.
#ifndef LAUNCHER_PLATFORM_LOCALE_ENCODING_H
#define LAUNCHER_PLATFORM_LOCALE_ENCODING_H

#include <cstddef>

#include "core/sstring.h"

// The iconv name of the locale's encoding: the code-set suffix of LANG ("UTF-8" of
// de_DE.UTF-8, "eucJP" of ja_JP.eucJP@x), else the code set of the locale that setlocale
// chose (nl_langinfo(CODESET)). Read afresh on every call, as the language is.
SString localeEncoding();

// The text converted with iconv; false, with converted untouched, when iconv knows one of
// the encodings not or a character has no form in the target. Pure ASCII text is taken as
// it is.
bool convertEncoding(const char* text, std::size_t length, const char* from, const char* to,
                     SString& converted);

#endif  // LAUNCHER_PLATFORM_LOCALE_ENCODING_H
