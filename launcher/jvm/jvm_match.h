// JVMMatch: a JVM home that verified against a JVM description file. The tag file is the
// description's own (shared with its JVMFile, not owned).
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

 private:
  SString m_home;
  TagFile* m_tagFile;
};

#endif
