// Text and stream helpers shared by every text-reading subsystem. None keeps state.
//
// Two notions of white space are in use and must not be mixed: the four characters of
// whitespaceChars (space, tab, line feed, carriage return) for trimming, line reading and
// argument parsing, and the C locale's six space characters (0x09-0x0D, 0x20) for
// getTokenFromString. Bytes 0x80-0xFF are never white space.
#ifndef LAUNCHER_CORE_TEXT_HELPERS_H
#define LAUNCHER_CORE_TEXT_HELPERS_H

#include <cstddef>
#include <cstdio>
#include <string>

#include "core/sstring.h"

extern const char whitespaceChars[];  // " \t\n\r"

// Removes every leading and trailing character that is in the set.
void trim(SString& text, const char* set);
// The bytes of the text as a std::string, zero bytes included.
std::string toStdString(const SString& text);
// Appends count bytes, reserving ahead by doubling: an SString grows by a fixed step, and a
// text built of many pieces would be copied whole again for each. Throws as append does when
// the result would exceed max_size().
void appendGrowing(SString& text, const char* bytes, size_t count);
// Reads one line (up to a line feed, which is consumed, or the end of the stream), drops
// every carriage return, appends it to line and trims the line. At a read error the line
// holds what was read before it.
void readLineFromStream(FILE* stream, SString& line);
// Takes the next line of text from position (advancing it past the line feed, or to
// length + 1 at the end) and appends it, cleaned, to line. Does nothing when position is at
// or beyond the end.
void readLineFromString(const SString& text, unsigned& position, SString& line);
// The position where suffix starts when text ends with it, else SString::npos.
unsigned stringEndsWith(const SString& text, const char* suffix);
bool isWhitespace(char c);
// Reads one argument from position and advances it. Quoted: position is just behind the
// opening double quote; a doubled quote stands for one; throws LauncherException
// ("Expected double quote to end argument near <position>") when the closing quote is
// missing. Unquoted: up to the next whitespaceChars character. Position becomes npos when
// the text is used up.
SString parseStringArgument(const SString& text, unsigned& position, bool quoted);
// Reads one token delimited by the C locale's space characters and advances position past
// the character that ended it. Sets noToken to true when no token is left; never clears it.
SString getTokenFromString(const SString& text, unsigned& position, bool& noToken);
// The number in decimal ("%ld").
SString convertToString(long number);
// A new zero-terminated wide string; "\uXXXX" escapes become one wide character, every other
// byte its unsigned value. The caller frees it with delete[].
wchar_t* convertToUnicode(const SString& text);
// Removes one leading and one trailing double quote (they need not pair up).
void stripQuotes(SString& text);

#endif  // LAUNCHER_CORE_TEXT_HELPERS_H
