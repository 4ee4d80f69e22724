// One entry of the launcher archive's file index, and the readers of the index's fields.
//
// Entries are made on the heap by the index reader (file_index.h) and owned by the archive's
// FileIndexEntryPtrDeque; an entry owns the tag file parsed from its bytes. The fields are
// public: the launcher operations, the JVM search and the launch script read them directly.
#ifndef LAUNCHER_ARCHIVE_FILE_INDEX_ENTRY_H
#define LAUNCHER_ARCHIVE_FILE_INDEX_ENTRY_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "archive/archive_format.h"
#include "core/launcher_exception.h"
#include "core/sstring.h"

class TagFile;

class FileIndexEntry {
 public:
  FileIndexEntry();
  ~FileIndexEntry();
  FileIndexEntry(const FileIndexEntry&) = delete;
  FileIndexEntry& operator=(const FileIndexEntry&) = delete;

  // Reads one entry at the stream's current position.
  void load(FILE* stream);
  // For the tag file types parses the entry's bytes from the open executable into m_tagFile;
  // does nothing for other types. With a checksum the bytes are checked first.
  void loadTagFile(FILE* stream);
  // Writes the entry's bytes to the directory (empty: the working directory) under its file
  // name and returns the written file's path. The file is not listed for clean-up. With a
  // checksum the bytes are checked as they are copied; on a mismatch the written file is
  // removed and DamagedArchiveException raised. With newFileOnly, a file of that name that
  // exists already is left as it is and the extraction fails (a directory of the user's);
  // otherwise it is replaced (a directory of the launcher's own).
  SString extract(const SString& directory, bool newFileOnly = false) const;

  int m_fileType;      // FileType, 0 to 8; -1 until loaded
  TagFile* m_tagFile;  // owned; null unless loadTagFile parsed one
  long m_fileId;       // -1 until loaded
  long m_length;
  long m_offset;
  SString m_fileName;  // no directory part; empty until loaded
  // From the archive's checksum list, when it has one that names this entry.
  bool m_hasChecksum;
  std::uint32_t m_checksum;
};

// A damaged installer: an embedded file (or the file index, or the launcher's own bytes)
// whose bytes do not match their checksum. The driver shows its message as it stands, without
// the context it puts before other failures: the user can only download the installer again.
class DamagedArchiveException : public LauncherException {
 public:
  // "The installer is damaged: NAME does not match its checksum. Download it again."
  explicit DamagedArchiveException(const SString& name);
  // The same for several names ("A and B do not match their checksums"); at least one.
  explicit DamagedArchiveException(const std::vector<SString>& names);
  // Damage found otherwise than by a checksum, in an archive without checksums:
  // "The installer is damaged: WHAT. Download it again."
  static DamagedArchiveException describing(const SString& what);
  ~DamagedArchiveException() override;

 private:
  struct Text {};
  DamagedArchiveException(Text, const SString& message) : LauncherException(message) {}
};

// Reads up to n bytes, one at a time, stopping at end of file or a read error; returns the
// number stored.
unsigned getBytes(FILE* stream, char* buffer, unsigned n);
// A signed 32-bit field in the archive's byte order (ArchiveFormat::decodeInt32); throws
// LauncherException(errorText) when it is cut off.
long loadLongValue(FILE* stream, const char* errorText);
// A 16-bit field (ArchiveFormat::decodeInt16); throws LauncherException(errorText) when it is
// cut off.
short loadShortValue(FILE* stream, const char* errorText);

#endif  // LAUNCHER_ARCHIVE_FILE_INDEX_ENTRY_H
