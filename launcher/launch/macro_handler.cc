#include "launch/macro_handler.h"

#include <vector>

#include "core/text_helpers.h"
#include "driver/launcher.h"

SString MacroHandler::resolve(const SString& text, char delimiter, unsigned from) const {
  SString copy(text);
  // Ends of the values inserted so far that still lie ahead of the scan; a macro found
  // before such an end came (at least partly) out of that value.
  std::vector<unsigned> insertedEnds;
  unsigned nestedExpansions = 0;

  if (from > copy.length()) from = copy.length();
  unsigned p = copy.find(delimiter, from);
  while (p != SString::npos && p + 2 < copy.length()) {
    unsigned end = copy.find(delimiter, p + 2);
    if (end == SString::npos) break;

    std::vector<unsigned> live;
    for (unsigned e : insertedEnds)
      if (e > p) live.push_back(e);
    insertedEnds.swap(live);
    if (!insertedEnds.empty()) {
      if (insertedEnds.size() >= g_maxNesting || nestedExpansions >= g_maxNestedExpansions) {
        Launcher::logMessage(SString("Macro expansion stopped near character ") +
                                 convertToString(p) +
                                 ": a value refers to itself. The rest is left unexpanded.",
                             LOG_WARNING);
        break;
      }
      ++nestedExpansions;
    }

    const unsigned before = copy.length();
    processMacro(copy, delimiter, p, end);
    // The replaced text ended where the inserted value ends now, less the growth.
    const unsigned replacedEnd = end + before - copy.length();
    for (unsigned& e : insertedEnds) e = (e > replacedEnd) ? e + copy.length() - before : end;
    insertedEnds.push_back(end);

    p = copy.find(delimiter, p);
  }

  SString doubled(2, delimiter);
  unsigned q = copy.find(doubled, from);
  while (q != SString::npos) {
    copy.erase(q, 1);
    q = copy.find(doubled, q + 1);
  }
  return copy;
}
