// Authoring mistakes in an archive whose structure is sound: things the launcher accepts
// but that fail or do nothing at run time, such as a JVM description that no JVM can match
// or a GOTO to a label that does not exist.
//
// Every check reads the embedded files with the launcher's own code (the tag file reader,
// JVM description tags, the launch script's function reader, the instruction interpreter's
// command table), so it judges them as the launcher will.
#ifndef TOOLS_PACK_WARNINGS_H
#define TOOLS_PACK_WARNINGS_H

#include <string>
#include <vector>

#include "core/pointer_deques.h"

// One line per mistake, naming the entry and, for instruction scripts, the line. The tag
// files of the entries must have been loaded.
std::vector<std::string> findAuthoringMistakes(const FileIndexEntryPtrDeque& entries);

#endif  // TOOLS_PACK_WARNINGS_H
