// The driver's run: the command line in order, the input file, the normal run and the
// top-level reporting of failures.
#include <cstdio>

#include "archive/archive_check.h"
#include "archive/file_index_entry.h"
#include "archive/launcher_input_files.h"
#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "platform/termination.h"
#include "script/instructions.h"
#include "tagfile/tag_file.h"

namespace {

const char kVersion[] = "2.1";

SString messageText(MessageIdentifier id) { return PlatformImpl::getMessageText(id); }

LauncherException withContext(MessageIdentifier id, const LauncherException& cause) {
  return LauncherException(messageText(id) + cause.message);
}

// Runs the work, putting the message in front of a failure; a damaged archive says all the
// user can act on and passes as it is.
template <typename Work>
void withFailureContext(MessageIdentifier id, Work work) {
  try {
    work();
  } catch (const DamagedArchiveException&) {
    throw;
  } catch (const LauncherException& e) {
    throw withContext(id, e);
  }
}

// Loads the archive, putting the index-load context in front of a failure.
void loadArchive(bool withTagFiles) {
  withFailureContext(MSG_FILE_INDEX_LOAD_FAILED,
                     [withTagFiles] { Launcher::m_inputFiles.load(withTagFiles); });
}

// Opens and reads the input file of "-tw:in" into inputFile and switches to its log file.
void readInputFile(const SString& rawName, TagFile& inputFile) {
  try {
    if (rawName.empty()) throw LauncherException(messageText(MSG_CANNOT_OPEN_INPUT_FILE));
    SString name(rawName);
    stripQuotes(name);
    ScopedFile stream(name.c_str(), "r");
    if (!stream) throw LauncherException(messageText(MSG_CANNOT_OPEN_INPUT_FILE));
    Launcher::logMessage(SString("Loading input file ") + rawName, LOG_INFO);
    inputFile.load(stream.get(), rawName, 0, -1);
    Launcher::setLogFileName(inputFile.getTagValue("LOGFILE"));
  } catch (const LauncherException& e) {
    PlatformImpl::showUIMessage(messageText(MSG_CANNOT_LOAD_INPUT_FILE) + e.message);
    throw;
  }
}

// "-tw:in": reads the input file and performs its action; returns the new run flag.
bool processInputFile(const SString& rawName) {
  TagFile inputFile;
  readInputFile(rawName, inputFile);
  try {
    Launcher::m_inputFiles.load(inputFile);
  } catch (const LauncherException& e) {
    PlatformImpl::showUIMessage(e.message);
    throw;
  }
  loadArchive(true);

  bool showProgress = inputFile.getBoolTagValue("SHOW_PROGRESS", false);
  bool showFailMsg = inputFile.getBoolTagValue("SHOW_FAIL_MSG", false);
  if (showProgress || showFailMsg) {
    PlatformImpl::showUI();
  } else {
    PlatformImpl::hideUI(0);
  }
  if (showProgress) PlatformImpl::setUIProgress(0);

  SString action = inputFile.getTagValue("ACTION");
  if (action == "RUN_INSTRUCTIONS") return true;
  if (action == "SEARCH") {
    Launcher::search(showProgress, showFailMsg);
    PlatformImpl::setUIProgress(100);
  } else if (action == "SEARCH_ALL") {
    Launcher::searchAll(showProgress, showFailMsg);
    PlatformImpl::setUIProgress(100);
  } else if (action == "VERIFY_JVM") {
    SString jvmFile = inputFile.getTagValue("VERIFY_JVM_FILE");
    SString jvmHome = inputFile.getTagValue("VERIFY_JVM_HOME");
    if (jvmFile.empty() || jvmHome.empty()) {
      Launcher::logMessage(
          "TO execute the VERIFY_JVM action, you must also provide values in the input file "
          "for VERIFY_JVM_FILE and VERIFY_JVM_HOME.",
          LOG_ERROR);
    } else {
      Launcher::verifyJVM(showProgress, showFailMsg, jvmFile, jvmHome);
      PlatformImpl::setUIProgress(100);
    }
  } else if (action == "INSTALL_JVM") {
    SString installer = inputFile.getTagValue("INSTALL_JVM_EXE");
    SString destination = inputFile.getTagValue("INSTALL_JVM_DEST");
    if (!installer.empty() && !destination.empty()) {
      Launcher::installJVM(showProgress, showFailMsg, installer, destination);
    }
    PlatformImpl::setUIProgress(100);
  } else {
    SString text = messageText(MSG_INVALID_ACTION) + action;
    PlatformImpl::showUIMessage(text);
    throw LauncherException(text);
  }
  return false;
}

// "-tw:extract": every embedded file and an input file into the working directory.
void extractAll() {
  loadArchive(false);
  withFailureContext(MSG_EXTRACT_FAILED, [] { Launcher::m_inputFiles.extractAll(); });
  PlatformImpl::setUIProgress(100);
}

// "-tw:check": the whole installer verified, nothing run; one line, "ok" or what is damaged.
void checkInstallerFile() {
  const InstallerCheck check = checkInstaller(Launcher::getLauncherFileName());
  if (!check.sound) {
    Launcher::logMessage(SString("Check of the installer: ") + check.fault.c_str(), LOG_ERROR);
    throw LauncherException(check.line);
  }
  PlatformImpl::showUIMessage(check.line);
}

// The launcher ends by the termination signal it received: the clean-up runs first, then
// main raises the signal again.
int endBySignal() {
  Launcher::m_endSignal = termination::requestedSignal();
  Launcher::logMessage(SString("Ended by signal ") + convertToString(Launcher::m_endSignal) + ".",
                       LOG_WARNING);
  return 128 + Launcher::m_endSignal;
}

}  // namespace

