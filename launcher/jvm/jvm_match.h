// JVMMatch: a JVM home that verified against a JVM description file. The tag file is the
// description's own (shared with its JVMFile, not owned). Matches are made by the
// verification and owned by the JVMMatchPtrDeque of whoever receives them.
#ifndef LAUNCHER_JVM_JVM_MATCH_H
#define LAUNCHER_JVM_JVM_MATCH_H

#include "core/sstring.h"

class TagFile;

class JVMMatch {
 public:
  JVMMatch(const SString& home, TagFile& tagFile);
  virtual ~JVMMatch();

  const SString& getHome() const { return m_home; }
  TagFile& getTagFile() const { return *m_tagFile; }

  // Writes the description with this home into a new temporary file (listed for clean-up)
  // and returns its path. The shared tag file keeps the written "JVM_HOME", "JVM_FILE" and
  // "JVM_TEMP" values.
  SString writeNewJVMFile();

 private:
  SString m_home;
  TagFile* m_tagFile;
};

#endif
