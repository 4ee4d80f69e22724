// Installing the JVM that the archive carries (script command "INSTALL_JVM") or one named
// by an input file (action "INSTALL_JVM"). An installer lays out a runtime in its working
// directory together with a JVM description file named "jvm".
#include "archive/file_index_entry.h"
#include "archive/launcher_input_files.h"
#include "driver/launcher.h"
#include "driver/operations_support.h"
#include "launch/shell_escape.h"
#include "platform/paths.h"
#include "tagfile/tag_file.h"

using operations::messageText;
using operations::printResult;

namespace {

const char kInstalledDescriptionName[] = "jvm";

}  // namespace

void Launcher::installJVM(InstallJVMOption option) {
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

  const SString destination = absolutePath(
      option == INSTALL_JVM_PROMPT ? PlatformImpl::promptJVMDestinationDirectory()
                                   : PlatformImpl::createTempSubDirectory());
  if (destination.empty()) return;

  const SString installerPath = installer->extract(destination);
  // The path is quoted for the shell: a typed destination may hold blanks or characters that
  // the shell would act on.
  const SString command = SString("\"") + escapeForShell(installerPath) + "\"";
  // Its output is read and dropped as it arrives; the installer is stopped with everything it
  // started when the launcher is signalled.
  ChildRunOptions options;
  options.stoppable = true;
  try {
    PlatformImpl::executeProcess(command, destination, false, true, true, nullptr, nullptr,
                                 options);
  } catch (...) {
    PlatformImpl::deleteFile(installerPath);
    throw;
  }
  PlatformImpl::deleteFile(installerPath);

  const SString descriptionPath = pathInDirectory(destination, kInstalledDescriptionName);
  if (!PlatformImpl::fileExists(descriptionPath)) {
    logMessage("Invalid bundled JVM. Missing 'jvm' file.", LOG_ERROR);
    return;
  }
  TagFile description(descriptionPath);
  description.setDynamicJVMTags(destination, descriptionPath, true);
  description.write(descriptionPath);
  setLongVariable(1, 1);
  setPathVariable(1, descriptionPath);
}

void Launcher::installJVM(bool showProgress, bool, const SString& installer,
                          const SString& givenDestination) {
  const SString destination = absolutePath(givenDestination);
  // The input file names the installer's path: the shell takes it as it is, one word.
  PlatformImpl::executeProcess(SString("\"") + escapeForShell(installer) + "\"", destination,
                               showProgress, false, true, nullptr, nullptr);
  const SString descriptionPath = pathInDirectory(destination, kInstalledDescriptionName);
  TagFile description(descriptionPath);
  description.setDynamicJVMTags(destination, descriptionPath, false);
  description.write(descriptionPath);
  printResult(descriptionPath);
}
