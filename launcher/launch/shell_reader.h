// The reader behind findPathPlaces (shell_places.h), private to launcher/launch. It is kept
// in two files by what it reads: shell_places.cc the commands, words, quotes and
// expansions; shell_here_documents.cc the here-documents, from their operator to the end of
// their bodies.
#ifndef LAUNCHER_LAUNCH_SHELL_READER_H
#define LAUNCHER_LAUNCH_SHELL_READER_H

#include <vector>

#include "core/sstring.h"
#include "launch/shell_places.h"

namespace shell_reading {

// Deeper nesting than this (parentheses, substitutions) is not read: every marker of such a
// command counts as impossible to place, so that no text can exhaust the stack.
const unsigned kMaxDepth = 200;
struct TooDeep {};

inline bool endsWord(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == ';' || c == '&' || c == '|' || c == '<' ||
         c == '>' || c == '(' || c == ')';
}

// Characters that a backslash quotes inside double quotes (and, but for the quote, in a
// here-document); before any other it is an ordinary character.
inline bool escapedInDoubleQuotes(int c) {
  return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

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

}  // namespace shell_reading

#endif  // LAUNCHER_LAUNCH_SHELL_READER_H
