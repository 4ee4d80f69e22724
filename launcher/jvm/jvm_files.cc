#include "jvm/jvm_files.h"

#include "archive/file_index_entry.h"
#include "archive/launcher_input_files.h"
#include "core/launcher_exception.h"
#include "driver/launcher.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_match.h"
#include "jvm/jvm_tags.h"
#include "launch/path_parameters.h"
#include "platform/file_navigator.h"
#include "tagfile/tag_file.h"

namespace {

SString tagOf(const JVMFile& jvmFile, const char* tag) {
  return jvmFile.getTagFile().getTagValue(tag, 0);
}

}  // namespace

UnverifiedJVMMatch::UnverifiedJVMMatch(JVMFile& jvmFile) : m_jvmFile(&jvmFile) {}

void UnverifiedJVMMatch::addJVMHome(const SString& home) {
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
  if (!m_verifyClassPath.empty() || !m_verifyClassName.empty()) return;
  SString jarPath;
  Launcher::m_inputFiles.forEachFileOfType(FILE_TYPE_VERIFY_JAR, [&](const FileIndexEntry& entry) {
    jarPath = entry.extract(PlatformImpl::createTempSubDirectory());
  });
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
  m_firstMatch = nullptr;
  writeVerifyJar();

  const SString& userHome = Launcher::m_userJavaHome;
  if (!userHome.empty()) {
    Launcher::logMessage(SString("Checking user specified Java home directory => ") + userHome);
    for (long i = 0; i < m_jvmFiles.count && !m_firstMatch; ++i) {
      m_firstMatch = m_jvmFiles.at(i)->verify(userHome, m_verifyClassPath, m_verifyClassName);
    }
  }

  bool searchAll = false;
  if (!m_firstMatch) {
    Launcher::logMessage("Initiating JVM search based on hints...");
    // The hints of the first description that asks for the walk are still tried; the
    // descriptions after it are not.
    for (long i = 0; i < m_jvmFiles.count && !m_firstMatch && !searchAll; ++i) {
      const JVMFile* jvmFile = m_jvmFiles.at(i);
      searchAll = jvmFile->getTagFile().getBoolTagValue(jvm_tags::kSearchAll, false);
      SubStatusWrapper savedSubStatus;
      PlatformImpl::setUISubStatus(UI_SUBSTATUS_SEARCHING_FOR, tagOf(*jvmFile, jvm_tags::kDesc));
      m_firstMatch = jvmFile->verifyWithPlatformHints(m_verifyClassPath, m_verifyClassName);
      if (!m_firstMatch)
        m_firstMatch = jvmFile->verifyWithPathHints(m_verifyClassPath, m_verifyClassName);
    }
  }

  if (!m_firstMatch && searchAll) {
    m_stopAtFirstMatch = true;
    exhaustiveSearch(matches);
  }
  if (m_firstMatch) matches.push_back(m_firstMatch);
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
  m_unverifiedMatches.clear();

  StringDeque executables;
  for (long i = 0; i < m_jvmFiles.count; ++i) {
    SString exe = tagOf(*m_jvmFiles.at(i), jvm_tags::kJvmExe);
    bool known = false;
    for (long k = 0; k < executables.count && !known; ++k) known = executables.at(k) == exe;
    if (!known) executables.push_back(exe);
  }

  SubStatusWrapper savedSubStatus;
  PlatformImpl::setUISubStatus(UI_SUBSTATUS_SCANNING_DISKS, SString());
  Launcher::logMessage("Beginning exhaustive search");
  if (m_searchRoots.count > 0) {
    findFilesUnder(m_searchRoots, executables, *this);
  } else {
    PlatformImpl::findFiles(executables, *this);
  }

  if (m_firstMatch) return;
  Launcher::logMessage("Processing unverified matches.\n");
  bool stopped = false;
  for (long i = 0; i < m_unverifiedMatches.count && !stopped && !PlatformImpl::m_canceled; ++i) {
    const UnverifiedJVMMatch* candidates = m_unverifiedMatches.at(i);
    const StringDeque& homes = candidates->getJVMHomes();
    for (long k = 0; k < homes.count && !stopped && !PlatformImpl::m_canceled; ++k) {
      JVMMatch* match =
          candidates->getJVMFile()->verify(homes.at(k), m_verifyClassPath, m_verifyClassName);
      if (!match) continue;
      matches.push_back(match);
      stopped = m_stopAtFirstMatch;
    }
  }
}

bool JVMFiles::foundFile(const SString& path) {
  for (long i = 0; i < m_jvmFiles.count && !m_firstMatch; ++i) {
    JVMFile* jvmFile = m_jvmFiles.at(i);
    const SString exe = tagOf(*jvmFile, jvm_tags::kJvmExe);
    if (exe.empty() || path.length() <= exe.length()) continue;
    const unsigned tail = path.length() - exe.length();
    if (path.compare(tail, exe.length(), exe) != 0) continue;
    const SString home = path.substr(0, tail - 1);  // without the separator before the exe
    if (i == 0 && m_stopAtFirstMatch) {
      // The preferred description is tried at once; a home that fails is not kept.
      m_firstMatch = jvmFile->verify(home, m_verifyClassPath, m_verifyClassName);
      if (m_firstMatch) return true;
    } else {
      addUnverifiedMatch(jvmFile, home);
    }
  }
  return false;
}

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
