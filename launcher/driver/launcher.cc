// The driver's run: the instruction script and the top-level reporting of failures. The
// command line is read in command_line.cc.
#include "archive/archive_format.h"
#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "launch/launch_script.h"
#include "platform/platform_impl.h"
#include "platform/termination.h"
#include "script/instructions.h"

namespace {

// The launcher ends by the termination signal it received: the clean-up runs first, then
// main raises the signal again.
int endBySignal() {
  Launcher::m_endSignal = termination::requestedSignal();
  Launcher::logMessage(SString("Ended by signal ") + convertToString(Launcher::m_endSignal) + ".",
                       LOG_WARNING);
  return 128 + Launcher::m_endSignal;
}

// The launch script's "APPLICATION_ARCHIVE" is the launcher operation of that name.
const SString& applicationArchive(const SString* name) {
  return name == nullptr ? Launcher::getApplicationArchive()
                         : Launcher::getApplicationArchive(*name);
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
  LaunchScript::setApplicationArchiveSource(applicationArchive);
  for (long i = 0; i < args.count; ++i) m_args.push_back(args.at(i));
  try {
    const int status = processCmdLine(args);
    // Work that a signal cut short may have ended quietly (a walk stops, an extraction
    // fails); the run still ends by the signal.
    if (termination::requestedSignal() != 0) return endBySignal();
    // A script that ends with a failing EXIT has usually said why (MESSAGE, a failure
    // message): in silent mode that goes to standard error now.
    if (status != 0 && status == m_exitStatus) PlatformImpl::reportSilencedMessages();
    return status;
  } catch (const TerminationRequest& request) {
    if (request.programStatus != TerminationRequest::kNoProgram) return request.programStatus;
    return endBySignal();
  } catch (const LauncherException& e) {
    if (termination::requestedSignal() != 0) return endBySignal();
    PlatformImpl::showUIFailure(e.message);
    logMessage(e.message, LOG_ERROR);
  } catch (...) {
    // Every subsystem reports failures as LauncherException; anything else is a failure
    // all the same, and ending here lets the clean-up run.
    const SString text = catalogMessage(CATALOG_UNEXPECTED_FAILURE);
    PlatformImpl::showUIFailure(text);
    logMessage(text, LOG_ERROR);
  }
  return 1;
}

void Launcher::run() {
  const Instructions* instructions = m_inputFiles.m_instructions;
  if (!instructions) {
    // After "-tw:extract" the archive counts as loaded without its tag files: its script is
    // there but not read, and nothing runs. Without any script, the installer is damaged: a
    // truncated download loses the archive's trailer, so that nothing is found in it.
    if (m_inputFiles.getFirstFileOfType(FILE_TYPE_INSTRUCTIONS)) return;
    throw LauncherException(catalogMessage(CATALOG_INSTALLER_INCOMPLETE, m_launcherFileName));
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
