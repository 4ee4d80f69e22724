/*
 * Tries the sources of JVM homes in turn, each one only while m_firstMatch is still null. The
 * homes of one source are gathered in a CandidateVerification, which is finished before its match
 * is taken. The walk of the file system calls back into foundFile and keepSearching; these either
 * feed the verification that m_walkCandidates points to or collect homes in m_unverifiedMatches
 * for the time after the walk. Both search and searchAll reset m_firstMatch and settle the
 * verification class before anything is verified, and append the match at the end.
 */
#include "jvm/jvm_files.h"

#include <chrono>
#include <memory>

#include "archive/file_index_entry.h"
#include "archive/launcher_archive.h"
#include "core/launcher_exception.h"
#include "core/scoped_assignment.h"
#include "driver/launcher.h"
#include "jvm/candidate_verification.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_match.h"
#include "jvm/jvm_tags.h"
#include "launch/path_parameters.h"
#include "platform/file_navigator.h"
#include "platform/paths.h"
#include "tagfile/tag_file.h"

namespace {

// How often the verifications beside the walk are looked after.
const long long kLookAfterMilliseconds = 2;

SString tagOf(const JVMFile& jvmFile, const char* tag) {
  return jvmFile.getTagFile().getTagValue(tag, 0);
}

bool usesEnvironment(const JVMFile& jvmFile) {
  return jvmFile.getTagFile().getBoolTagValue(jvm_tags::kUseEnvironment, true);
}

// The home above an executable whose path ends with the description's executable at a path
// component; empty when it does not.
SString homeOf(const SString& executable, const SString& exe) {
  // The path has to be strictly longer than exe: tail is then at least 1, and executable[tail - 1]
  // below exists.
  if (exe.empty() || executable.length() <= exe.length()) return SString();
  const unsigned tail = executable.length() - exe.length();
  // For /opt/jdk/bin/java and bin/java, tail is 17 - 8 = 9, the character at 8 is the separator,
  // and the home is /opt/jdk. For /opt/jdk/sbin/java the character before the tail is an s, so the
  // path is refused.
  if (executable.compare(tail, exe.length(), exe) != 0 || executable[tail - 1] != '/') {
    return SString();
  }
  return executable.substr(0, tail - 1);
}

}  // namespace

UnverifiedJVMMatch::UnverifiedJVMMatch(JVMFile& jvmFile) : m_jvmFile(&jvmFile) {}

void UnverifiedJVMMatch::addJVMHome(const SString& home) {
  // Homes are compared as plain strings, so two spellings of one directory count as two homes.
  for (long i = 0; i < m_jvmHomes.count; ++i) {
    if (m_jvmHomes.at(i) == home) return;
  }
  m_jvmHomes.push_back(home);
}

bool UnverifiedJVMMatch::equals(const JVMFile& jvmFile) const { return m_jvmFile == &jvmFile; }

JVMFiles::JVMFiles() : m_firstMatch(nullptr), m_stopAtFirstMatch(false) {}

JVMFiles::~JVMFiles() {}

void JVMFiles::addJVMFile(JVMFile* jvmFile) { m_jvmFiles.push_back(jvmFile, true); }

long JVMFiles::getJVMFileCount() const { return m_jvmFiles.count; }

const JVMFile* JVMFiles::getJVMFile(long index) const {
  if (!m_jvmFiles.validIndex(index))
    throw LauncherException(PlatformImpl::getMessageText(MSG_INVALID_JVM_FILE_ID));
  return m_jvmFiles.at(index);
}

void JVMFiles::setVerifyClass(const SString& classPath, const SString& className) {
  m_verifyClassPath = classPath;
  m_verifyClassName = className;
}

