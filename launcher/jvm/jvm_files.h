// JVMFiles: the set of JVM description files that the launcher carries, and the verification
// class that every verification runs. The set owns its JVMFile objects.
//
// The search over this set (user's home, hints, the walk of the file system) builds on it.
#ifndef LAUNCHER_JVM_JVM_FILES_H
#define LAUNCHER_JVM_JVM_FILES_H

#include "core/pointer_deques.h"
#include "core/sstring.h"

class JVMFile;
class JVMMatch;

class JVMFiles {
 public:
  JVMFiles();
  virtual ~JVMFiles();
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

 protected:
  JVMFilePtrDeque m_jvmFiles;
  JVMMatch* m_firstMatch;  // not owned: a search hands it to the caller's list
  bool m_stopAtFirstMatch;
  SString m_verifyClassPath;
  SString m_verifyClassName;
};

#endif
