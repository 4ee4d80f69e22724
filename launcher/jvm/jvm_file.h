// JVMFile: a loaded JVM description file, its "@" macros (JVMDescription, which the launch
// command works with) and the verification of candidate JVM homes against it. The tag file
// is not owned; verification writes the candidate home into its "JVM_HOME" (in memory only).
#ifndef LAUNCHER_JVM_JVM_FILE_H
#define LAUNCHER_JVM_JVM_FILE_H

#include "core/sstring.h"
#include "launch/jvm_description.h"
#include "platform/platform_impl.h"

class TagFile;
class JVMMatch;
class StringPairPtrDeque;
class CandidateVerification;

class JVMFile final : public JVMDescription {
 public:
  explicit JVMFile(TagFile& tagFile);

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
};

#endif
