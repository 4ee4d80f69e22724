// SString in the tests: the conversion to std::string for comparisons, and GoogleTest's
// printer (declared with SString in core/sstring.h, defined in sstring_printer.cc), which shows
// an SString in a failure message as the text it holds.
#ifndef TESTS_SUPPORT_SSTRING_PRINTER_H
#define TESTS_SUPPORT_SSTRING_PRINTER_H

#include <string>

#include "core/sstring.h"
#include "core/text_helpers.h"

namespace test_support {

// The bytes of the text, zero bytes included.
inline std::string str(const SString& text) { return toStdString(text); }

}  // namespace test_support

#endif  // TESTS_SUPPORT_SSTRING_PRINTER_H