void JVMFiles::writeVerifyJar() {
  // One non-empty value is enough to return, so a class given to setVerifyClass is kept, and a jar
  // that was extracted once serves the later searches too.
  if (!m_verifyClassPath.empty() || !m_verifyClassName.empty()) return;
  SString jarPath;
  if (m_archive != nullptr) {
    m_archive->forEachFileOfType(FILE_TYPE_VERIFY_JAR, [&](const FileIndexEntry& entry) {
      jarPath = entry.extract(PlatformImpl::createTempSubDirectory());
    });
  }
  // Without an archive, or without such a jar in it, both values stay empty and the search goes on
  // with them.
  if (jarPath.empty()) return;
  // The jar lies in the temporary directory, whose path may hold anything: it goes into the
  // verification command as a marker, and reaches the shell as a parameter.
  m_verifyClassPath = SString("\"") + pathMarker(jarPath, "%CP%()") + "\"";
  m_verifyClassName = "\"Verify\"";
}

void JVMFiles::writeVerifyJar(SString& classPath, SString& className) {
  writeVerifyJar();
  classPath = m_verifyClassPath;
  className = m_verifyClassName;
}

void JVMFiles::search(JVMMatchPtrDeque& matches) {
  // A match of an earlier search belongs to that caller's list. If it were left here, this search
  // would skip its sources and append the same object a second time.
  m_firstMatch = nullptr;
  // Has to come before the first CandidateVerification, whose constructor takes the class path and
  // the class name.
  writeVerifyJar();

  if (!m_userJavaHome.empty()) {
    Launcher::logMessage(SString("Checking user specified Java home directory => ") +
                         m_userJavaHome);
    m_firstMatch = verifyAgainstEach(m_userJavaHome, false);
  }

  if (!m_firstMatch && !m_environmentJavaHome.empty()) {
    m_firstMatch = verifyAgainstEach(m_environmentJavaHome, true);
  }

  bool searchAll = false;
  if (!m_firstMatch) {
    Launcher::logMessage("Initiating JVM search based on hints...");
    // The hints of the first description that asks for the walk are still tried; the
    // descriptions after it are not.
    for (long i = 0; i < m_jvmFiles.count && !m_firstMatch && !searchAll; ++i) {
      const JVMFile* jvmFile = m_jvmFiles.at(i);
      // Read by the loop condition only before the next description: with the tag false, true and
      // false on three descriptions, the hints of the first two are tried and the third is
      // skipped.
      searchAll = jvmFile->getTagFile().getBoolTagValue(jvm_tags::kSearchAll, false);
      SubStatusWrapper savedSubStatus;
      PlatformImpl::setUISubStatus(UI_SUBSTATUS_SEARCHING_FOR, tagOf(*jvmFile, jvm_tags::kDesc));
      // Platform hints, then path hints: one after the other in their outcome.
      CandidateVerification hints(m_verifyClassPath, m_verifyClassName, true, m_parallelProbes);
      jvmFile->addPlatformHintCandidates(hints);
      jvmFile->addPathHintCandidates(hints);
      hints.finish();
      m_firstMatch = hints.takeFirstMatch();
    }
  }

  if (!m_firstMatch) m_firstMatch = verifyJavaOnPath();

  // The walk is the last resort. With m_stopAtFirstMatch set, exhaustiveSearch verifies the first
  // description's homes beside the walk and looks for one match only.
  if (!m_firstMatch && searchAll) {
    m_stopAtFirstMatch = true;
    exhaustiveSearch(matches);
  }
  // The walk either leaves its match in m_firstMatch or appends to the list itself, not both, so
  // no match is listed twice.
  if (m_firstMatch) matches.push_back(m_firstMatch);
}

JVMMatch* JVMFiles::verifyAgainstEach(const SString& home, bool environmentOnly) {
  CandidateVerification candidates(m_verifyClassPath, m_verifyClassName, true, m_parallelProbes);
  // Stays false when no description qualifies; JAVA_HOME is then neither logged nor verified.
  bool any = false;
  for (long i = 0; i < m_jvmFiles.count; ++i) {
    const JVMFile* jvmFile = m_jvmFiles.at(i);
    if (environmentOnly && !usesEnvironment(*jvmFile)) continue;
    candidates.addCandidate(*jvmFile, home);
    any = true;
  }
  if (!any) return nullptr;
  if (environmentOnly) Launcher::logMessage(SString("Checking JAVA_HOME => ") + home);
  candidates.finish();
  return candidates.takeFirstMatch();
}

