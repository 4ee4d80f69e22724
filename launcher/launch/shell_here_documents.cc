// The part of the reader behind findPathPlaces (shell_reader.h) that reads here-documents:
// the operator and its delimiter word, and at the next line the bodies, expanded as if in
// double quotes unless the delimiter is quoted, where a path can only stand as it is.
#include "launch/shell_reader.h"

#include "launch/path_parameters.h"

namespace shell_reading {

namespace {

// Bytes that no shell acts on in the body of a quoted here-document, wherever it stands:
// some read a body inside $( ) or backquotes for quotes, backslashes and the end of the
// substitution first, and a multibyte locale may fail on bytes it cannot decode.
bool plainInHereDocument(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == ' ' || c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' ||
         c == ':' || c == '@' || c == '%' || c == '=' || c == '~';
}

}  // namespace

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

}  // namespace shell_reading
