/*
 * Splits a command text into the arguments of a program. parse steps over white space and calls
 * getNextArg, which reads one argument and reports the position behind it, until the text is used
 * up; getOption then serves the stored tokens. As long as no token is stored, backslashes are read
 * literally.
 */
#include "platform/cmd_line.h"

#include "core/text_helpers.h"

namespace {

// The next position at or after pos that is not white space, or npos.
unsigned skipWhitespace(const SString& text, unsigned pos) {
  while (pos < text.length() && isWhitespace(text[pos])) ++pos;
  return pos < text.length() ? pos : SString::npos;
}

}  // namespace

CmdLine::CmdLine() : m_optionCount(0) {}

CmdLine::~CmdLine() {}

bool CmdLine::parse(const SString& commandLine) {
  m_optionCount = 0;
  unsigned position = skipWhitespace(commandLine, 0);
  while (position != SString::npos) {
    SString token;
    unsigned end = 0;
    getNextArg(commandLine, position, m_optionCount == 0, token, end);
    if (!token.empty()) {
      m_options.push_back(token);
      ++m_optionCount;
    }
    position = end == SString::npos ? SString::npos : skipWhitespace(commandLine, end);
  }
  return true;
}

bool CmdLine::getNextArg(const SString& text, unsigned start, bool noEscape, SString& token,
                         unsigned& end) {
  bool quoted = false;
  bool escaped = false;
  bool done = false;
  token = SString();
  const unsigned length = text.length();
  unsigned position = start;
  while (position < length && isWhitespace(text[position])) ++position;
  if (position < length && text[position] == '"') {
    quoted = true;
    ++position;
  }
  while (position < length && !done) {
    const char c = text[position];
    if (!noEscape && !escaped && c == '\\') {
      escaped = true;
    } else if (escaped) {
      // An escaped quote loses its backslash; before another character it stays, so a\b and a
      // doubled backslash come out unchanged.
      if (c != '"') token += '\\';
      token += c;
      escaped = false;
    } else if (quoted) {
      if (c == '"') {
        ++position;
        done = true;
      } else {
        token += c;
      }
    } else if (isWhitespace(c)) {
      done = true;
    } else if (c == '"') {
      // A quoted piece inside an argument joins it: a"b c"d is one argument.
      SString piece;
      unsigned pieceEnd = 0;
      // Starting on the quote puts the inner call in quoted mode, which does not recurse, so the
      // nesting goes no deeper.
      getNextArg(text, position, noEscape, piece, pieceEnd);
      token += piece;
      // A piece that reaches the end of the text, closed or not, leaves nothing to read, and npos
      // makes parse stop.
      if (pieceEnd >= length) {
        done = true;
        position = SString::npos;
      } else {
        position = pieceEnd;
      }
      continue;
    } else {
      token += c;
    }
    if (!done) ++position;
  }
  end = position;
  return true;
}

int CmdLine::getOptionCount() const { return m_optionCount; }

char* CmdLine::getOption(int index) const {
  if (index < 0 || index >= m_optionCount) return nullptr;
  return const_cast<char*>(m_options.at(index).c_str());
}
