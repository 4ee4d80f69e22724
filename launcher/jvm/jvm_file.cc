/*
 * Checks whether a Java home fits a JVM description by running a small class under it and
 * comparing the lines printed with the properties the description lists. The verify methods share
 * one path: they set up a CandidateVerification, add one home or the homes found through hints,
 * finish it and take the first match. The command, the bounds and the output check are separate
 * steps of a single run. The command builder and the output check depend on each other, since
 * properties are paired with printed lines purely by their order.
 */
#include "jvm/jvm_file.h"

#include <memory>

#include "core/pointer_deques.h"
#include "core/string_deque.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "jvm/candidate_verification.h"
#include "jvm/jvm_match.h"
#include "jvm/jvm_tags.h"
#include "jvm/string_pair.h"
#include "jvm/verify_marker.h"
#include "launch/path_parameters.h"
#include "platform/paths.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

const char* const g_propertiesTag = jvm_tags::kJvmProperties;
const char* const g_ellipsis = "...";

// A verification run ends, whatever the candidate does: within its time (the description's
// "VERIFY_TIMEOUT" or this default) and with at most this much of each output stream.
const int kDefaultVerifyTimeoutSeconds = 60;
const unsigned long kVerifyOutputLimit = 1024 * 1024;

}  // namespace

JVMFile::JVMFile(TagFile& tagFile) : JVMDescription(tagFile) {}

// Blanks around the number are trimmed, then it must be digits alone. The limit of six characters
// keeps the sum at 999999 or less, so the int cannot overflow. " 10 " gives 10, while "0", "2.5"
// and "9999999999" give the default.
int JVMFile::verifyTimeoutSeconds(const SString& value) {
  SString text(value);
  trim(text, whitespaceChars);
  if (text.empty() || text.length() > 6) return kDefaultVerifyTimeoutSeconds;
  int seconds = 0;
  for (unsigned i = 0; i < text.length(); ++i) {
    if (text[i] < '0' || text[i] > '9') return kDefaultVerifyTimeoutSeconds;
    seconds = seconds * 10 + (text[i] - '0');
  }
  return seconds >= 1 ? seconds : kDefaultVerifyTimeoutSeconds;
}

// stringEndsWith gives the index at which the suffix starts, or npos without one, so a slash is
// added just where it is missing. With a JVM_EXE of "bin/java", both "/opt/jdk" and "/opt/jdk/"
// lead to "/opt/jdk/bin/java".
SString JVMFile::executablePath(const SString& home) const {
  SString path = homeAsMacro(home);
  if (stringEndsWith(path, "/") == SString::npos) path += "/";
  return path + m_tagFile.getTagValue(jvm_tags::kJvmExe, 0);
}

bool JVMFile::hasProperties(CandidateVerification* candidates) const {
  if (!m_tagFile.getTagValue(g_propertiesTag, 0).empty()) return true;
  const SString warning = SString("Unable to verify ") + m_tagFile.getFileName() +
                          " because the " + g_propertiesTag + " tag was not specified.";
  if (candidates != nullptr) {
    candidates->addLogLine(warning, LOG_WARNING);
  } else {
    Launcher::logMessage(warning, LOG_WARNING);
  }
  return false;
}

JVMMatch* JVMFile::verify(const SString& classPath, const SString& className) const {
  if (!hasProperties()) return nullptr;
  return verify(m_tagFile.getTagValue(jvm_tags::kJvmHome, 0), classPath, className);
}

JVMMatch* JVMFile::verify(const SString& home, const SString& classPath,
                          const SString& className) const {
  CandidateVerification candidates(classPath, className, true, 1);
  candidates.addCandidate(*this, home);
  candidates.finish();
  return candidates.takeFirstMatch();
}

void JVMFile::addPathHintCandidates(CandidateVerification& candidates) const {
  if (!hasProperties(&candidates)) return;
  candidates.addLogLine(
      SString("Searching for ") + m_tagFile.getTagValue(jvm_tags::kDesc, 0) + " using path hints",
      LOG_INFO);

  StringDeque roots;
  PlatformImpl::getJVMSearchPartitions(roots);
  const SString separator = PlatformImpl::getPathSeparator();

  const unsigned hints = m_tagFile.getTagValueCount(jvm_tags::kPathHint);
  for (unsigned h = 0; h < hints; ++h) {
    SString hint = m_tagFile.getTagValue(jvm_tags::kPathHint, h);
    // Hints are taken relative to each search root, so one leading separator is dropped: under the
    // root "/", "/opt/jdk" and "opt/jdk" name the same home. A hint is tried under all roots
    // before the next hint has its turn.
    if (hint.compare(0, separator.length(), separator) == 0) hint.erase(0, separator.length());
    for (long r = 0; r < roots.count; ++r) {
      const SString candidate = pathInDirectory(roots.at(r), hint);
      if (candidate.empty()) continue;
      candidates.addCandidate(*this, candidate, SString("Checking path hint ") + candidate);
    }
  }
}

void JVMFile::addPlatformHintCandidates(CandidateVerification& candidates) const {
  if (!hasProperties(&candidates)) return;
  candidates.addLogLine(SString("Searching for ") + m_tagFile.getTagValue(jvm_tags::kDesc, 0) +
                            " using platform hints",
                        LOG_INFO);

  const unsigned hints = m_tagFile.getTagValueCount(jvm_tags::kPlatformHint);
  for (unsigned h = 0; h < hints; ++h) {
    const SString hint = m_tagFile.getTagValue(jvm_tags::kPlatformHint, h);
    if (hint.empty()) continue;
    const SString home = PlatformImpl::getPlatformHint(hint);
    // A hint that resolves to no home leaves neither a candidate nor a log line.
    if (home.empty()) continue;
    candidates.addCandidate(
        *this, home,
        SString("Checking JVM at ") + home + " which was resolved from platform hint " + hint);
  }
}

