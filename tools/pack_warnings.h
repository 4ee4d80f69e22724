// Authoring mistakes in an archive whose structure is sound: things the launcher accepts
// but that fail or do nothing at run time, such as a JVM description that no JVM can match
// or a GOTO to a label that does not exist.
//
// Every check reads the embedded files with the launcher's own code (the tag file reader,
// JVM description tags, the launch script's function reader, the instruction interpreter's
// command table), so it judges them as the launcher will. The jars, which the launcher hands
// to Java unread, are read with libzip (embedded_jar.h).
#ifndef TOOLS_PACK_WARNINGS_H
#define TOOLS_PACK_WARNINGS_H

#include <string>
#include <vector>

#include "core/pointer_deques.h"

struct AuthoringFindings {
  // What makes the installer wrong whatever the machine: an instruction line with a command
  // that does not exist.
  std::vector<std::string> errors;
  // What fails or does nothing at run time on the way the script is likely to take.
  std::vector<std::string> warnings;
};

// One line per mistake, naming the entry and, for instruction scripts, the line. The tag
// files of the entries must have been loaded; the jars are read from the archive file.
AuthoringFindings findAuthoringMistakes(const std::string& archivePath,
                                        const FileIndexEntryPtrDeque& entries);

#endif  // TOOLS_PACK_WARNINGS_H
