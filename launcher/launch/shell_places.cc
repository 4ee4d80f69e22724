// findPathPlaces and the part of its reader (shell_reader.h) that reads commands: the
// command list with its case clauses, words, quotes, parameter expansions, arithmetic,
// command substitutions and comments. The here-documents are read in
// shell_here_documents.cc.
#include "launch/shell_places.h"

#include "launch/path_parameters.h"
#include "launch/shell_reader.h"

namespace shell_reading {

namespace {

bool isNameCharacter(int c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Reserved words after which a command begins, and assignments before one.
bool keepsCommandStart(const SString& word) {
  static const char* const kWords[] = {"if", "then", "else", "elif", "do", "while",
                                       "until", "!", "{", "}", "fi", "done", "time"};
  for (const char* reserved : kWords)
    if (word.compare(reserved) == 0) return true;
  unsigned i = 0;
  while (i < word.length() && (word[i] == '_' || (word[i] >= 'a' && word[i] <= 'z') ||
                               (word[i] >= 'A' && word[i] <= 'Z') ||
                               (i > 0 && word[i] >= '0' && word[i] <= '9')))
    ++i;
  return i > 0 && i < word.length() && word[i] == '=';
}

enum CaseState { CASE_SUBJECT, CASE_IN, CASE_PATTERN_START, CASE_PATTERN, CASE_BODY };

}  // namespace

void Reader::marker(PathPlace place, bool afterBackslash) {
  PathMarker found;
  if (readPathMarker(m_text, m_p, found)) {
    m_places.push_back({place, afterBackslash});
    m_p += found.length;
  } else {
    ++m_p;  // a zero byte that is no marker: the command is refused when it is put together
  }
}

void Reader::escape(PathPlace place) {
  ++m_p;
  if (peek(0) == 0) {
    marker(place, true);
  } else if (m_p < m_end) {
    ++m_p;  // a line feed here is a line continuation
  }
}

void Reader::commands(bool toParenthesis) {
  if (m_depth + 1 > kMaxDepth) throw TooDeep();
  ++m_depth;
  bool commandStart = true;
  std::vector<CaseState> cases;
  while (m_p < m_end) {
    const int c = peek(0);
    const int state = cases.empty() ? -1 : cases.back();
    if (c == ' ' || c == '\t') {
      ++m_p;
    } else if (c == '\\' && peek(1) == '\n') {
      m_p += 2;
    } else if (c == '\n') {
      ++m_p;
      readHereDocuments();
      commandStart = true;
    } else if (c == '#') {
      comment();
    } else if (c == ')') {
      ++m_p;
      if (state == CASE_PATTERN) {
        cases.back() = CASE_BODY;
        commandStart = true;
      } else if (toParenthesis) {
        break;
      }
    } else if (c == '(') {
      ++m_p;
      if (state == CASE_PATTERN_START) {
        cases.back() = CASE_PATTERN;
      } else if (commandStart && peek(0) == '(') {
        ++m_p;
        arithmetic();
        commandStart = false;
      } else {
        commands(true);
        commandStart = true;
      }
    } else if (c == ';') {
      ++m_p;
      if (peek(0) == ';' || peek(0) == '&') {
        ++m_p;
        if (peek(0) == '&') ++m_p;
        if (state == CASE_BODY) cases.back() = CASE_PATTERN_START;
      }
      commandStart = true;
    } else if (c == '|' || c == '&') {
      ++m_p;
      if (peek(0) == c) ++m_p;
      if (!(c == '|' && state == CASE_PATTERN)) commandStart = true;
    } else if (c == '<' && peek(1) == '<' && peek(2) != '<') {
      m_p += 2;
      const bool stripTabs = peek(0) == '-';
      if (stripTabs) ++m_p;
      hereDocumentOperator(stripTabs);
    } else if (c == '<' || c == '>') {
      ++m_p;
      while (peek(0) == '<' || peek(0) == '>' || peek(0) == '&' || peek(0) == '|') ++m_p;
    } else {
      const SString text = word();
      if (state == CASE_SUBJECT) {
        cases.back() = CASE_IN;
      } else if (state == CASE_IN) {
        if (text.compare("in") == 0) cases.back() = CASE_PATTERN_START;
      } else if (state == CASE_PATTERN_START) {
        if (text.compare("esac") == 0) {
          cases.pop_back();
          commandStart = false;
        } else {
          cases.back() = CASE_PATTERN;
        }
      } else if (state != CASE_PATTERN && commandStart) {
        if (text.compare("case") == 0) {
          cases.push_back(CASE_SUBJECT);
          commandStart = false;
        } else if (state == CASE_BODY && text.compare("esac") == 0) {
          cases.pop_back();
          commandStart = false;
        } else {
          commandStart = keepsCommandStart(text);
        }
      }
    }
  }
  --m_depth;
}

SString Reader::word() {
  const unsigned start = m_p;
  while (m_p < m_end && !endsWord(peek(0))) {
    const int c = peek(0);
    if (c == 0) {
      marker(PLACE_WORD, false);
    } else if (c == '\\') {
      escape(PLACE_WORD);
    } else if (c == '\'') {
      singleQuoted();
    } else if (c == '"') {
      ++m_p;
      doubleQuoted();
    } else if (c == '`') {
      ++m_p;
      backquoted(false);
    } else if (c == '$') {
      dollar(false);
    } else {
      ++m_p;
    }
  }
  if (m_p == start) ++m_p;  // never stand still
  return m_text.substr(start, m_p - start);
}

void Reader::singleQuoted() {
  ++m_p;
  while (m_p < m_end && peek(0) != '\'') {
    if (peek(0) == 0)
      marker(PLACE_SINGLE_QUOTED, false);
    else
      ++m_p;
  }
  if (m_p < m_end) ++m_p;
}

void Reader::doubleQuoted() {
  while (m_p < m_end) {
    const int c = peek(0);
    if (c == '"') {
      ++m_p;
      return;
    }
    if (c == 0) {
      marker(PLACE_DOUBLE_QUOTED, false);
    } else if (c == '\\') {
      ++m_p;
      if (peek(0) == 0)
        marker(PLACE_DOUBLE_QUOTED, true);
      else if (escapedInDoubleQuotes(peek(0)))
        ++m_p;
    } else if (c == '$') {
      dollar(true);
    } else if (c == '`') {
      ++m_p;
      backquoted(true);
    } else {
      ++m_p;
    }
  }
}

// A marker right behind "$", or behind the name that follows it, stands in the name of a
// parameter, where no parameter can stand: with a plain word there, "$uP" would be the
// parameter "uP".
void Reader::nameNeighbour() {
  while (isNameCharacter(peek(0))) ++m_p;
  if (peek(0) == 0) marker(PLACE_IMPOSSIBLE, false);
}

void Reader::dollar(bool inDoubleQuotes) {
  ++m_p;
  if (peek(0) == 0 || (isNameCharacter(peek(0)) && !(peek(0) >= '0' && peek(0) <= '9'))) {
    nameNeighbour();
  } else if (peek(0) == '(') {
    ++m_p;
    if (peek(0) == '(') {
      ++m_p;
      arithmetic();
    } else {
      commands(true);
    }
  } else if (peek(0) == '{') {
    ++m_p;
    parameter(inDoubleQuotes);
  }
}

void Reader::parameter(bool inDoubleQuotes) {
  if (++m_depth > kMaxDepth) throw TooDeep();
  const PathPlace place = inDoubleQuotes ? PLACE_DOUBLE_QUOTED : PLACE_WORD;
  if (peek(0) == '#' || peek(0) == '!') ++m_p;  // the length of, or the parameter named by
  nameNeighbour();
  // Double quotes inside a ${...} that stands in double quotes nest: their text is quoted
  // either way, and a closing brace inside them is theirs.
  bool nestedQuotes = false;
  while (m_p < m_end) {
    const int c = peek(0);
    if (c == '}' && !nestedQuotes) {
      ++m_p;
      break;
    }
    if (c == 0) {
      marker(place, false);
    } else if (c == '\\') {
      escape(place);
    } else if (c == '"') {
      ++m_p;
      if (inDoubleQuotes)
        nestedQuotes = !nestedQuotes;
      else
        doubleQuoted();
    } else if (c == '\'' && !inDoubleQuotes) {
      singleQuoted();
    } else if (c == '$') {
      dollar(inDoubleQuotes);
    } else if (c == '`') {
      ++m_p;
      backquoted(inDoubleQuotes);
    } else {
      ++m_p;
    }
  }
  --m_depth;
}

// The shells that evaluate the text of a variable inside arithmetic as arithmetic in turn run
// the command substitutions in it: no path may stand there, in any form.
void Reader::arithmetic() {
  if (++m_depth > kMaxDepth) throw TooDeep();
  unsigned parentheses = 0;
  while (m_p < m_end) {
    const int c = peek(0);
    if (c == 0) {
      marker(PLACE_IMPOSSIBLE, false);
    } else if (c == '(') {
      ++parentheses;
      ++m_p;
    } else if (c == ')') {
      ++m_p;
      if (parentheses > 0) {
        --parentheses;
      } else if (peek(0) == ')') {
        ++m_p;
        break;
      }
    } else if (c == '\\') {
      escape(PLACE_IMPOSSIBLE);
    } else if (c == '$') {
      dollar(true);
    } else if (c == '`') {
      ++m_p;
      backquoted(true);
    } else {
      ++m_p;
    }
  }
  --m_depth;
}

// The command between backquotes is what is left once the backslashes that quote "\", "`"
// and "$" (and, inside double quotes, '"') are taken away; it is then read as a command of its
// own. A marker passes the taking away unchanged, and so do all the forms of references.
void Reader::backquoted(bool inDoubleQuotes) {
  SString inner;
  inner.reserve(m_end - m_p);
  while (m_p < m_end && peek(0) != '`') {
    const int c = peek(0);
    const int next = peek(1);
    if (c == '\\' && (next == '\\' || next == '`' || next == '$' || (inDoubleQuotes && next == '"'))) {
      inner += static_cast<char>(next);
      m_p += 2;
    } else {
      inner += m_text[m_p++];
    }
  }
  if (m_p < m_end) ++m_p;
  Reader nested(inner, m_places, m_depth + 1);
  nested.commands(false);
}

void Reader::comment() {
  while (m_p < m_end && peek(0) != '\n') {
    if (peek(0) == 0)
      marker(PLACE_COMMENT, false);
    else
      ++m_p;
  }
}

}  // namespace shell_reading

std::vector<MarkerPlace> findPathPlaces(const SString& command) {
  std::vector<MarkerPlace> places;
  try {
    shell_reading::Reader reader(command, places, 0);
    reader.commands(false);
  } catch (const shell_reading::TooDeep&) {
    places.clear();
    for (unsigned i = 0; i < command.length(); ++i) {
      PathMarker found;
      if (command[i] == '\0' && readPathMarker(command, i, found)) {
        places.push_back({PLACE_IMPOSSIBLE, false});
        i += found.length - 1;
      }
    }
  }
  return places;
}