JVMMatch* JVMFile::verifyWithPathHints(const SString& classPath, const SString& className) const {
  CandidateVerification candidates(classPath, className, true);
  addPathHintCandidates(candidates);
  candidates.finish();
  return candidates.takeFirstMatch();
}

JVMMatch* JVMFile::verifyWithPlatformHints(const SString& classPath,
                                           const SString& className) const {
  CandidateVerification candidates(classPath, className, true);
  addPlatformHintCandidates(candidates);
  candidates.finish();
  return candidates.takeFirstMatch();
}

bool JVMFile::performVerify(const SString& home, const SString& classPath,
                            const SString& className) const {
  CandidateVerification candidates(classPath, className, true, 1);
  candidates.addCandidate(*this, home, SString(), false);
  candidates.finish();
  // Callers want a plain yes or no, so the match, which is owned here, is deleted on return.
  std::unique_ptr<JVMMatch> match(candidates.takeFirstMatch());
  return match != nullptr;
}

ChildRunOptions JVMFile::verificationBounds() const {
  ChildRunOptions bounds;
  bounds.captureMode = CAPTURE_BOUNDED;
  bounds.outputLimit = kVerifyOutputLimit;
  bounds.timeLimitSeconds =
      verifyTimeoutSeconds(m_tagFile.getTagValue(jvm_tags::kVerifyTimeout, 0));
  bounds.stoppable = true;
  return bounds;
}

SString JVMFile::verificationCommand(const SString& home, const SString& classPath,
                                     const SString& className,
                                     StringPairPtrDeque& expected) const {
  // This const method changes the shared tag file, and the home stays there after the run, even
  // when the candidate is rejected.
  m_tagFile.setTagValue(jvm_tags::kJvmHome, home);

  // The home goes in as its macro gives it, so that the file run is the one a launch command
  // built from "@JVM_HOME@" runs; it is a path found on disk, which no macro pass looks into
  // and which reaches the shell as a parameter.
  const SString macroHome = homeAsMacro(home);
  SString command("\"");
  command += pathMarker(macroHome, SString("@JVM_HOME@"));
  if (stringEndsWith(macroHome, "/") == SString::npos) command += "/";
  command += "@JVM_EXE@\" %CP%(";
  // A class path that brings its own quotes gets two more on each side, so that they are still
  // there once %CP% has read its string argument and a path with blanks stays one shell word. The
  // length test keeps a lone quote from counting as both the opening and the closing one.
  if (classPath.length() >= 2 && classPath[0] == '"' && classPath[classPath.length() - 1] == '"')
    command += SString("\"\"") + classPath + "\"\"";
  else
    command += classPath;
  command += ") ";
  command += className;

  // Names go on the command line and values into expected in the same order, which verifyJVMOutput
  // relies on. A setting without "=" is left out of both, so later pairs stay aligned. The split
  // is at the first "=", and "java.version = 17..." becomes "java.version" and "17...".
  const unsigned count = m_tagFile.getTagValueCount(g_propertiesTag);
  for (unsigned i = 0; i < count; ++i) {
    const SString setting = m_tagFile.getTagValue(g_propertiesTag, i);
    const unsigned equals = setting.find('=', 0);
    if (equals == SString::npos) {
      Launcher::logMessage(SString("Invalid ") + g_propertiesTag + " setting (" + setting +
                               ") in JVM File " + m_tagFile.getFileName(),
                           LOG_WARNING);
      continue;
    }
    SString name = setting.substr(0, equals);
    SString value = setting.substr(equals + 1, SString::npos);
    trim(name, whitespaceChars);
    trim(value, whitespaceChars);
    command += " ";
    command += name;
    expected.push_back(new StringPair(name, value));
  }
  return command;
}

// Lines ahead of the marker, such as notices from the JVM, are skipped. Behind it, line k is held
// against value k until either side runs out, so output that ends right after the marker counts as
// a match.
bool JVMFile::verifyJVMOutput(const SString& output, const StringPairPtrDeque& expected) {
  unsigned position = 0;
  SString line;
  bool found = false;
  while (position < output.length()) {
    line = SString();
    readLineFromString(output, position, line);
    if (line.compare(VERIFY_MARKER) == 0) {
      found = true;
      break;
    }
  }
  if (!found) {
    // The last line read is still in line here, and it is often the JVM's own error message. It is
    // empty when there was no output.
    Launcher::logMessage(SString("Invalid magic value: ") + line + "\n", LOG_ERROR);
    return false;
  }

  for (long k = 0; position < output.length() && k < expected.count; ++k) {
    line = SString();
    readLineFromString(output, position, line);
    const StringPair* pair = expected.at(k);
    const SString& want = pair->second;
    // The index of the ellipsis is also the length of the prefix to compare. For "1.3..." it is 3,
    // so "1.3.1_02" passes on its first three characters, "1.2.2" differs and "1." is too short.
    const unsigned dots = stringEndsWith(want, g_ellipsis);
    if (dots != SString::npos) {
      if (line.length() < dots || line.compare(0, dots, want, 0, dots) != 0) return false;
    } else if (line.compare(want) != 0) {
      return false;
    }
  }
  return true;
}
