// The driver's run: the command line in order, the input file, the normal run and the
// top-level reporting of failures.
#include <cstdio>

#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

const char kVersion[] = "2.1";

SString messageText(MessageIdentifier id) { return PlatformImpl::getMessageText(id); }

[[maybe_unused]] LauncherException withContext(MessageIdentifier id, const LauncherException& cause) {
  return LauncherException(messageText(id) + cause.message);
}

// The archive and the input file come with the archive subsystem; until then they fail.
[[noreturn]] void archiveMissing() {
  throw LauncherException(SString("Reading the launcher archive is not available in this build."));
}
void loadArchive(bool) { archiveMissing(); }
bool processInputFile(const SString&) { archiveMissing(); }
void extractAll() { archiveMissing(); }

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
    return processCmdLine(args);
  } catch (const LauncherException& e) {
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
    loadArchive(true);
    run();
    PlatformImpl::setUIProgress(100);
  }
  return 0;
}

void Launcher::run() {}
