// Reading numbers out of script text.
//
// Both functions read like the C conversions "%ld" and "%hd": leading white space is skipped,
// then an optional sign and decimal digits; whatever follows the digits is ignored. They do
// not depend on the C locale.
#ifndef LAUNCHER_SCRIPT_NUMBER_CONVERSION_H
#define LAUNCHER_SCRIPT_NUMBER_CONVERSION_H

#include "core/sstring.h"

// Stores the number that the text starts with and returns true; returns false and leaves the
// value alone when the text does not start with a number. A number beyond the range of long
// gives the nearest end of that range.
bool convertToLong(const SString& text, long& value);

// As convertToLong, but a number outside the 16-bit range keeps only its low 16 bits.
bool convertToShort(const SString& text, short& value);

#endif
