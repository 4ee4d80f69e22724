// Where each path marker (path_parameters.h) of a command stands for the shell that runs it,
// found by reading the command as the POSIX shell grammar does: quotes and backslashes,
// command substitutions ($( ) and backquotes, at any depth, with their own quoting), ${...}
// words, arithmetic, comments, case patterns and here-documents.
//
// What the reading decides is only which form of a parameter reference to write: the value
// of a parameter is never parsed, so a place misread could at most split a path into fields,
// never run any of it. Places where a parameter's value would be read as syntax or where no
// parameter can stand are named as such; there a path goes in as it is only when it holds
// nothing that the place would act on.
#ifndef LAUNCHER_LAUNCH_SHELL_PLACES_H
#define LAUNCHER_LAUNCH_SHELL_PLACES_H

#include <vector>

#include "core/sstring.h"

enum PathPlace {
  PLACE_WORD,           // a word outside quotes: "${P}" (also in ${...} outside double quotes)
  PLACE_DOUBLE_QUOTED,  // in double quotes, a ${...} inside them, or an unquoted here-document
  PLACE_SINGLE_QUOTED,  // in single quotes: the quotes are closed around "${P}"
  PLACE_COMMENT,        // never read
  PLACE_AS_IT_IS,       // no parameter expands here (a quoted here-document), the path can
                        // stand as it is
  PLACE_IMPOSSIBLE      // neither a parameter nor the path as it is can stand here
};

struct MarkerPlace {
  PathPlace place;
  // A backslash that quotes the next character stands right before the marker.
  bool afterBackslash;
};

// The places of the markers in the order in which they appear in the command.
std::vector<MarkerPlace> findPathPlaces(const SString& command);

#endif
