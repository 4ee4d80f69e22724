// The inputs of a run: the archive of the running executable (LauncherArchive,
// archive/launcher_archive.h) and the instruction script, launch script and JVM description
// files built from its tag files or named by an input file.
//
// The driver keeps exactly one instance (Launcher::m_inputFiles) for the whole run. The fields
// are public: the launcher operations read the scripts and the JVM file set directly. Not
// thread-safe; the launcher is single-threaded.
//
// Ownership: embedded tag files belong to their index entries, external ones to m_tagFiles.
// The scripts and JVM files are built on tag files, so they are destroyed first; the index
// entries, which the archive holds, go last.
#ifndef LAUNCHER_DRIVER_LAUNCHER_INPUT_FILES_H
#define LAUNCHER_DRIVER_LAUNCHER_INPUT_FILES_H

#include <cstdio>

#include "archive/launcher_archive.h"
#include "core/pointer_deques.h"
#include "core/sstring.h"
#include "jvm/jvm_files.h"

class Instructions;
class LaunchScript;
class TagFile;

class LauncherInputFiles : public LauncherArchive {
 public:
  LauncherInputFiles();
  ~LauncherInputFiles();

  // Reads the executable's trailer and index, once per process; with withTagFiles also
  // verifies every checksum (checkContent) and then builds the scripts and JVM description
  // files from the embedded tag files. An archive with checksums is read with every layout
  // check of launcher-pack check; a fault, or damage, raises DamagedArchiveException.
  void load(bool withTagFiles);
  // Builds the scripts and JVM description files from the embedded tag files.
  void loadTagFiles(FILE* stream);
  // Takes external scripts and settings from a parsed input file.
  void load(const TagFile& inputFile);
  // Reads the tag file at the path, keeps it in m_tagFiles and returns it.
  TagFile& loadTagFile(const SString& path);

  TagFilePtrDeque m_tagFiles;
  Instructions* m_instructions;
  LaunchScript* m_launchScript;
  JVMFiles m_jvmFiles;  // takes the verification jar from this archive
  bool m_jvmFilesLoaded;
  bool m_loaded;

 private:
  // A launch script of this run, which takes the class-path archives from this archive.
  LaunchScript* newLaunchScript(const TagFile& script);
};

#endif  // LAUNCHER_DRIVER_LAUNCHER_INPUT_FILES_H
