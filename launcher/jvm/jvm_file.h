// JVMFile: a loaded JVM description file, its "@" macros and the verification of candidate
// JVM homes against it. The tag file is not owned; verification writes the candidate home
// into its "JVM_HOME" (in memory only).
#ifndef LAUNCHER_JVM_JVM_FILE_H
#define LAUNCHER_JVM_JVM_FILE_H

#include "core/sstring.h"
#include "jvm/macro_handler.h"
#include "platform/platform_impl.h"

class TagFile;
class JVMMatch;
class StringPairPtrDeque;
class CandidateVerification;

class JVMFile final : public MacroHandler {
 public:
  explicit JVMFile(TagFile& tagFile);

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

  // Each verify returns a new JVMMatch owned by the caller, or null. The class path and
  // class name are those of the verification class.
  JVMMatch* verify(const SString& classPath, const SString& className) const;
  JVMMatch* verify(const SString& home, const SString& classPath, const SString& className) const;
  JVMMatch* verifyWithPathHints(const SString& classPath, const SString& className) const;
  JVMMatch* verifyWithPlatformHints(const SString& classPath, const SString& className) const;

  // The hint search of verifyWithPlatformHints and verifyWithPathHints without its wait: adds
  // the hints' homes, with their log lines, to a verification of candidates side by side.
  void addPlatformHintCandidates(CandidateVerification& candidates) const;
  void addPathHintCandidates(CandidateVerification& candidates) const;

  // Runs the JVM at the home with the verification class and compares what it prints.
  bool performVerify(const SString& home, const SString& classPath, const SString& className) const;
  // The parts of a verification run: the executable under a home; the command that runs it
  // with the verification class (sets "JVM_HOME" to the home, fills expected with the
  // properties to compare, warns of invalid ones); the time and output bounds of the run.
  SString executablePath(const SString& home) const;
  SString verificationCommand(const SString& home, const SString& classPath,
                              const SString& className, StringPairPtrDeque& expected) const;
  ChildRunOptions verificationBounds() const;
  static bool verifyJVMOutput(const SString& output, const StringPairPtrDeque& expected);
  // The seconds a verification run may take, from a "VERIFY_TIMEOUT" value: whole seconds,
  // at least 1; an absent, empty or invalid value gives the default of 60.
  static int verifyTimeoutSeconds(const SString& value);

 private:
  // Whether the description names properties to compare; without, the warning goes to the
  // log, or in its place among the candidates given.
  bool hasProperties(CandidateVerification* candidates = nullptr) const;

  TagFile& m_tagFile;
};

#endif
