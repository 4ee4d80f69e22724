#include "launch/shell_places.h"

#include "launch/path_parameters.h"

namespace {

// Deeper nesting than this (parentheses, substitutions) is not read: every marker of such a
// command counts as impossible to place, so that no text can exhaust the stack.
const unsigned kMaxDepth = 200;
struct TooDeep {};

bool isNameCharacter(int c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool endsWord(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' ||
         c == '>' || c == '(' || c == ')';
}

// Characters that a backslash quotes inside double quotes (and, but for the quote, in a
// here-document); before any other it is an ordinary character.
bool escapedInDoubleQuotes(int c) {
  return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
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

struct HereDocument {
  SString delimiter;
  bool quoted;
  bool stripTabs;
};

// Reads a text and appends the place of each marker it meets. Every loop that passes over
// characters hands a zero byte to marker(), so that no marker goes uncounted.
class Reader {
 public:
  Reader(const SString& text, std::vector<MarkerPlace>& places, unsigned depth)
      : m_text(text), m_end(text.length()), m_places(places), m_depth(depth) {
    if (m_depth > kMaxDepth) throw TooDeep();
  }

  // A list of commands, up to the end or (in a subshell or $( )) its closing parenthesis.
  void commands(bool toParenthesis);

 private:
  int peek(unsigned offset) const {
    return m_p + offset < m_end ? static_cast<unsigned char>(m_text[m_p + offset]) : -1;
  }
  void marker(PathPlace place, bool afterBackslash);
  // At a backslash: the marker it quotes, or it and the character it quotes.
  void escape(PathPlace place);
  SString word();
  void singleQuoted();
  void doubleQuoted();
  void nameNeighbour();
  void dollar(bool inDoubleQuotes);
  void parameter(bool inDoubleQuotes);
  void arithmetic();
  void backquoted(bool inDoubleQuotes);
  void comment();
  void hereDocumentOperator(bool stripTabs);
  void readHereDocuments();
  SString delimiterLine(unsigned from, unsigned lineEnd, const HereDocument& document) const;
  void unquotedBody(const HereDocument& document);
  unsigned endOfLine(unsigned from, bool logical) const;
  void quotedBody(const HereDocument& document, unsigned begin, unsigned end);

  const SString& m_text;
  unsigned m_p = 0;
  const unsigned m_end;
  std::vector<MarkerPlace>& m_places;
  unsigned m_depth;
  std::vector<HereDocument> m_pending;  // here-documents whose bodies begin at the next line
};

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

// The delimiter's word is taken as it is, without expansion: no parameter can stand in it,
// and a path there would decide where the document ends.
void Reader::hereDocumentOperator(bool stripTabs) {
  while (peek(0) == ' ' || peek(0) == '\t') ++m_p;
  HereDocument document{SString(), false, stripTabs};
  while (m_p < m_end && !endsWord(peek(0))) {
    const int c = peek(0);
    if (c == 0) {
      marker(PLACE_IMPOSSIBLE, false);
    } else if (c == '\\') {
      document.quoted = true;
      ++m_p;
      if (peek(0) == 0) {
        marker(PLACE_IMPOSSIBLE, true);
      } else if (m_p < m_end) {
        document.delimiter += m_text[m_p++];
      }
    } else if (c == '\'' || c == '"') {
      document.quoted = true;
      ++m_p;
      while (m_p < m_end && peek(0) != c) {
        if (peek(0) == 0) {
          marker(PLACE_IMPOSSIBLE, false);
          continue;
        }
        if (c == '"' && peek(0) == '\\' && escapedInDoubleQuotes(peek(1))) ++m_p;
        document.delimiter += m_text[m_p++];
      }
      if (m_p < m_end) ++m_p;
    } else {
      document.delimiter += m_text[m_p++];
    }
  }
  m_pending.push_back(document);
}

// Where the line that begins at from ends; a logical line goes on behind a backslash that
// quotes its line feed.
unsigned Reader::endOfLine(unsigned from, bool logical) const {
  unsigned backslashes = 0;
  for (unsigned i = from; i < m_end; ++i) {
    if (m_text[i] == '\n' && !(logical && backslashes % 2 == 1)) return i;
    backslashes = m_text[i] == '\\' ? backslashes + 1 : 0;
  }
  return m_end;
}

// A logical line of text[from, end), without its line continuations when the body expands
// (and without leading tabs for "<<-"): what a shell compares with the delimiter.
SString Reader::delimiterLine(unsigned from, unsigned lineEnd, const HereDocument& document) const {
  SString line = m_text.substr(from, lineEnd - from);
  if (!document.quoted) {
    for (unsigned k = line.find("\\\n"); k != SString::npos; k = line.find("\\\n", k))
      line.erase(k, 2);
  }
  if (document.stripTabs) line.erase(0, line.find_first_not_of("\t"));
  return line;
}

void Reader::readHereDocuments() {
  std::vector<HereDocument> documents;
  documents.swap(m_pending);
  for (const HereDocument& document : documents) {
    if (!document.quoted) {
      unquotedBody(document);
      continue;
    }
    const unsigned begin = m_p;
    unsigned end = m_end;
    while (m_p < m_end) {
      const unsigned lineEnd = endOfLine(m_p, false);
      const unsigned next = lineEnd < m_end ? lineEnd + 1 : m_end;
      if (delimiterLine(m_p, lineEnd, document).compare(document.delimiter) == 0) {
        end = m_p;
        m_p = next;
        break;
      }
      m_p = next;
    }
    quotedBody(document, begin, end);
  }
}

// The body expands as if in double quotes (but for the quote itself). A substitution in it
// is read as a command as it comes, so that (as in dash) it may go on past a line that is
// the delimiter; the body ends at the first such line outside any substitution.
void Reader::unquotedBody(const HereDocument& document) {
  bool lineStart = true;
  while (m_p < m_end) {
    if (lineStart) {
      const unsigned lineEnd = endOfLine(m_p, true);
      if (delimiterLine(m_p, lineEnd, document).compare(document.delimiter) == 0) {
        m_p = lineEnd < m_end ? lineEnd + 1 : m_end;
        return;
      }
      lineStart = false;
    }
    const int c = peek(0);
    if (c == '\n') {
      ++m_p;
      lineStart = true;
    } else if (c == 0) {
      marker(PLACE_DOUBLE_QUOTED, false);
    } else if (c == '\\') {
      ++m_p;
      if (peek(0) == 0)
        marker(PLACE_DOUBLE_QUOTED, true);
      else if (peek(0) != '"' && escapedInDoubleQuotes(peek(0)))
        ++m_p;
    } else if (c == '$') {
      dollar(true);
    } else if (c == '`') {
      ++m_p;
      backquoted(false);
    } else {
      ++m_p;
    }
  }
}

// Bytes that no shell acts on in the body of a quoted here-document, wherever it stands:
// some read a body inside $( ) or backquotes for quotes, backslashes and the end of the
// substitution first, and a multibyte locale may fail on bytes it cannot decode.
bool plainInHereDocument(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == ' ' || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' ||
         c == ':' || c == '@' || c == '%' || c == '=' || c == '~';
}

// Nothing in a quoted here-document is expanded: a path stands there as it is, when it holds
// only plain bytes and the line it is on does not become the delimiter.
void Reader::quotedBody(const HereDocument& document, unsigned begin, unsigned end) {
  for (unsigned lineStart = begin; lineStart < end;) {
    unsigned lineEnd = lineStart;
    while (lineEnd < end && m_text[lineEnd] != '\n') ++lineEnd;
    SString line = withPathsAsTheyAre(m_text.substr(lineStart, lineEnd - lineStart));
    if (document.stripTabs) line.erase(0, line.find_first_not_of("\t"));
    const bool lineStays = line.compare(document.delimiter) != 0;
    for (unsigned i = lineStart; i < lineEnd;) {
      PathMarker found;
      if (!readPathMarker(m_text, i, found)) {
        ++i;
        continue;
      }
      bool fits = lineStays;
      for (unsigned k = 0; k < found.path.length() && fits; ++k)
        fits = plainInHereDocument(found.path[k]);
      m_places.push_back({fits ? PLACE_AS_IT_IS : PLACE_IMPOSSIBLE, false});
      i += found.length;
    }
    lineStart = lineEnd + 1;
  }
}

}  // namespace

std::vector<MarkerPlace> findPathPlaces(const SString& command) {
  std::vector<MarkerPlace> places;
  try {
    Reader reader(command, places, 0);
    reader.commands(false);
  } catch (const TooDeep&) {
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
