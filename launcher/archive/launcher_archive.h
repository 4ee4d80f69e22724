// LauncherArchive: the archive of the running executable as read: its file index with its
// checksums, the entries by position, id and type, the check of every covered byte, and the
// extraction of everything ("-tw:extract"). What a run builds from the archive's tag files
// (the scripts, the JVM description files) is the driver's LauncherInputFiles
// (driver/launcher_input_files.h), which is this archive and those inputs together.
//
// The entries are owned by m_fileIndex, and own their tag files. The fields are public: the
// launcher operations read the index directly. Not thread-safe; the launcher is
// single-threaded.
#ifndef LAUNCHER_ARCHIVE_LAUNCHER_ARCHIVE_H
#define LAUNCHER_ARCHIVE_LAUNCHER_ARCHIVE_H

#include <cstdio>

#include "archive/archive_checksums.h"
#include "archive/file_index_entry.h"
#include "core/pointer_deques.h"
#include "core/sstring.h"

class LauncherArchive {
 public:
  LauncherArchive();
  ~LauncherArchive();
  LauncherArchive(const LauncherArchive&) = delete;
  LauncherArchive& operator=(const LauncherArchive&) = delete;

  // Reads the trailer and the index of the open executable into m_fileIndex and logs every
  // entry. An archive with checksums is read with every layout check of launcher-pack check;
  // a fault, or damage, raises DamagedArchiveException.
  void loadTrailerAndIndex(FILE* stream);
  // Reads every byte that a checksum covers, the launcher's own included, once, before
  // anything of the archive is used; raises DamagedArchiveException naming what is damaged.
  void checkContent(FILE* stream);
  // Reads the index at indexOffset into m_fileIndex.
  void loadFileIndex(FILE* stream, long indexOffset);
  // Writes every embedded file and an input file "input.tag" naming the extracted scripts to
  // the working directory. Replaces nothing: when a file of one of those names exists there,
  // nothing is written and LauncherException names it.
  void extractAll() const;

  // The entry at that position of the index, or null.
  const FileIndexEntry* getFileAt(long index) const;
  // The first entry in index order with that file id, or null.
  const FileIndexEntry* getFile(long fileId) const;
  // The first entry in index order of that file type (FILE_TYPE_...), or null.
  const FileIndexEntry* getFirstFileOfType(int fileType) const;
  // Calls visit with each entry of that file type, in index order.
  template <typename Visitor>
  void forEachFileOfType(int fileType, Visitor visit) const {
    for (long i = 0; i < m_fileIndex.count; ++i) {
      const FileIndexEntry* entry = m_fileIndex.at(i);
      if (entry && entry->m_fileType == fileType) visit(*entry);
    }
  }
  // True for an entry of FILE_TYPE_JVM_FILE whose tag file was read.
  static bool isLoadedJVMDescription(const FileIndexEntry* entry);

  FileIndexEntryPtrDeque m_fileIndex;
  // What the checksum list records beyond the entries, and whether checkContent passed.
  ArchiveDigests m_digests;
  bool m_contentChecked;
};

#endif  // LAUNCHER_ARCHIVE_LAUNCHER_ARCHIVE_H
