// The loaded archive of the running executable: its file index, and the instruction script,
// launch script and JVM description files built from its tag files or named by an input file.
//
// The driver keeps exactly one instance (Launcher::m_inputFiles) for the whole run; every other
// subsystem reaches embedded files through it, by position in the index (getFileAt) or by file
// id (getFile). The fields are public: the launcher operations read the scripts and the JVM
// file set directly. Not thread-safe; the launcher is single-threaded.
//
// Ownership: embedded tag files belong to their index entries, external ones to m_tagFiles.
// The scripts and JVM files are built on tag files, so they are destroyed first.
#ifndef LAUNCHER_ARCHIVE_LAUNCHER_INPUT_FILES_H
#define LAUNCHER_ARCHIVE_LAUNCHER_INPUT_FILES_H

#include <cstdio>

#include "archive/archive_checksums.h"
#include "archive/file_index_entry.h"
#include "core/pointer_deques.h"
#include "core/sstring.h"
#include "jvm/jvm_files.h"

class Instructions;
class LaunchScript;
class TagFile;

class LauncherInputFiles {
 public:
  LauncherInputFiles();
  ~LauncherInputFiles();
  LauncherInputFiles(const LauncherInputFiles&) = delete;
  LauncherInputFiles& operator=(const LauncherInputFiles&) = delete;

  // Reads the executable's trailer and index, once per process; with withTagFiles also
  // verifies every checksum (checkContent) and then builds the scripts and JVM description
  // files from the embedded tag files. An archive with checksums is read with every layout
  // check of launcher-pack check; a fault, or damage, raises DamagedArchiveException.
  void load(bool withTagFiles);
  // Reads every byte that a checksum covers, the launcher's own included, once, before
  // anything of the archive is used; raises DamagedArchiveException naming what is damaged.
  void checkContent(FILE* stream);
  // Builds the scripts and JVM description files from the embedded tag files.
  void loadTagFiles(FILE* stream);
  // Reads the index at indexOffset into m_fileIndex.
  void loadFileIndex(FILE* stream, long indexOffset);
  // Takes external scripts and settings from a parsed input file.
  void load(const TagFile& inputFile);
  // Writes every embedded file and an input file "input.tag" naming the extracted scripts to
  // the working directory. Replaces nothing: when a file of one of those names exists there,
  // nothing is written and LauncherException names it.
  void extractAll() const;
  // Reads the tag file at the path, keeps it in m_tagFiles and returns it.
  TagFile& loadTagFile(const SString& path);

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
  TagFilePtrDeque m_tagFiles;
  Instructions* m_instructions;
  LaunchScript* m_launchScript;
  JVMFiles m_jvmFiles;
  bool m_jvmFilesLoaded;
  bool m_loaded;
  // What the checksum list records beyond the entries, and whether checkContent passed.
  ArchiveDigests m_digests;
  bool m_contentChecked;
};

#endif  // LAUNCHER_ARCHIVE_LAUNCHER_INPUT_FILES_H
