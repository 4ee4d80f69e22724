#include "driver/launcher.h"

#include "core/text_helpers.h"
#include "platform/paths.h"

// Defined in one place so that they are constructed in this order before main and destroyed
// in the reverse order after it.
SString Launcher::m_logFileName;
SString Launcher::m_launcherFileName;
SString Launcher::m_origLauncherFileName;
SString Launcher::m_stringVariables[10];
bool Launcher::m_pathVariables[10];
int32_t Launcher::m_numericVariables[5] = {0, 0, 0, 0, 0};
StringDeque Launcher::m_passThroughArgs;
StringDeque Launcher::m_args;
SString Launcher::m_userJavaHome;
SString Launcher::m_jvmDestination;
SString Launcher::m_applicationArchive;
bool Launcher::m_logFileInitialized = false;
bool Launcher::m_showJavaConsole = false;
int Launcher::m_exitStatus = -1;
int Launcher::m_programStatus = -1;
int Launcher::m_endSignal = 0;

void Launcher::setLogFileName(const SString& name) {
  m_logFileName = name;
  // The log is opened anew for every line, so a relative name is tied to the directory it
  // was given in.
  const SString path = absolutePath(name);
  if (!path.empty()) m_logFileName = path;
}

SString Launcher::getLauncherFileName() { return m_launcherFileName; }

SString Launcher::getOriginalLauncherFileName() { return m_origLauncherFileName; }

SString Launcher::getOriginalLauncherDir() {
  return directoryOf(m_origLauncherFileName, PathForm::kAnySystem);
}
