// Launcher: the driver class. Its state is entirely static and shared by every subsystem of
// the launcher; its operations are static functions. main creates one instance for the
// length of the run, and the instance's destruction runs the platform clean-up.
//
// Where the pieces live:
//   launcher_state.cc  every static member but m_inputFiles (in this order of construction),
//                      setLogFileName and the launcher-path queries
//   input_files.cc     m_inputFiles, apart so that a user of the log or the variables does not
//                      pull in the whole archive subsystem; launcher_input_files.* its class
//   log.cc             logMessage, writeLogLines and HeldLogLines, the log used by every
//                      subsystem
//   variables.cc       the script variables S1-S10 and N1-N5
//   command_line.cc    processCmdLine: the "-tw:" options (one table row each, with the
//                      text of -tw:help) and the input file
//   launcher.cc        the instance, process and run
//   *_operations.cc    the launcher operations (library launcher_operations):
//                      jvm_operations.cc (find, verify, search), install_operations.cc,
//                      launch_operations.cc (console start, MESSAGE, launch, embedded
//                      launcher, application archive); embedded_launcher.cc the hand-over;
//                      install_destination.cc the directory that INSTALL_JVM 2 installs into
//   main.cc            the entry point; launcher_path.cc finds the running executable
// Single-threaded: nothing here is locked.
#ifndef LAUNCHER_DRIVER_LAUNCHER_H
#define LAUNCHER_DRIVER_LAUNCHER_H

#include <cstdint>

#include "core/launcher_exception.h"
#include "core/sstring.h"
#include "core/string_deque.h"

class LauncherInputFiles;
class TagFile;

// The kind of a log line and its prefix. Any other value writes the line without prefix.
enum LogMessageType : int {
  LOG_INFO = 0,     // no prefix
  LOG_WARNING = 1,  // "WARNING: "
  LOG_ERROR = 2     // "ERROR: "
};

// Where installJVM(option) puts the JVM.
enum InstallJVMOption {
  INSTALL_JVM_TEMP_HIDDEN = 0,  // output switch off, new temporary directory
  INSTALL_JVM_TEMP_SHOWN = 1,   // output switch on, new temporary directory
  INSTALL_JVM_PROMPT = 2        // output switch on, directory typed by the user
};

class Launcher {
 public:
  Launcher();
  // Runs the platform clean-up; swallows whatever it throws.
  ~Launcher();

  // Entry, command line and log.
  static int process(StringDeque& args, const SString& launcherPath);
  static int processCmdLine(const StringDeque& args);
  static void run();
  static void logMessage(const SString& text, LogMessageType type = LOG_INFO);
  static void logMessage(const char* text, LogMessageType type = LOG_INFO);
  // While one lives, log lines are appended to its text (each with its prefix and a line
  // feed) instead of being written, so that work done side by side is logged in its order
  // afterwards, with writeLogLines. Nothing is held while there is no log file. At its end
  // the hold that was there before comes back.
  class HeldLogLines {
   public:
    explicit HeldLogLines(SString& lines);
    ~HeldLogLines();
    HeldLogLines(const HeldLogLines&) = delete;
    HeldLogLines& operator=(const HeldLogLines&) = delete;

   private:
    SString* m_outer;
  };
  static void writeLogLines(const SString& lines);
  static void setLogFileName(const SString& name);
  static SString getLauncherFileName();
  static SString getOriginalLauncherFileName();
  // Everything before the last slash or backslash of the original launcher's path; empty
  // when it has neither.
  static SString getOriginalLauncherDir();

  // Launcher operations.
  static void findJVM(bool showProgress, bool showFailMsg);
  static void initializeUI();
  // "MESSAGE": shows the author's text on the console and logs it.
  static void showMessage(const SString& text);
  // With INSTALL_JVM_PROMPT, the destination is the one given with "-tw:jvmdest", else the
  // user's answer; a default directory is offered by the question and taken on an empty line.
  static void installJVM(InstallJVMOption option, const SString& defaultDestination = SString());
  static void installJVM(bool showProgress, bool showFailMsg, const SString& installer,
                         const SString& destination);
  static void launch(const SString& jvmFilePath, short seconds);
  static void ilaunch(long fileId, short seconds);
  static void executeEmbeddedLauncher(long position);
  // "EXIT": the status the launcher ends with once the script has ended (0 to 255).
  static void setExitStatus(long status);
  static void verifyJVM(bool showProgress, bool showFailMsg, long fileId);
  static void verifyJVM(bool showProgress, bool showFailMsg, TagFile& description,
                        const SString& home);
  static void verifyJVM(bool showProgress, bool showFailMsg, const SString& jvmFilePath,
                        const SString& home);
  static void search(bool showProgress, bool showFailMsg);
  static void searchAll(bool showProgress, bool showFailMsg);
  static const SString& getApplicationArchive();
  static const SString& getApplicationArchive(const SString& name);

  // Script variables: S1 to S10 and N1 to N5. An invalid number throws LauncherException
  // before anything changes.
  static bool isValidStringVariable(long n);
  static bool isValidLongVariable(long n);
  static SString getStringVariable(long n);
  static void setStringVariable(long n, const SString& value);
  // A path that an operation found or wrote (a JVM home, a description file): expressions
  // insert it as it is, so that an at-sign in it is never read as a variable reference. A
  // later setStringVariable of the same variable makes it plain text again.
  static void setPathVariable(long n, const SString& path);
  static bool holdsPath(long n);
  static long getLongVariable(long n);
  static void setLongVariable(long n, long value);

  // The shared state, in order of construction.
  static SString m_logFileName;
  static SString m_launcherFileName;
  static SString m_origLauncherFileName;
  static SString m_stringVariables[10];
  static bool m_pathVariables[10];  // which of them hold a path set by setPathVariable
  static int32_t m_numericVariables[5];
  static LauncherInputFiles m_inputFiles;  // the loaded archive
  static StringDeque m_passThroughArgs;
  static StringDeque m_args;
  static SString m_userJavaHome;
  // "-tw:jvmdest": where INSTALL_JVM 2 installs without asking; empty when not given.
  static SString m_jvmDestination;
  static SString m_applicationArchive;
  static bool m_logFileInitialized;
  static bool m_showJavaConsole;
  // The run's exit status beyond success and failure: the one EXIT gave, else that of the
  // last program run by LAUNCH or ILAUNCH; -1 while there is none.
  static int m_exitStatus;
  static int m_programStatus;
  // The termination signal that the launcher ends by after its clean-up; 0 for none.
  static int m_endSignal;

 private:
  static SString* m_heldLogLines;  // the text of the innermost HeldLogLines, or null
};

#endif  // LAUNCHER_DRIVER_LAUNCHER_H
