#include "script/number_conversion.h"

#include <climits>

namespace {

// The C locale's space class, which "%ld" skips.
bool isSpaceClass(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool convertToLong(const SString& text, long& value) {
  const unsigned length = text.length();
  unsigned position = 0;
  while (position < length && isSpaceClass(static_cast<unsigned char>(text[position]))) {
    ++position;
  }
  bool negative = false;
  if (position < length && (text[position] == '+' || text[position] == '-')) {
    negative = text[position] == '-';
    ++position;
  }
  if (position >= length || !isDigit(static_cast<unsigned char>(text[position]))) {
    return false;
  }
  // Accumulate towards the sign's own end of the range so that LONG_MIN is reachable; stop
  // growing once the range is left, as strtol does.
  long result = 0;
  bool saturated = false;
  for (; position < length && isDigit(static_cast<unsigned char>(text[position])); ++position) {
    const int digit = text[position] - '0';
    if (saturated) {
      continue;
    }
    if (negative) {
      if (result < (LONG_MIN + digit) / 10) {
        saturated = true;
        result = LONG_MIN;
        continue;
      }
      result = result * 10 - digit;
    } else {
      if (result > (LONG_MAX - digit) / 10) {
        saturated = true;
        result = LONG_MAX;
        continue;
      }
      result = result * 10 + digit;
    }
  }
  value = result;
  return true;
}

bool convertToShort(const SString& text, short& value) {
  long wide = 0;
  if (!convertToLong(text, wide)) {
    return false;
  }
  // Keep the low 16 bits, read back as a signed number.
  const unsigned long low = static_cast<unsigned long>(wide) & 0xFFFFUL;
  value = static_cast<short>(low >= 0x8000UL ? static_cast<long>(low) - 0x10000L
                                             : static_cast<long>(low));
  return true;
}