JVMMatch* JVMFiles::verifyJavaOnPath() {
  const SString java = programOnSearchPath("java", m_environmentSearchPath);
  if (java.empty()) return nullptr;
  // A link such as /usr/bin/java leads to the JVM's own executable, below its home.
  const SString executable = resolvedPath(java);
  CandidateVerification candidates(m_verifyClassPath, m_verifyClassName, true, m_parallelProbes);
  bool any = false;
  for (long i = 0; i < m_jvmFiles.count; ++i) {
    const JVMFile* jvmFile = m_jvmFiles.at(i);
    if (!usesEnvironment(*jvmFile)) continue;
    // The home depends on the description: /opt/jdk/jre/bin/java gives /opt/jdk/jre for bin/java
    // but /opt/jdk for jre/bin/java.
    const SString home = homeOf(executable, tagOf(*jvmFile, jvm_tags::kJvmExe));
    if (home.empty()) continue;
    candidates.addCandidate(*jvmFile, home);
    any = true;
  }
  if (!any) return nullptr;
  SString line = SString("Checking the java on PATH => ") + java;
  if (executable != java) line += SString(" (") + executable + ")";
  Launcher::logMessage(line);
  candidates.finish();
  return candidates.takeFirstMatch();
}

void JVMFiles::searchAll(JVMMatchPtrDeque& matches, bool stopAtFirst) {
  m_firstMatch = nullptr;
  writeVerifyJar();
  m_stopAtFirstMatch = stopAtFirst;
  exhaustiveSearch(matches);
  // A match verified during the walk is held only as the first match; hand it over too, or
  // it would be lost.
  if (m_firstMatch) matches.push_back(m_firstMatch);
}

void JVMFiles::exhaustiveSearch(JVMMatchPtrDeque& matches) {
  // Homes collected by an earlier walk must not be verified again after this one.
  m_unverifiedMatches.clear();

  StringDeque executables;
  for (long i = 0; i < m_jvmFiles.count; ++i) {
    SString exe = tagOf(*m_jvmFiles.at(i), jvm_tags::kJvmExe);
    bool known = false;
    // Descriptions may share an executable. The walk gets each name once, and foundFile offers the
    // file to all descriptions that end with it.
    for (long k = 0; k < executables.count && !known; ++k) known = executables.at(k) == exe;
    if (!known) executables.push_back(exe);
  }

  SubStatusWrapper savedSubStatus;
  PlatformImpl::setUISubStatus(UI_SUBSTATUS_SCANNING_DISKS, SString());
  Launcher::logMessage("Beginning exhaustive search");
  {
    // The first description's candidates are verified while the walk goes on.
    std::unique_ptr<CandidateVerification> duringWalk;
    if (m_stopAtFirstMatch) {
      duringWalk.reset(new CandidateVerification(m_verifyClassPath, m_verifyClassName, true,
                                                 m_parallelProbes));
    }
    // Declared after duringWalk, so its scope ends first, before the verification that
    // m_walkCandidates points to is deleted. Without a verification beside the walk the pointer is
    // null.
    const ScopedAssignment<CandidateVerification*> beside(m_walkCandidates, duringWalk.get());
    if (m_searchRoots.count > 0) {
      findFilesUnder(m_searchRoots, executables, *this);
    } else {
      PlatformImpl::findFiles(executables, *this);
    }
    if (duringWalk) {
      // What the walk found last may still run; a signal leaves them unanswered.
      if (!PlatformImpl::m_canceled) duringWalk->finish();
      m_firstMatch = duringWalk->takeFirstMatch();
    }
  }

  // The match waits in m_firstMatch for search or searchAll to append it. Homes collected for the
  // later descriptions stay unverified.
  if (m_firstMatch) return;
  Launcher::logMessage("Processing unverified matches.\n");
  // The other verifications pass true because they need one match; here the flag follows the
  // caller, as searchAll may want every home that verifies.
  CandidateVerification candidates(m_verifyClassPath, m_verifyClassName, m_stopAtFirstMatch,
                                   m_parallelProbes);
  // Entries stand in the order in which the walk first met a home for each description, which may
  // differ from the order of the descriptions.
  for (long i = 0; i < m_unverifiedMatches.count; ++i) {
    const UnverifiedJVMMatch* entry = m_unverifiedMatches.at(i);
    const StringDeque& homes = entry->getJVMHomes();
    for (long k = 0; k < homes.count; ++k) candidates.addCandidate(*entry->getJVMFile(), homes.at(k));
  }
  candidates.finish();
  candidates.takeMatches(matches);
}

