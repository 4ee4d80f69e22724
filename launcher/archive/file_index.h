// Reading the archive's trailer and file index from an open executable.
//
// These are the steps that the loaded archive (LauncherInputFiles) runs on the running
// executable, kept apart from it so that launcher-pack lists and checks archives with the
// same code. Failures are LauncherExceptions with the texts the launcher reports.
#ifndef LAUNCHER_ARCHIVE_FILE_INDEX_H
#define LAUNCHER_ARCHIVE_FILE_INDEX_H

#include <cstdio>
#include <memory>
#include <string>

#include "archive/file_index_entry.h"
#include "core/pointer_deques.h"
#include "core/sstring.h"

// Seeks to the trailer and reads the index offset and the identification value.
void loadTrailer(FILE* stream, long& indexOffset, long& identification);

// True for an identification value that marks a launcher archive, with checksums or without
// (archive_format.h).
bool isArchiveIdentification(long identification);

// The one walk over the index, entry by entry, for the launcher and for launcher-pack. Knows
// where each entry lies in the file, so that no caller counts the layout's bytes itself.
class FileIndexReader {
 public:
  // Seeks to the index and reads the file count ("Invalid file index offset.", "Unable to
  // read the file count.").
  FileIndexReader(FILE* stream, long indexOffset);
  long fileCount() const { return m_fileCount; }
  // The file type byte of the next entry, left unread; EOF at the end of the file.
  int peekFileType();
  // Reads the next entry; raises the entry reader's failures.
  std::unique_ptr<FileIndexEntry> readEntry();
  // Where the entry read last (or being read) begins and ends in the file.
  long long entryStart() const { return m_entryStart; }
  long long entryEnd() const { return m_entryEnd; }
  // The number of name bytes the last entry holds; its name ends early at a zero byte.
  long rawNameLength() const;

 private:
  FILE* m_stream;
  long m_fileCount = 0;
  long long m_entryStart = 0;
  long long m_entryEnd = 0;
};

// Seeks to the index and appends its entries, in index order. An entry that fails to load is
// deleted; the entries before it stay in the sequence.
void loadFileIndexEntries(FILE* stream, long indexOffset, FileIndexEntryPtrDeque& entries);

// Reads the index as loadFileIndexEntries does and checks it against the layout of an archive
// whose embedded files and index end at dataEnd (where the trailer begins): room for the
// index, a file count that is not negative, and for each entry a known file type, a plain
// file name without a zero byte or line feed, an offset and length that are not negative and
// bytes and an entry that end before the trailer. False with the first fault, in the words of
// "launcher-pack check"; the entries read before it stay in the sequence.
bool loadCheckedFileIndex(FILE* stream, long indexOffset, long long dataEnd,
                          FileIndexEntryPtrDeque& entries, std::string& fault);

// The lines by which the launcher logs an entry (no line end at the end).
SString describeFileIndexEntry(const FileIndexEntry& entry);

#endif  // LAUNCHER_ARCHIVE_FILE_INDEX_H
