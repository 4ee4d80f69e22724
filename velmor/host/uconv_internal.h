// Code-page conversion for the machine's own use (file-name comparison, the shell).
#ifndef VELMOR_HOST_UCONV_INTERNAL_H
#define VELMOR_HOST_UCONV_INTERNAL_H

#include <cstddef>
#include <string>

namespace os2host {

// Whole-string conversions between a code page (an iconv name such as IBM850 or IBM-943) and
// UCS-2; false when the code page is unknown or the text does not convert.
bool decodeCodePage(const std::string& codePage, const std::string& text, std::u16string& ucs);
bool encodeCodePage(const std::string& codePage, const std::u16string& ucs, std::string& text);

// The size in bytes (1 or 2) of the character of `codePage` that starts at `at` in `text`:
// the trail byte of a double-byte character (which may be 0x5C, the backslash) is never a
// character of its own. A lead byte at the end of the text, or before a byte below 0x40
// (which is no trail byte: "/", a zero byte, a digit), counts as one byte.
std::size_t characterSize(const std::string& codePage, const std::string& text, std::size_t at);

// The upper-case form of one UCS-2 character.
char16_t upperCaseUcs(char16_t c);

}  // namespace os2host

#endif