bool JVMFiles::foundFile(const SString& path) {
  // One file may suit several descriptions, so the loop goes on after a hit unless a match has
  // been decided.
  for (long i = 0; i < m_jvmFiles.count && !m_firstMatch; ++i) {
    JVMFile* jvmFile = m_jvmFiles.at(i);
    const SString exe = tagOf(*jvmFile, jvm_tags::kJvmExe);
    if (exe.empty() || path.length() <= exe.length()) continue;
    const unsigned tail = path.length() - exe.length();
    if (path.compare(tail, exe.length(), exe) != 0) continue;
    const SString home = path.substr(0, tail - 1);  // without the separator before the exe
    // Homes of later descriptions wait until the walk is over, since the walk may still meet one
    // that suits the preferred description.
    if (i == 0 && m_stopAtFirstMatch) {
      // The preferred description is tried at once; a home that fails is not kept.
      if (m_walkCandidates != nullptr) {
        m_walkCandidates->addCandidate(*jvmFile, home);
        // True ends the walk as soon as a candidate has decided; exhaustiveSearch takes the match
        // itself afterwards.
        if (m_walkCandidates->advance()) return true;
      } else {
        // Taken when foundFile is called outside exhaustiveSearch with the stop flag set: the home
        // is verified on the spot.
        m_firstMatch = jvmFile->verify(home, m_verifyClassPath, m_verifyClassName);
        if (m_firstMatch) return true;
      }
    } else {
      addUnverifiedMatch(jvmFile, home);
    }
  }
  return false;
}

bool JVMFiles::keepSearching() {
  // Nothing runs beside a walk that collects every match, so there is no reason to end it early.
  if (m_walkCandidates == nullptr) return true;
  // Often enough for the probes, rarely enough for the walk, which asks for every directory.
  const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
  if (now - m_lastLookedAfter < kLookAfterMilliseconds) return true;
  m_lastLookedAfter = now;
  return !m_walkCandidates->advance();
}

// Keeps one entry per description object, made when its first home arrives; addJVMHome drops a
// home that is repeated.
void JVMFiles::addUnverifiedMatch(JVMFile* jvmFile, const SString& home) {
  for (long i = 0; i < m_unverifiedMatches.count; ++i) {
    UnverifiedJVMMatch* candidates = m_unverifiedMatches.at(i);
    if (candidates->equals(*jvmFile)) {
      candidates->addJVMHome(home);
      return;
    }
  }
  UnverifiedJVMMatch* candidates = new UnverifiedJVMMatch(*jvmFile);
  candidates->addJVMHome(home);
  m_unverifiedMatches.push_back(candidates);
}

void JVMFiles::setSearchRoots(const StringDeque& roots) {
  m_searchRoots.clear();
  for (long i = 0; i < roots.count; ++i) m_searchRoots.push_back(roots.at(i));
}

void JVMFiles::setEnvironment(const SString& javaHome, const SString& searchPath) {
  m_environmentJavaHome = javaHome;
  m_environmentSearchPath = searchPath;
}
