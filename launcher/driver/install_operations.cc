// Installing the JVM that the archive carries (script command "INSTALL_JVM") or one named
// by an input file (action "INSTALL_JVM"). An installer lays out a runtime in its working
// directory together with a JVM description file named "jvm". Each step is logged: the
// installer, the destination, and how the installer ended.
#include <memory>

#include "archive/file_index_entry.h"
#include "driver/install_destination.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "driver/operations_support.h"
#include "launch/shell_escape.h"
#include "platform/paths.h"
#include "tagfile/tag_file.h"

using operations::exitDescription;
using operations::messageText;
using operations::printResult;

namespace {

const char kInstalledDescriptionName[] = "jvm";

// The directory that option 2 installs into: "-tw:jvmdest", else the user's answer.
SString chosenDestination(const SString& defaultDestination) {
  if (!Launcher::m_jvmDestination.empty()) {
    Launcher::logMessage(SString("INSTALL_JVM: the destination is given with -tw:jvmdest: ") +
                         Launcher::m_jvmDestination);
    return Launcher::m_jvmDestination;
  }
  return PlatformImpl::promptJVMDestinationDirectory(defaultDestination);
}

// Runs the installer program in the destination and waits for it; logs the step.
ChildRunResult runInstaller(const SString& command, const SString& name,
                            const SString& destination, bool displayConsole, bool capture,
                            const ChildRunOptions& options) {
  Launcher::logMessage(SString("INSTALL_JVM: running the JVM installer ") + name + " in " +
                       destination);
  const ChildRunResult result = PlatformImpl::executeProcess(
      command, destination, displayConsole, capture, true, nullptr, nullptr, options);
  Launcher::logMessage(SString("INSTALL_JVM: the JVM installer ") + name + " in " + destination +
                           " " + exitDescription(result.status),
                       result.status == 0 ? LOG_INFO : LOG_WARNING);
  return result;
}

// The installer extracted into the destination: deleted when its run ends, however it ends,
// and before the destination's directories are taken back, which go only when empty.
class ExtractedInstaller {
 public:
  explicit ExtractedInstaller(const SString& path) : m_path(path) {}
  ~ExtractedInstaller() { PlatformImpl::deleteFile(m_path); }
  ExtractedInstaller(const ExtractedInstaller&) = delete;
  ExtractedInstaller& operator=(const ExtractedInstaller&) = delete;

  const SString& path() const { return m_path; }

 private:
  SString m_path;
};

// The directories made for an installation (none for a null destination), taken back when
// the installation ends before keep(): a failure, or an installer that wrote no description.
class PendingDestination {
 public:
  explicit PendingDestination(InstallDestination* made) : m_made(made) {}
  ~PendingDestination() {
    if (m_made) m_made->removeCreated();
  }
  PendingDestination(const PendingDestination&) = delete;
  PendingDestination& operator=(const PendingDestination&) = delete;

  void keep() { m_made = nullptr; }

 private:
  InstallDestination* m_made;
};

}  // namespace

void Launcher::installJVM(InstallJVMOption option, const SString& defaultDestination) {
  setLongVariable(1, 0);
  setStringVariable(1, SString());
  if (option == INSTALL_JVM_TEMP_HIDDEN) {
    PlatformImpl::hideUI(0);
  } else {
    PlatformImpl::showUI();
    PlatformImpl::setUIStatus(UI_STATUS_PREPARING_JVM);
  }

  const FileIndexEntry* installer = m_inputFiles.getFirstFileOfType(FILE_TYPE_JVM_INSTALLER);
  if (!installer) throw LauncherException(messageText(MSG_NO_JVM_INSTALLER));

  const bool chosen = option == INSTALL_JVM_PROMPT;
  const SString destination = absolutePath(
      chosen ? chosenDestination(defaultDestination) : PlatformImpl::createTempSubDirectory());
  if (destination.empty()) {
    logMessage("INSTALL_JVM: no destination directory was given; no JVM is installed.");
    return;
  }
  // A directory that the user chose is made when missing; a temporary one exists already.
  std::unique_ptr<InstallDestination> made;
  if (chosen) made.reset(new InstallDestination(destination));
  PendingDestination pending(made.get());

  {
    // Into a directory of the user's: a file of the installer's name there stays untouched.
    const ExtractedInstaller extracted(installer->extract(destination, chosen));
    // The path is quoted for the shell: a typed destination may hold blanks or characters
    // that the shell would act on.
    const SString command = SString("\"") + escapeForShell(extracted.path()) + "\"";
    // Its output is read and dropped as it arrives; the installer is stopped with everything
    // it started when the launcher is signalled.
    ChildRunOptions options;
    options.stoppable = true;
    runInstaller(command, installer->m_fileName, destination, false, true, options);
  }

  const SString descriptionPath = pathInDirectory(destination, kInstalledDescriptionName);
  if (!PlatformImpl::fileExists(descriptionPath)) {
    logMessage("Invalid bundled JVM. Missing 'jvm' file.", LOG_ERROR);
    return;
  }
  // The destination holds what the installer laid out: it stays, whatever follows.
  pending.keep();
  TagFile description(descriptionPath);
  description.setDynamicJVMTags(destination, descriptionPath, true);
  description.write(descriptionPath);
  setLongVariable(1, 1);
  setPathVariable(1, descriptionPath);
  logMessage(SString("INSTALL_JVM: installed the JVM described by ") + descriptionPath);
}

void Launcher::installJVM(bool showProgress, bool, const SString& installer,
                          const SString& givenDestination) {
  const SString destination = absolutePath(givenDestination);
  InstallDestination made(destination);
  PendingDestination pending(&made);
  const SString descriptionPath = pathInDirectory(destination, kInstalledDescriptionName);
  // The input file names the installer's path: the shell takes it as it is, one word.
  runInstaller(SString("\"") + escapeForShell(installer) + "\"", installer, destination,
               showProgress, false, ChildRunOptions());
  TagFile description(descriptionPath);
  description.setDynamicJVMTags(destination, descriptionPath, false);
  description.write(descriptionPath);
  pending.keep();
  printResult(descriptionPath);
}
