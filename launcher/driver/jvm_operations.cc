// The launcher operations that look for, verify and report JVMs: the script commands
// "FIND_JVM" and "VERIFY" and the input-file actions "SEARCH", "SEARCH_ALL" and
// "VERIFY_JVM". They leave their results in N1, S1 and S2; the actions also print them.
#include <cstdlib>
#include <memory>
#include <string>

#include "archive/file_index_entry.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "driver/operations_support.h"
#include "jvm/jvm_file.h"
#include "jvm/jvm_files.h"
#include "jvm/jvm_match.h"
#include "jvm/jvm_tags.h"
#include "platform/termination.h"
#include "tagfile/tag_file.h"

using operations::messageText;
using operations::printResult;

namespace {

// JAVA_HOME and PATH as the user gave them to the launcher, before any verification set
// JAVA_HOME for its candidate.
std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}
const std::string g_startJavaHome = environmentValue("JAVA_HOME");
const std::string g_startSearchPath = environmentValue("PATH");

// The console at the start of a search or a verification by file id.
void consolePreamble(bool showProgress) {
  if (showProgress) {
    PlatformImpl::setUIStatus(UI_STATUS_SEARCHING_JVM);
    PlatformImpl::showUI();
  } else {
    PlatformImpl::hideUI(0);
  }
}

}  // namespace

void Launcher::findJVM(bool showProgress, bool showFailMsg) {
  logMessage("Finding a JVM");
  consolePreamble(showProgress);
  setStringVariable(1, SString());
  setStringVariable(2, SString());
  setLongVariable(1, 0);

  JVMMatchPtrDeque matches;
  try {
    m_inputFiles.m_jvmFiles.setEnvironment(SString(g_startJavaHome.c_str()),
                                           SString(g_startSearchPath.c_str()));
    m_inputFiles.m_jvmFiles.setUserJavaHome(m_userJavaHome);
    m_inputFiles.m_jvmFiles.search(matches);
    // A signal stops the walk quietly: the search's result is no answer then.
    termination::throwIfRequested();
    JVMMatch* match = matches.count > 0 ? matches.at(0) : nullptr;
    if (match) {
      const SString path = match->writeNewJVMFile();
      logMessage(SString("Matching JVM home is ") + match->getHome());
      logMessage(SString("Matching JVM file is ") + path);
      setPathVariable(1, match->getHome());
      setPathVariable(2, path);
      setLongVariable(1, 1);
    } else {
      const SString text = messageText(MSG_NO_MATCHING_JVM);
      logMessage(text, LOG_INFO);
      if (showFailMsg) PlatformImpl::showUIMessage(text);
    }
  } catch (const DamagedArchiveException&) {
    throw;  // not about JVMs at all: the driver shows it once, as it stands
  } catch (const LauncherException& e) {
    const SString text = messageText(MSG_NO_MATCHING_JVM) + " " + e.message;
    logMessage(text, LOG_ERROR);
    if (showFailMsg) PlatformImpl::showUIMessage(text);
    throw;
  }
}

void Launcher::verifyJVM(bool showProgress, bool showFailMsg, long fileId) {
  consolePreamble(showProgress);
  const FileIndexEntry* entry = m_inputFiles.getFile(fileId);
  if (!entry) {
    throw LauncherException(SString("Cannot verify jvm file at index ") + convertToString(fileId) +
                            " because it does not exist.");
  }
  if (entry->m_fileType != FILE_TYPE_JVM_FILE) {
    throw LauncherException(
        SString("To verify a JVM, use an index of a jvm file. The index passed in was ") +
        convertToString(fileId) + " which corresponds to the file named " + entry->m_fileName);
  }
  if (!LauncherInputFiles::isLoadedJVMDescription(entry)) {
    throw LauncherException(SString("The jvm file with file id ") + convertToString(fileId) +
                            " could not be read.");
  }
  verifyJVM(showProgress, showFailMsg, *entry->m_tagFile, m_userJavaHome);
}

void Launcher::verifyJVM(bool showProgress, bool showFailMsg, TagFile& description,
                         const SString& home) {
  setLongVariable(1, 0);
  if (showProgress) {
    PlatformImpl::setUISubStatus(UI_SUBSTATUS_VERIFYING,
                                 description.getTagValue(jvm_tags::kDesc, 0));
  }
  JVMFile jvmFile(description);
  SString classPath;
  SString className;
  m_inputFiles.m_jvmFiles.writeVerifyJar(classPath, className);
  std::unique_ptr<JVMMatch> match(home.empty() ? jvmFile.verify(classPath, className)
                                               : jvmFile.verify(home, classPath, className));
  if (match) {
    // The verification left the home it accepted in the description.
    const SString verifiedHome = description.getTagValue(jvm_tags::kJvmHome, 0);
    setLongVariable(1, 1);
    setPathVariable(1, verifiedHome);
    logMessage(SString("After VERIFY, the jvm home is ") + verifiedHome);
  } else {
    if (showFailMsg) PlatformImpl::showUIMessage(messageText(MSG_JVM_NOT_VALID));
    logMessage("In VERIFY, the jvm is invalid.");
  }
}

void Launcher::verifyJVM(bool showProgress, bool showFailMsg, const SString& jvmFilePath,
                         const SString& home) {
  TagFile description(jvmFilePath);
  verifyJVM(showProgress, showFailMsg, description, home);
  printResult(getLongVariable(1));
}

void Launcher::search(bool showProgress, bool showFailMsg) {
  try {
    findJVM(showProgress, showFailMsg);
    const long found = getLongVariable(1);
    printResult(found);
    if (found != 0) {
      printResult(getStringVariable(1));
      const SString path = getStringVariable(2);
      printResult(path);
      // The caller of the action reads the description after the launcher has ended.
      PlatformImpl::removeFileFromCleanupList(path);
    }
  } catch (const DamagedArchiveException&) {
    throw;  // the tool's caller must learn that the installer itself is unusable
  } catch (const LauncherException&) {
    // findJVM has logged the failure and, if asked, shown it.
  } catch (const TerminationRequest&) {
    throw;
  } catch (...) {
    logMessage("Unexpected failure in search.", LOG_ERROR);
  }
}

void Launcher::searchAll(bool showProgress, bool showFailMsg) {
  logMessage("Finding all matching JVMs");
  consolePreamble(showProgress);
  JVMMatchPtrDeque matches;
  try {
    m_inputFiles.m_jvmFiles.searchAll(matches, false);
    termination::throwIfRequested();
    // Every description is written before anything is printed, so that a failure on the way
    // yields the one line "0" rather than a list cut short.
    StringDeque paths;
    for (long i = 0; i < matches.count; ++i) paths.push_back(matches.at(i)->writeNewJVMFile());
    printResult(static_cast<long>(matches.count));
    for (long i = 0; i < matches.count; ++i) {
      PlatformImpl::removeFileFromCleanupList(paths.at(i));
      printResult(matches.at(i)->getHome());
      printResult(paths.at(i));
    }
  } catch (const DamagedArchiveException&) {
    throw;
  } catch (const LauncherException& e) {
    const SString text = messageText(MSG_SEARCH_ALL_FAILED) + e.message;
    logMessage(text, LOG_ERROR);
    if (showFailMsg) PlatformImpl::showUIMessage(text);
    printResult(0L);
  }
}
