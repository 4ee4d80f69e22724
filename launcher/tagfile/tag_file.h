// TagFile: a parsed tag file, the one text format of instruction scripts, JVM description
// files, launch scripts and the input file.
//
// The format, line by line (carriage returns dropped, a zero byte and what follows it on its
// line ignored, lines trimmed of space, tab, line feed and carriage return, blank lines
// ignored, no comments):
//   NAME: value          one value; a value starting with a double quote is a quoted string
//                        ("" stands for one quote) and anything behind it is ignored
//   NAME:                a value block: one value per following line (quoted or as
//     value                trimmed), blank lines and empty values skipped, up to a line "/:"
//   /:
// Tag names are unique; a repeated tag replaces the earlier one and moves to the end. Each
// repeat is logged as a warning and kept in getRepeatedTags(), since it loses values.
// write() produces text that load() reads back.
//
// Queries on missing tags never fail: they yield null, an empty string, 0 or the default.
// Syntax errors are logged and thrown as LauncherException. Not thread-safe.
#ifndef LAUNCHER_TAGFILE_TAG_FILE_H
#define LAUNCHER_TAGFILE_TAG_FILE_H

#include <cstdio>
#include <vector>

#include "core/pointer_deques.h"
#include "core/sstring.h"
#include "core/string_deque.h"

// A tag that one load met a second time: the later one replaced the earlier.
struct RepeatedTag {
  SString name;
  long firstLine;  // lines counted from 1 within the loaded region
  long line;
};

class TagFile {
 public:
  TagFile();
  // Loads the whole file at path. Throws LauncherException "Unable to load input file: "
  // + path when it cannot be opened, and the errors of load().
  explicit TagFile(const SString& path);
  virtual ~TagFile();

  // Parses tag lines from offset on; a length >= 0 ends the region at offset + length (a
  // line that begins before the end is read whole), a negative length reads to the end of
  // the file. The name is used in error messages. Does not close the stream. A stream that
  // cannot be positioned or read fails with "Unable to read tag file.".
  void load(FILE* stream, const SString& name, long offset, long length);
  bool isLoaded() const { return m_loaded; }
  // The name given to the last load (used in messages about the file).
  const SString& getFileName() const { return m_fileName; }

  // The tag's value list (owned by the tag file), or null when the tag does not exist.
  StringDeque* getValue(const char* name) const;
  SString getTagValue(const char* name, unsigned index = 0) const;
  unsigned getTagValueCount(const char* name) const;
  // Afterwards the tag has exactly this one value; a missing tag is created at the end.
  void setTagValue(const char* name, const SString& value);
  // Appends a value; for a missing tag acts as setTagValue.
  void appendTagValue(const char* name, const SString& value);
  // Value 0 read as a short integer ("%hd"): non-zero is true; empty or unreadable values
  // and missing tags give the default.
  bool getBoolTagValue(const char* name, bool defaultValue) const;
  void setBoolTagValue(const char* name, bool value);
  void removeValue(const char* name);
  // Sets "JVM_HOME", "JVM_FILE" and "JVM_TEMP", in this order.
  void setDynamicJVMTags(const SString& home, const SString& file, bool temporary);
  // Writes every tag that has a value, in the form that load() reads back as the same tags
  // and values. Throws LauncherException when a value has no such form (a line feed, a
  // carriage return or a zero byte in it; in a list of several, an empty value or "/:"),
  // before the file is touched, and when the file cannot be opened or written
  // (writeFailureMessage).
  void write(const SString& path) const;

  // Reads one cleaned line into line (which should be empty) and counts it; a read error
  // throws.
  void readLine(FILE* stream, SString& line);
  // Logs "Syntax error in <file> at line <line> ==> <message>" and throws it.
  [[noreturn]] void logSyntaxError(const SString& message, const SString& fileName,
                                   long line) const;

  const TagFileEntryPtrDeque& getEntries() const { return m_entries; }
  // The tags that the last load met more than once, in the order of their repeats.
  const std::vector<RepeatedTag>& getRepeatedTags() const { return m_repeatedTags; }

 private:
  long findEntry(const char* name) const;
  // Records that the current line begins the tag, and notes and logs a repeat.
  void noteDefinition(std::vector<RepeatedTag>& defined, const SString& tag);

  TagFileEntryPtrDeque m_entries;  // in creation order; owns the entries
  bool m_loaded;
  long m_lineCounter;  // lines read by the current load, counted from 1
  SString m_fileName;
  std::vector<RepeatedTag> m_repeatedTags;
};

#endif  // LAUNCHER_TAGFILE_TAG_FILE_H