Launcher::Launcher() {}

Launcher::~Launcher() {
  try {
    PlatformImpl::cleanup();
  } catch (...) {
    // Nothing can be reported any more; the run's status stands.
  }
}

int Launcher::process(StringDeque& args, const SString& launcherPath) {
  m_launcherFileName = launcherPath;
  m_origLauncherFileName = launcherPath;
  for (long i = 0; i < args.count; ++i) m_args.push_back(args.at(i));
  try {
    const int status = processCmdLine(args);
    // Work that a signal cut short may have ended quietly (a walk stops, an extraction
    // fails); the run still ends by the signal.
    if (termination::requestedSignal() != 0) return endBySignal();
    return status;
  } catch (const TerminationRequest& request) {
    if (request.programStatus != TerminationRequest::kNoProgram) return request.programStatus;
    return endBySignal();
  } catch (const LauncherException& e) {
    if (termination::requestedSignal() != 0) return endBySignal();
    PlatformImpl::showUIMessage(e.message);
    logMessage(e.message, LOG_ERROR);
  } catch (...) {
    // Every subsystem reports failures as LauncherException; anything else is a failure
    // all the same, and ending here lets the clean-up run.
    SString text("Unexpected failure in the launcher.");
    PlatformImpl::showUIMessage(text);
    logMessage(text, LOG_ERROR);
  }
  return 1;
}

int Launcher::processCmdLine(const StringDeque& args) {
  bool runFlag = true;
  PlatformImpl::m_deleteLauncher = false;
  PlatformImpl::setUIProgress(0);
  for (long i = 0; i < args.count; ++i) {
    const SString& arg = args.at(i);
    bool hasValue = i + 1 < args.count;
    if (arg == "-tw:log") {
      if (hasValue) {
        setLogFileName(args.at(++i));
      } else {
        PlatformImpl::showUIMessage(messageText(MSG_LOG_FILE_NAME_MISSING));
      }
    } else if (arg == "-tw:orig") {
      if (hasValue) {
        m_origLauncherFileName = args.at(++i);
        PlatformImpl::m_deleteLauncher = true;
      } else {
        PlatformImpl::showUIMessage(SString("Missing original launcher file name."));
      }
    } else if (arg == "-tw:tempdir") {
      if (hasValue) PlatformImpl::setSystemTempDir(args.at(++i));
    } else if (arg == "-tw:silent") {
      PlatformImpl::setSilent(true);
    } else if (arg == "-tw:javahome") {
      if (hasValue) m_userJavaHome = args.at(++i);
    } else if (arg == "-tw:check") {
      checkInstallerFile();
      runFlag = false;
    } else if (arg == "-tw:extract") {
      extractAll();
      runFlag = false;
    } else if (arg == "-tw:in") {
      if (hasValue) {
        runFlag = processInputFile(args.at(++i));
      } else {
        PlatformImpl::showUIMessage(messageText(MSG_INPUT_FILE_NAME_MISSING));
        runFlag = false;
      }
    } else if (arg == "-tw:version") {
      PlatformImpl::showUIMessage(SString(kVersion));
      runFlag = false;
    } else if (arg == "-tw:javaconsole") {
      m_showJavaConsole = true;
    } else {
      m_passThroughArgs.push_back(arg);
    }
  }
  if (runFlag) {
    if (!m_inputFiles.m_loaded) loadArchive(true);
    run();
    PlatformImpl::setUIProgress(100);
    if (m_exitStatus >= 0) return m_exitStatus;
    if (m_programStatus >= 0) return m_programStatus;
  }
  return 0;
}

void Launcher::run() {
  const Instructions* instructions = m_inputFiles.m_instructions;
  if (!instructions) {
    // After "-tw:extract" the archive counts as loaded without its tag files: its script is
    // there but not read, and nothing runs. Without any script, the installer is damaged: a
    // truncated download loses the archive's trailer, so that nothing is found in it.
    if (m_inputFiles.getFirstFileOfType(FILE_TYPE_INSTRUCTIONS)) return;
    throw LauncherException(SString("This installer carries no instructions: ") +
                            m_launcherFileName + " is incomplete or damaged. Download it again.");
  }
  try {
    instructions->execute();
  } catch (const InstructionsException& e) {
    SString text("Error in instructions. ");
    text += e.message;
    text += " Line number (";
    text += convertToString(e.lineNumber);
    text += ")";
    throw LauncherException(text);
  }
}
