/*
 * Trims, splits and converts launcher text. The parsing functions take a position by reference,
 * return or append one piece, and move the position on for the next call. How they report the end
 * differs: parseStringArgument sets npos, while readLineFromString and getTokenFromString step to
 * length + 1. The line readers append to the caller's string and then trim all of it, including
 * what it held before.
 */
#include "core/text_helpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/launcher_exception.h"

const char whitespaceChars[] = " \t\n\r";

namespace {

// The range also takes in vertical tab and form feed, which whitespaceChars leaves out, so
// getTokenFromString splits at more characters than parseStringArgument.
bool isSpaceClass(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

LauncherException missingClosingQuote(const char* position) {
  return LauncherException(SString("Expected double quote to end argument near ") + position);
}

}  // namespace

void trim(SString& text, const char* set) {
  unsigned last = text.find_last_not_of(set);
  if (last != SString::npos) text.erase(last + 1);
  // When every character is in the set, the search returns npos and this erase empties the text.
  text.erase(0, text.find_first_not_of(set));
}

std::string toStdString(const SString& text) { return std::string(text.data(), text.length()); }

// Doubles the capacity because SString alone grows by steps of 32, which would copy a long text
// again and again. With length 60, capacity 63 and 10 new bytes, 70 are needed and 126 are
// reserved. The sums are 64-bit so they cannot wrap; a result above max_size() skips the reserve
// and is left for append to reject.
void appendGrowing(SString& text, const char* bytes, size_t count) {
  const unsigned long long needed = static_cast<unsigned long long>(text.length()) + count;
  if (needed > text.capacity() && needed <= text.max_size()) {
    const unsigned long long doubled = 2ULL * text.capacity();
    const unsigned long long target = std::min<unsigned long long>(
        std::max(doubled, needed), text.max_size());
    text.reserve(static_cast<unsigned>(target));
  }
  text.append(bytes, static_cast<unsigned>(std::min<unsigned long long>(count, ~0u)));
}

void readLineFromStream(FILE* stream, SString& line) {
  // Characters are gathered in a small buffer so that long lines do not grow the string
  // one byte at a time.
  char chunk[256];
  unsigned used = 0;
  for (;;) {
    // An int keeps EOF apart from the byte 0xff. End of stream and newline both end the line, so
    // the caller must ask the stream which it was.
    int c = std::getc(stream);
    if (c == EOF || c == '\n') break;
    if (c == '\r') continue;
    chunk[used++] = static_cast<char>(c);
    if (used == sizeof chunk) {
      line.append(chunk, used);
      used = 0;
    }
  }
  line.append(chunk, used);
  trim(line, whitespaceChars);
}

void readLineFromString(const SString& text, unsigned& position, SString& line) {
  unsigned length = text.length();
  if (position >= length) return;
  unsigned start = position;
  for (;;) {
    if (position >= length) {
      position = length + 1;
      break;
    }
    char c = text[position++];
    if (c == '\n') break;
    if (c == '\r') {
      // Copies the run before the carriage return and restarts after it, so "ab\r\n" yields "ab".
      line.append(text, start, position - 1 - start);
      start = position;
    }
  }
  // Position length + 1 means the text ended without a newline. After "ab\n" the position is 3,
  // equal to the length, and end becomes 2, leaving the newline out.
  unsigned end = position > length ? length : position - 1;
  line.append(text, start, end - start);
  trim(line, whitespaceChars);
}

// Returns where the suffix starts, or npos: "setup.exe" with ".exe" gives 5. A result of 0 is a
// match too, so compare with npos.
unsigned stringEndsWith(const SString& text, const char* suffix) {
  unsigned suffixLength = static_cast<unsigned>(std::strlen(suffix));
  unsigned p = text.rfind(suffix);
  if (p != SString::npos && suffixLength <= text.length() &&
      p == text.length() - suffixLength) {
    return p;
  }
  return SString::npos;
}

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// For a quoted argument, position must already be past the opening quote. From the text a""b" the
// first round takes a" and the second b, giving a"b.
SString parseStringArgument(const SString& text, unsigned& position, bool quoted) {
  unsigned length = text.length();
  SString result;
  if (!quoted) {
    if (position >= length) {
      position = SString::npos;
      return result;
    }
    unsigned w = text.find_first_of(whitespaceChars, position);
    if (w == SString::npos) {
      result.assign(text, position, SString::npos);
      position = SString::npos;
    } else {
      result.assign(text, position, w - position);
      position = w;
    }
    return result;
  }
  unsigned q = text.find('"', position);
  if (q == SString::npos) throw missingClosingQuote(convertToString(position).c_str());
  for (;;) {
    // The length test must come first; it covers a closing quote that is the last character.
    if (q == length - 1 || text[q + 1] != '"') {
      result.append(text, position, q - position);
      position = q + 1;
      break;
    }
    // A doubled quote stands for one quote character.
    if (q + 2 == length) {
      position = SString::npos;
      throw missingClosingQuote("-1");
    }
    result.append(text, position, q - position + 1);
    position = q + 2;
    q = text.find('"', position);
    if (q == SString::npos) throw missingClosingQuote(convertToString(position).c_str());
  }
  if (position >= length) position = SString::npos;
  return result;
}

// Sets noToken only when nothing is left and never clears it, so the caller must start with false.
SString getTokenFromString(const SString& text, unsigned& position, bool& noToken) {
  unsigned length = text.length();
  SString token;
  while (position < length && isSpaceClass(text[position])) ++position;
  if (position >= length) {
    noToken = true;
    return token;
  }
  unsigned start = position;
  unsigned end;
  for (;;) {
    if (position >= length) {
      end = length;
      position = length + 1;
      break;
    }
    if (isSpaceClass(text[position])) {
      end = position;
      ++position;
      break;
    }
    ++position;
  }
  token.assign(text, start, end - start);
  return token;
}

SString convertToString(long number) {
  // A 64-bit long needs at most 20 characters and the terminator.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%ld", number);
  return SString(buffer);
}

wchar_t* convertToUnicode(const SString& text) {
  unsigned length = text.length();
  wchar_t* result = new wchar_t[static_cast<size_t>(length) + 1]();
  try {
    unsigned out = 0;
    for (unsigned i = 0; i < length;) {
      if (text[i] == '\\' && i + 5 < length && (text[i + 1] == 'u' || text[i + 1] == 'U')) {
        char digits[5];
        text.copy(digits, 4, i + 2);
        digits[4] = '\0';
        unsigned value = 0;
        if (std::sscanf(digits, "%x", &value) == 1) {
          result[out++] = static_cast<wchar_t>(value);
          i += 6;
          continue;
        }
      }
      result[out++] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
      ++i;
    }
  } catch (...) {
    // The buffer is returned as filled so far.
  }
  return result;
}

void stripQuotes(SString& text) {
  if (text.empty()) return;
  // Read through c_str(): a writable character reference would make the buffer private.
  if (text.c_str()[0] == '"') text.erase(0, 1);
  // The second empty check matters for a lone quote: the first erase leaves nothing, and length()
  // - 1 would wrap.
  if (!text.empty() && text.c_str()[text.length() - 1] == '"') text.erase(text.length() - 1, 1);
}
