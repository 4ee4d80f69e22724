// The console's first status line ("INITIALIZE_UI"), the author's messages ("MESSAGE"),
// launching the installer's Java program
// ("LAUNCH", "ILAUNCH"), the run's exit status ("EXIT"), handing over to an embedded
// launcher ("EXECUTE_LAUNCHER") and providing the application archive (the launch script's
// "APPLICATION_ARCHIVE" function).
#include <cstdio>

#include "archive/file_index_entry.h"
#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "driver/embedded_launcher.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "driver/operations_support.h"
#include "jvm/jvm_file.h"
#include "launch/launch_script.h"
#include "platform/paths.h"
#include "platform/termination.h"
#include "tagfile/tag_file.h"

using operations::exitDescription;
using operations::messageText;

namespace {

void logProgramEnd(int status) {
  Launcher::logMessage(SString("The launched program ") + exitDescription(status) + ".");
}

void launchWith(const JVMFile& jvmFile, short seconds) {
  if (seconds > 0) {
    PlatformImpl::setUIStatus(UI_STATUS_RUNNING);
    PlatformImpl::setUISubStatus(UI_SUBSTATUS_NONE, SString());
  }
  PlatformImpl::hideUI(seconds);
  try {
    Launcher::m_programStatus = Launcher::m_inputFiles.m_launchScript->execute(
        jvmFile, &Launcher::m_passThroughArgs, Launcher::m_showJavaConsole);
  } catch (const TerminationRequest& request) {
    // The launcher was signalled while the program ran: the program has ended all the same.
    if (request.programStatus != TerminationRequest::kNoProgram) {
      logProgramEnd(request.programStatus);
    }
    throw;
  }
  logProgramEnd(Launcher::m_programStatus);
}

[[noreturn]] void throwWriteError(int error, const SString& path) {
  throw LauncherException(writeFailureMessage(error, path));
}

}  // namespace

void Launcher::setExitStatus(long status) { m_exitStatus = static_cast<int>(status); }

void Launcher::initializeUI() {
  PlatformImpl::setUIStatus(UI_STATUS_INITIALIZING);
  PlatformImpl::setUISubStatus(UI_SUBSTATUS_NONE, SString());
  PlatformImpl::showUI();
}

void Launcher::showMessage(const SString& text) {
  logMessage(SString("MESSAGE: ") + text);
  PlatformImpl::showUIMessage(text);
}

void Launcher::launch(const SString& jvmFilePath, short seconds) {
  if (!m_inputFiles.m_launchScript) return;
  TagFile description(jvmFilePath);
  JVMFile jvmFile(description);
  launchWith(jvmFile, seconds);
}

void Launcher::ilaunch(long fileId, short seconds) {
  const FileIndexEntry* entry = m_inputFiles.getFile(fileId);
  if (!m_inputFiles.m_launchScript || !LauncherInputFiles::isLoadedJVMDescription(entry)) {
    logMessage(
        "Unable to launch the internal launch script with the internal JVM file. Either the "
        "launch script or the JVM file is missing from the launcher.",
        LOG_ERROR);
    return;
  }
  JVMFile jvmFile(*entry->m_tagFile);
  launchWith(jvmFile, seconds);
}

void Launcher::executeEmbeddedLauncher(long position) {
  const FileIndexEntry* entry = m_inputFiles.getFileAt(position);
  if (!entry || entry->m_fileType != FILE_TYPE_EMBEDDED_LAUNCHER) {
    logMessage("Unable to execute the embedded launcher.", LOG_ERROR);
    return;
  }
  const SString directory = PlatformImpl::createTempSubDirectory();
  // The directory stays listed until the extraction has worked: a failing extraction leaves
  // it to this run's clean-up. From then on the embedded launcher removes it when it ends.
  const SString program = entry->extract(directory);
  PlatformImpl::removeDirFromCleanupList(directory);

  StringDeque arguments;
  arguments.push_back(program);
  arguments.push_back(SString("-tw:orig"));
  arguments.push_back(m_launcherFileName);
  for (long i = 0; i < m_args.count; ++i) arguments.push_back(m_args.at(i));
  handOverToEmbeddedLauncher(arguments, directory);

  // Still here: the embedded launcher could not be started, so this run cleans up its
  // directory after all.
  PlatformImpl::addDirToCleanupList(directory);
  logMessage("Unable to execute the embedded launcher.", LOG_ERROR);
}

const SString& Launcher::getApplicationArchive() {
  if (!m_applicationArchive.empty()) return m_applicationArchive;
  const SString directory = PlatformImpl::createTempSubDirectory();
  m_inputFiles.forEachFileOfType(FILE_TYPE_APPLICATION_ARCHIVE, [&](const FileIndexEntry& entry) {
    m_applicationArchive = entry.extract(directory);
  });
  return m_applicationArchive;
}

const SString& Launcher::getApplicationArchive(const SString& name) {
  if (!m_applicationArchive.empty()) return m_applicationArchive;
  const SString source = pathInDirectory(getOriginalLauncherDir(), name);
  const SString target = pathInDirectory(PlatformImpl::createTempSubDirectory(),
                                         nameOf(name, PathForm::kAnySystem));

  ScopedFile in(source.c_str(), "rb");
  if (!in) return m_applicationArchive;
  ScopedFile out(target.c_str(), "wb");
  if (!out) return m_applicationArchive;
  // A read that fails before the end leaves a copy cut short: it is reported as well.
  const StreamCopyResult copy = copyStream(in.get(), out.get(), -1);
  int error = copy.writeError ? copy.writeError : copy.readError;
  in.close();
  // Buffered bytes reach the disk only here; a failure now is as bad as one while copying.
  const int closed = out.closeWritten();
  if (error == 0) error = closed;
  if (error != 0) throwWriteError(error, target);
  // Only a complete copy becomes the application archive that later calls return.
  m_applicationArchive = target;
  return m_applicationArchive;
}
