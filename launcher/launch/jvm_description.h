// JVMDescription: a loaded JVM description file as a launch command sees it: its tags and
// their "@" macros. "@TAG@" stands for the tag's first value, the home ("JVM_HOME") less one
// trailing backslash. JVMFile (jvm/jvm_file.h) adds the verification of candidate homes.
//
// The tag file is not owned; it must outlive the description. Everything answered comes from
// the tag file at the moment of the call.
#ifndef LAUNCHER_LAUNCH_JVM_DESCRIPTION_H
#define LAUNCHER_LAUNCH_JVM_DESCRIPTION_H

#include "core/sstring.h"
#include "launch/macro_handler.h"

class TagFile;

class JVMDescription : public MacroHandler {
 public:
  explicit JVMDescription(TagFile& tagFile);

  TagFile& getTagFile() const { return m_tagFile; }

  // The text with its "@" macros replaced by this description's tag values.
  SString resolve(const SString& text) const;
  using MacroHandler::resolve;
  // As resolve, with the value of each tag that names a path on disk ("JVM_HOME" and
  // "JVM_FILE": the launcher found or wrote them) replaced by pathText(value, macro), which
  // is not looked into again (the launch script gives a marker for the path).
  SString resolveWithPathsAs(const SString& text,
                             SString (*pathText)(const SString& path, const SString& macro)) const;
  // The value that "@name@" stands for: the tag's first value, for the home less one
  // trailing backslash.
  SString getMacroValue(const SString& name) const;

  void processMacro(SString& text, char delimiter, unsigned start, unsigned& end) const override;

  // The home as its "@" macro gives it: less one trailing backslash.
  static SString homeAsMacro(const SString& home);

 protected:
  TagFile& m_tagFile;
};

#endif  // LAUNCHER_LAUNCH_JVM_DESCRIPTION_H
