/*
 * Prints an SString in quotes when a GoogleTest assertion shows it.
 */
#include <ostream>
#include <string>

#include "core/sstring.h"

void PrintTo(const SString& text, std::ostream* out) {
  *out << '"' << std::string(text.data(), text.length()) << '"';
}
