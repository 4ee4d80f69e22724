// LaunchScript: the template of a Java command and its expansion into a shell command for a
// chosen JVM description, in three passes: the "%" functions (class path, system properties,
// Java arguments, launcher paths, ...), then the description's "@" macros, then the "#"
// environment variables. execute() runs the command and logs what it printed.
#ifndef LAUNCHER_LAUNCH_LAUNCH_SCRIPT_H
#define LAUNCHER_LAUNCH_LAUNCH_SCRIPT_H

#include "core/sstring.h"
#include "launch/macro_handler.h"
#include "launch/path_parameters.h"
#include "platform/platform_impl.h"

class JVMDescription;
class LauncherArchive;
class StringDeque;
class TagFile;

// A command as execute() runs it: fully expanded, with the extra arguments and the paths it
// takes from its environment, the directory it runs in (empty: the current one), and whether
// it shows a console or is captured.
struct LaunchRun {
  ShellCommand shell;
  SString directory;
  bool display = false;
  bool capture = false;
};

class LaunchScript final : public MacroHandler {
 public:
  // From a launch script tag file ("COMMAND", "DISPLAY_CONSOLE", "AUTO_SET_WORKING_DIR",
  // "DESC", "ARCHIVE"); the class path also gets the archive's class-path archives.
  LaunchScript(const TagFile& script, bool logOutput);
  // From a command template; no console, working directory set automatically.
  LaunchScript(const SString& command, bool logOutput, bool archiveClasspath);

  // Expands one "%" function or one "#" environment macro in place.
  void processMacro(SString& text, char delimiter, unsigned start, unsigned& end) const override;
  using MacroHandler::resolve;

  // Parses a parenthesised list of double-quoted arguments from the position, which ends
  // just behind the closing parenthesis.
  void getArguments(const SString& text, unsigned& position, StringDeque& args) const;

  SString makeSystemProp(const JVMDescription* jvm, const SString& name,
                         const SString& value) const;

  // Reads every "%" function of the command and of "ARCHIVE" as an expansion would (names,
  // argument lists, argument counts) without computing any, and raises the error the
  // expansion would raise. For authoring checks: nothing is extracted or run.
  void checkFunctions() const;

  // Logs the command being expanded and raises "Launch script error: " + message.
  [[noreturn]] void throwException(const SString& text, const char* message) const;

  // The names of the "%" functions, in the function table's order: what the copies of the
  // language kept outside the code (the authors' guide, the fuzz dictionary) are held to.
  static void functionNames(StringDeque& names);

  // Expands the command for the description, appends the extra arguments (each quoted for
  // the shell), sets JAVA_HOME and runs the command, waiting for it to end, with the paths in
  // its environment. Returns the command's exit status. A script whose command is empty (or
  // expands to nothing) fails with "The launch script <name> has no COMMAND." and runs
  // nothing: the extra arguments are never a command.
  int execute(const JVMDescription& jvm, const StringDeque* extraArguments, bool consoleRequest);
  // The fully expanded command: the text for the shell, with a parameter reference in the
  // place of each path, and the environment entries that hold the paths.
  void resolve(const JVMDescription& jvm, ShellCommand& command);
  // The two halves of execute() for a caller that runs the command itself (the verification
  // of candidates side by side): everything before the run, logged as execute() logs it, and
  // the log of the captured output after it (the texts from the positions given on).
  void prepare(const JVMDescription& jvm, const StringDeque* extraArguments, bool consoleRequest,
               LaunchRun& run);
  void logOutput(const SString& standardOutput, unsigned outFrom, const SString& standardError,
                 unsigned errFrom, const ChildRunResult& result) const;
  // Its text alone.
  SString resolve(const JVMDescription& jvm);

  // Where "APPLICATION_ARCHIVE" takes its path from: with a null name the archive's own
  // application archive, with a name the file of that name beside the original launcher. The
  // driver names the launcher operation (Launcher::getApplicationArchive) here before any
  // script runs; without a source the function gives nothing.
  using ApplicationArchiveSource = const SString& (*)(const SString* name);
  static void setApplicationArchiveSource(ApplicationArchiveSource source);

  // The builders and functions give the paths that the launcher puts in (extracted archives,
  // the description's home and file, ...) as markers (launch/path_parameters.h);
  // resolve() turns them into parameters at its end.
  SString buildJVMClasspath() const;
  SString buildRuntimeClasspath(const JVMDescription* jvm, const char* extension) const;
  SString buildRuntimeSystemProps(const JVMDescription* jvm) const;
  SString buildRuntimeJavaArgs(const JVMDescription* jvm) const;
  SString buildJARClasspath() const;
  void addToClasspath(const JVMDescription* jvm, SString& classPath, const SString& entry) const;

  // The tag file's name for a script read from one; empty for one made from a text.
  const SString& getName() const { return m_name; }
  const SString& getCommand() const { return m_command; }
  const SString& getDescription() const { return m_description; }
  const SString& getArchiveEntry() const { return m_archiveEntry; }
  bool getLogOutput() const { return m_logOutput; }
  bool getDisplayConsole() const { return m_displayConsole; }
  bool getAutoSetWorkingDir() const { return m_autoSetWorkingDir; }
  bool getArchiveClasspath() const { return m_archiveClasspath; }
  // The launcher's archive, whose class-path archives the class path gets while archive class
  // path is on; not owned. Without one (the default) there are none.
  void setClasspathArchives(const LauncherArchive* archive) { m_classpathArchives = archive; }
  // How the command is run: a script from a tag file (the Java program) keeps the head and
  // tail of captured output; one from a text keeps all of it unless told otherwise.
  void setRunOptions(const ChildRunOptions& options) { m_runOptions = options; }
  // How the last run ended.
  const ChildRunResult& getRunResult() const { return m_runResult; }
  const SString& getStdOut() const { return m_stdOut; }
  const SString& getStdErr() const { return m_stdErr; }

 private:
  struct FunctionRow;
  // The function table (launch_script.cc), ended by a row without a name.
  static const FunctionRow* functionRows();
  // The row of the "%" function of that name; null when there is none.
  static const FunctionRow* findFunction(const SString& name);
  SString classPathFunction(const StringDeque& args) const;
  SString sideFileName(const char* extension) const;
  // The text with the description's "@" macros expanded, the paths among them as markers.
  SString resolveTags(const JVMDescription* jvm, const SString& text) const;
  // The message completed with " (near character N)", N counted as if each path stood in the
  // text in place of its marker.
  SString nearCharacter(const char* message, unsigned position, const SString& text) const;

  SString m_name;
  SString m_command;
  bool m_logOutput;
  bool m_displayConsole;
  bool m_autoSetWorkingDir;
  SString m_stdOut;
  SString m_stdErr;
  // The state of an expansion in progress, each set for its length with a ScopedAssignment
  // (core/scoped_assignment.h), so that no way out of an expansion leaves it behind.
  // The description being expanded for; null outside resolve().
  const JVMDescription* m_jvm;
  bool m_archiveClasspath;
  const LauncherArchive* m_classpathArchives = nullptr;
  SString m_description;
  SString m_archiveEntry;
  ChildRunOptions m_runOptions;
  ChildRunResult m_runResult;
  // Set while "ARCHIVE" is being expanded: a class-path function inside it leaves the archive
  // entry out instead of expanding it again without end.
  mutable bool m_expandingArchive = false;
  // Set during checkFunctions(): each function is read, then replaced by nothing.
  mutable bool m_checkingOnly = false;
};

#endif
