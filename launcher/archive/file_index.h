// Reading the archive's trailer and file index from an open executable.
//
// These are the steps that the loaded archive (LauncherInputFiles) runs on the running
// executable, kept apart from it so that launcher-pack lists and checks archives with the
// same code. Failures are LauncherExceptions with the texts the launcher reports.
#ifndef LAUNCHER_ARCHIVE_FILE_INDEX_H
#define LAUNCHER_ARCHIVE_FILE_INDEX_H

#include <cstdio>

#include "archive/file_index_entry.h"
#include "core/pointer_deques.h"
#include "core/sstring.h"

// Seeks to the trailer and reads the index offset and the identification value.
void loadTrailer(FILE* stream, long& indexOffset, long& identification);

// True for the identification value that marks a launcher archive; any other value means the
// executable carries no archive.
bool isArchiveIdentification(long identification);

// Seeks to the index and appends its entries, in index order. An entry that fails to load is
// deleted; the entries before it stay in the sequence.
void loadFileIndexEntries(FILE* stream, long indexOffset, FileIndexEntryPtrDeque& entries);

// When the index holds a checksum list (the first entry of type 8), reads it and gives every
// entry it names its checksum. Raises DamagedArchiveException when the list itself is
// damaged; without a list nothing changes.
void loadChecksums(FILE* stream, FileIndexEntryPtrDeque& entries);

// The lines by which the launcher logs an entry (no line end at the end).
SString describeFileIndexEntry(const FileIndexEntry& entry);

#endif  // LAUNCHER_ARCHIVE_FILE_INDEX_H
