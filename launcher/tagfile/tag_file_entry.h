// TagFileEntry: one tag of a TagFile, its name and its ordered values.
#ifndef LAUNCHER_TAGFILE_TAG_FILE_ENTRY_H
#define LAUNCHER_TAGFILE_TAG_FILE_ENTRY_H

#include "core/sstring.h"
#include "core/string_deque.h"

class TagFileEntry {
 public:
  // Takes ownership of the value list, which must not be null.
  TagFileEntry(SString name, StringDeque* values) : name(name), values(values) {}
  ~TagFileEntry() { delete values; }
  TagFileEntry(const TagFileEntry&) = delete;
  TagFileEntry& operator=(const TagFileEntry&) = delete;

  SString name;          // as read, trimmed; compared exactly
  StringDeque* values;   // owned
};

#endif  // LAUNCHER_TAGFILE_TAG_FILE_ENTRY_H
