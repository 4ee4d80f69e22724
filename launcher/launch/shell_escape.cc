#include "launch/shell_escape.h"

#include <vector>

namespace {

// The stand-in: these two bytes around the path's bytes as hexadecimal digits.
const char kStandInStart = '\x01';
const char kStandInEnd = '\x02';
const char kHexDigits[] = "0123456789abcdef";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the stand-in that begins at text[start]; on success sets the path and the position
// just behind the stand-in. Bytes that only look like the start of one are no stand-in.
bool readStandIn(const SString& text, unsigned start, SString& path, unsigned& behind) {
  if (text[start] != kStandInStart) return false;
  SString bytes;
  unsigned p = start + 1;
  while (p + 1 < text.length() && text[p] != kStandInEnd) {
    const int high = hexValue(text[p]);
    const int low = hexValue(text[p + 1]);
    if (high < 0 || low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
    p += 2;
  }
  if (p >= text.length() || text[p] != kStandInEnd || bytes.empty()) return false;
  path = bytes;
  behind = p + 1;
  return true;
}

// Bytes that the shell takes as they are outside quotes, wherever they stand in a word.
bool plainOutsideQuotes(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' ||
         c == '@' || c == '%';
}

enum Quoting { OUTSIDE_QUOTES, IN_DOUBLE_QUOTES, IN_SINGLE_QUOTES };

SString quotedFor(const SString& path, Quoting quoting) {
  switch (quoting) {
    case IN_DOUBLE_QUOTES:
      return escapeForShell(path);
    case IN_SINGLE_QUOTES: {
      // A single quote cannot stand inside single quotes: close them, give it escaped, reopen.
      SString quoted;
      for (unsigned i = 0; i < path.length(); ++i) {
        if (path[i] == '\'')
          quoted += "'\\''";
        else
          quoted += path[i];
      }
      return quoted;
    }
    case OUTSIDE_QUOTES:
      break;
  }
  bool plain = true;
  for (unsigned i = 0; i < path.length() && plain; ++i) plain = plainOutsideQuotes(path[i]);
  if (plain) return path;
  return SString("\"") + escapeForShell(path) + "\"";
}

// Inside backquotes the shell first takes a backslash before "\\", "`" or "$" away, then
// reads the text: the path's form gets one more such backslash for every level.
SString forBackquotes(const SString& text, int levels) {
  SString result(text);
  for (int level = 0; level < levels; ++level) {
    SString escaped;
    for (unsigned i = 0; i < result.length(); ++i) {
      const char c = result[i];
      if (c == '\\' || c == '`' || c == '$') escaped += '\\';
      escaped += c;
    }
    result = escaped;
  }
  return result;
}

// Where the scan of a command stands: its quoting, and the command substitutions it is in
// (each begins a new quoting of its own, and ends at a backquote or a closing parenthesis).
struct Nesting {
  Quoting quoting;
  char closer;       // '`' or ')' for a command substitution; 0 for the command itself
  int parentheses;   // parentheses opened inside a $( ) substitution and not yet closed
};

}  // namespace

SString escapeForShell(const SString& text) {
  SString escaped;
  for (unsigned i = 0; i < text.length(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\\' || c == '$' || c == '`') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

SString literalPath(const SString& path) {
  if (path.empty()) return path;
  SString standIn(1, kStandInStart);
  for (unsigned i = 0; i < path.length(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    standIn += kHexDigits[c >> 4];
    standIn += kHexDigits[c & 0x0F];
  }
  standIn += kStandInEnd;
  return standIn;
}

SString withPathsAsTheyAre(const SString& text) {
  SString result;
  for (unsigned i = 0; i < text.length();) {
    SString path;
    unsigned behind = 0;
    if (readStandIn(text, i, path, behind)) {
      result += path;
      i = behind;
    } else {
      result += text[i++];
    }
  }
  return result;
}

SString shellCommand(const SString& command) {
  SString result;
  std::vector<Nesting> nesting{{OUTSIDE_QUOTES, 0, 0}};
  auto inBackquotes = [&nesting]() {
    int levels = 0;
    for (const Nesting& n : nesting) levels += n.closer == '`' ? 1 : 0;
    return levels;
  };
  bool escaped = false;  // the byte before was a backslash that quotes this one
  for (unsigned i = 0; i < command.length();) {
    Nesting& here = nesting.back();
    SString path;
    unsigned behind = 0;
    if (readStandIn(command, i, path, behind)) {
      // A backslash before it would quote only the path's first byte: it is doubled, so
      // that it stands for itself, and the path follows in its own quoting.
      if (escaped) result += forBackquotes(SString("\\"), inBackquotes());
      escaped = false;
      result += forBackquotes(quotedFor(path, here.quoting), inBackquotes());
      i = behind;
      continue;
    }
    const char c = command[i++];
    result += c;
    if (escaped) {
      escaped = false;
      continue;
    }
    if (here.quoting == IN_SINGLE_QUOTES) {
      if (c == '\'') here.quoting = OUTSIDE_QUOTES;
      continue;
    }
    const bool opensSubstitution = c == '$' && i < command.length() && command[i] == '(';
    const bool startsWord =
        i == 1 || SString(" \t\n;&|()<>").find(command[i - 2], 0) != SString::npos;
    if (c == '#' && here.quoting == OUTSIDE_QUOTES && startsWord) {
      // A comment: its quotes are no quotes, and a line feed would end it. A path in it is
      // never read; it is shown with blanks for its line feeds.
      while (i < command.length() && command[i] != '\n') {
        if (readStandIn(command, i, path, behind)) {
          for (unsigned k = 0; k < path.length(); ++k)
            if (path[k] == '\n') path[k] = ' ';
          result += forBackquotes(quotedFor(path, OUTSIDE_QUOTES), inBackquotes());
          i = behind;
        } else {
          result += command[i++];
        }
      }
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      here.quoting = here.quoting == IN_DOUBLE_QUOTES ? OUTSIDE_QUOTES : IN_DOUBLE_QUOTES;
    } else if (c == '\'' && here.quoting == OUTSIDE_QUOTES) {
      here.quoting = IN_SINGLE_QUOTES;
    } else if (opensSubstitution) {
      result += command[i++];
      nesting.push_back({OUTSIDE_QUOTES, ')', 0});
    } else if (c == '`') {
      if (here.closer == '`' && here.quoting == OUTSIDE_QUOTES)
        nesting.pop_back();
      else
        nesting.push_back({OUTSIDE_QUOTES, '`', 0});
    } else if (here.quoting == OUTSIDE_QUOTES && here.closer == ')') {
      if (c == '(') ++here.parentheses;
      if (c == ')' && here.parentheses-- == 0) nesting.pop_back();
    }
  }
  return result;
}
