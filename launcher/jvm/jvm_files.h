// JVMFiles: the set of JVM description files that the launcher carries, the verification
// class that every verification runs, and the search for an installed JVM that matches one
// of the descriptions: the user's home first, then JAVA_HOME, then each description's
// hints, then the java found on PATH, then, when a description asks for it, a walk of the
// whole file system for the descriptions' Java executables.
//
// Wherever several candidates wait, they are verified side by side (CandidateVerification)
// with the outcome of one after the other. In the walk that stops at the first match, the
// first description's candidates run beside the walk, which ends once one of them decides.
//
// The set owns its JVMFile objects. A search appends newly made JVMMatch objects to the
// caller's list, which owns them from then on. Single-threaded.
#ifndef LAUNCHER_JVM_JVM_FILES_H
#define LAUNCHER_JVM_JVM_FILES_H

#include "core/pointer_deques.h"
#include "core/sstring.h"
#include "core/string_deque.h"
#include "platform/platform_impl.h"

class CandidateVerification;
class JVMFile;
class JVMMatch;
class LauncherArchive;

// The homes that the walk of the file system found for one description file, in order of
// discovery and without duplicates. The description file is not owned.
class UnverifiedJVMMatch {
 public:
  explicit UnverifiedJVMMatch(JVMFile& jvmFile);

  // Appends the home unless an equal one is listed already.
  void addJVMHome(const SString& home);
  // True for the very same description object.
  bool equals(const JVMFile& jvmFile) const;

  JVMFile* getJVMFile() const { return m_jvmFile; }
  const StringDeque& getJVMHomes() const { return m_jvmHomes; }

 private:
  JVMFile* m_jvmFile;
  StringDeque m_jvmHomes;
};

class JVMFiles : public FileFindListener {
 public:
  JVMFiles();
  ~JVMFiles() override;
  JVMFiles(const JVMFiles&) = delete;
  JVMFiles& operator=(const JVMFiles&) = delete;

  // Appends the description and takes ownership of it.
  void addJVMFile(JVMFile* jvmFile);
  long getJVMFileCount() const;
  // Raises LauncherException with the catalog text MSG_INVALID_JVM_FILE_ID for an index
  // outside 0 to count - 1.
  const JVMFile* getJVMFile(long index) const;

  void setVerifyClass(const SString& classPath, const SString& className);
  const SString& getVerifyClassPath() const { return m_verifyClassPath; }
  const SString& getVerifyClassName() const { return m_verifyClassName; }
  // The launcher's archive, which carries the verification jar; not owned. Without one (the
  // default) there is no jar to extract.
  void setArchive(const LauncherArchive* archive) { m_archive = archive; }
  // When no verification class is set, extracts the archive's verification jar into a
  // temporary directory and uses its class "Verify"; the class path then holds the jar's
  // path as a marker for the verification command (launch/path_parameters.h).
  void writeVerifyJar();
  void writeVerifyJar(SString& classPath, SString& className);

  // The JVM home that the user named ("-tw:javahome"), which search tries first; empty (the
  // default) for none.
  void setUserJavaHome(const SString& home) { m_userJavaHome = home; }
  // Appends at most one match: the first JVM found by the user's home, the hints or, when a
  // description asks for it, the walk of the file system.
  void search(JVMMatchPtrDeque& matches);
  // Walks the file system only and appends every JVM that verifies (or the first).
  void searchAll(JVMMatchPtrDeque& matches, bool stopAtFirst);
  void exhaustiveSearch(JVMMatchPtrDeque& matches);

  // Called by the walk for every file whose path ends with a sought executable; true stops
  // the walk.
  bool foundFile(const SString& path) override;
  // Looks after the verifications that run beside the walk; false once one has decided.
  bool keepSearching() override;
  void addUnverifiedMatch(JVMFile* jvmFile, const SString& home);

  const UnverifiedJVMMatchPtrDeque& getUnverifiedMatches() const { return m_unverifiedMatches; }

  // Where the walk starts. Empty (the default) walks the platform's search roots; tests name
  // their own trees here.
  void setSearchRoots(const StringDeque& roots);
  // The environment the search takes candidates from: JAVA_HOME's value and the search path
  // for "java" (PATH), as the user gave them to the launcher. Empty (the default) takes none.
  void setEnvironment(const SString& javaHome, const SString& searchPath);
  // The most probes at once; 0 (the default) gives one per processor, at most 8.
  void setParallelProbes(unsigned probes) { m_parallelProbes = probes; }

 protected:
  JVMFilePtrDeque m_jvmFiles;
  UnverifiedJVMMatchPtrDeque m_unverifiedMatches;
  JVMMatch* m_firstMatch;  // not owned: a search hands it to the caller's list
  bool m_stopAtFirstMatch;
  SString m_verifyClassPath;
  SString m_verifyClassName;
  const LauncherArchive* m_archive = nullptr;
  SString m_userJavaHome;
  StringDeque m_searchRoots;
  SString m_environmentJavaHome;
  SString m_environmentSearchPath;
  unsigned m_parallelProbes = 0;
  // The verifications of the first description's candidates while the walk goes on.
  CandidateVerification* m_walkCandidates = nullptr;
  long long m_lastLookedAfter = 0;

 private:
  // The home verified against each description in order, or against those that take homes
  // from the environment; the first match or null.
  JVMMatch* verifyAgainstEach(const SString& home, bool environmentOnly);
  JVMMatch* verifyJavaOnPath();
};

#endif
