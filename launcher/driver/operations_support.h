// Small helpers shared by the launcher operations' source files.
#ifndef LAUNCHER_DRIVER_OPERATIONS_SUPPORT_H
#define LAUNCHER_DRIVER_OPERATIONS_SUPPORT_H

#include "core/sstring.h"
#include "platform/platform_impl.h"

class FileIndexEntry;

namespace operations {

SString messageText(MessageIdentifier id);
// The first entry of the archive index, in index order, of that file type; null when none.
const FileIndexEntry* firstEntryOfType(int fileType);
// The directory, the path separator unless it is empty or already ends with one, then the
// name.
SString pathInDirectory(const SString& directory, const char* name);
// The path made absolute against the current directory. Running a child in a directory
// moves the launcher there too, so a relative path would no longer name the same place.
SString absolutePath(const SString& path);
// One line on standard output: the results of the tool actions, whatever the console shows.
void printResult(const SString& text);
void printResult(long value);

}  // namespace operations

#endif
