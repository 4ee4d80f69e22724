// The assembly of the launch command (expansion passes, class path, side files next to the
// launcher) and its run.
#include <cstdio>
#include <string>

#include "archive/file_index_entry.h"
#include "archive/launcher_archive.h"
#include "core/pointer_deques.h"
#include "core/scoped_assignment.h"
#include "core/scoped_file.h"
#include "core/string_deque.h"
#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "launch/description_tags.h"
#include "launch/jvm_description.h"
#include "launch/launch_script.h"
#include "launch/path_parameters.h"
#include "launch/shell_escape.h"
#include "platform/paths.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

// Logs one captured stream of this run (the text from `from` on): a head and a tail with the
// count of the bytes between them, or at most the first kCaptureEdgeBytes and the count of
// the rest.
void logCaptured(const SString& text, unsigned from, unsigned headLength,
                 unsigned long long leftOut) {
  const unsigned length = text.length() - from;
  unsigned long long notLogged = leftOut;
  unsigned head = length;
  if (leftOut > 0) {
    head = headLength;
  } else if (length > kCaptureEdgeBytes && headLength == 0) {
    head = kCaptureEdgeBytes;
    notLogged = length - head;
  }
  Launcher::logMessage(from == 0 && head == length ? text : text.substr(from, head), LOG_INFO);
  if (notLogged == 0) return;
  Launcher::logMessage(SString("[") + std::to_string(notLogged).c_str() + " bytes left out]",
                       LOG_INFO);
  if (leftOut > 0 && head < length) {
    Launcher::logMessage(text.substr(from + head, SString::npos), LOG_INFO);
  }
}

SString tagValue(const JVMDescription* jvm, const char* tag) {
  return jvm ? jvm->getTagFile().getTagValue(tag, 0) : SString();
}

// Calls the visitor with each line of the file; a file that cannot be read has no lines. A
// zero byte ends a line's text, as in a tag file: no text of a command holds one but the
// markers of paths.
template <typename Visitor>
void forEachLine(const SString& path, Visitor visit) {
  ScopedFile file(path.c_str(), "r");
  if (!file) return;
  FILE* stream = file.get();
  while (!std::feof(stream) && !std::ferror(stream)) {
    SString line;
    readLineFromStream(stream, line);
    const unsigned zero = line.find('\0');
    if (zero != SString::npos) {
      line.erase(zero);
      trim(line, whitespaceChars);
    }
    visit(line);
  }
}

bool isBlank(const SString& text) { return text.find_first_not_of(whitespaceChars) == SString::npos; }

void appendWithBlank(SString& list, const SString& item) {
  if (item.empty()) return;
  if (!list.empty()) list += " ";
  list += item;
}

}  // namespace

void LaunchScript::resolve(const JVMDescription& jvm, ShellCommand& shell) {
  // Every path that the launcher puts in (the home, the description file, extracted archives,
  // its own and the temporary directory's paths) stands as a marker until the last pass is
  // done, so that no delimiter in a path on disk is taken for a macro; then each becomes a
  // parameter of the shell.
  const ScopedAssignment<const JVMDescription*> expanding(m_jvm, &jvm);
  SString command = MacroHandler::resolve(m_command, '%');
  command = resolveTags(&jvm, command);
  command = MacroHandler::resolve(command, '#');
  shellCommand(command, m_name, shell);
}

SString LaunchScript::resolve(const JVMDescription& jvm) {
  ShellCommand shell;
  resolve(jvm, shell);
  return shell.text;
}

SString LaunchScript::sideFileName(const char* extension) const {
  // Only a name with a directory part loses its extension.
  SString name = Launcher::getOriginalLauncherFileName();
  const SString last = nameOf(name, PathForm::kAnySystem);
  const unsigned dot = last.rfind('.');
  if (last.length() < name.length() && dot != SString::npos)
    name.erase(name.length() - last.length() + dot);
  name += extension;
  return name;
}

SString LaunchScript::buildJVMClasspath() const { return tagValue(m_jvm, jvm_tags::kJvmClasspath); }

void LaunchScript::addToClasspath(const JVMDescription* jvm, SString& classPath,
                                  const SString& entry) const {
  // A path counts as the text it stands for: an empty one is no entry either.
  if (entry.empty() || withPathsAsTheyAre(entry).empty()) return;
  if (!classPath.empty()) classPath += tagValue(jvm, jvm_tags::kClasspathSeparator);
  classPath += entry;
}

SString LaunchScript::buildRuntimeClasspath(const JVMDescription* jvm,
                                            const char* extension) const {
  SString classPath;
  forEachLine(sideFileName(extension),
              [&](const SString& line) { addToClasspath(jvm, classPath, line); });
  return classPath;
}

SString LaunchScript::buildRuntimeSystemProps(const JVMDescription* jvm) const {
  SString props;
  forEachLine(sideFileName(".sp"), [&](const SString& line) {
    const unsigned equals = line.find('=', 0);
    if (equals == SString::npos) return;
    appendWithBlank(
        props, makeSystemProp(jvm, line.substr(0, equals), line.substr(equals + 1, SString::npos)));
  });
  return props;
}

SString LaunchScript::buildRuntimeJavaArgs(const JVMDescription* jvm) const {
  SString javaArgs;
  forEachLine(sideFileName(".ja"), [&](const SString& line) {
    appendWithBlank(javaArgs, resolveTags(jvm, line));
  });
  return javaArgs;
}

SString LaunchScript::buildJARClasspath() const {
  SString classPath;
  if (!m_archiveClasspath) return classPath;
  if (m_classpathArchives == nullptr) return classPath;
  const SString directory = PlatformImpl::createTempSubDirectory();
  m_classpathArchives->forEachFileOfType(
      FILE_TYPE_CLASSPATH_JAR, [&](const FileIndexEntry& entry) {
        addToClasspath(m_jvm, classPath, pathMarker(entry.extract(directory), "%CP%()"));
      });
  return classPath;
}

SString LaunchScript::classPathFunction(const StringDeque& args) const {
  const bool environmentMode = tagValue(m_jvm, jvm_tags::kUseCpEnvVar).compare("1") == 0;

  SString classPath = buildRuntimeClasspath(m_jvm, ".cp1");
  addToClasspath(m_jvm, classPath, buildJVMClasspath());
  addToClasspath(m_jvm, classPath, buildRuntimeClasspath(m_jvm, ".cp"));
  for (long i = 0; i < args.count; ++i) {
    SString entry = args.at(i);
    if (environmentMode) stripQuotes(entry);
    addToClasspath(m_jvm, classPath, entry);
  }
  if (!m_expandingArchive) {
    SString archive;
    {
      const ScopedAssignment<bool> expandingArchive(m_expandingArchive, true);
      archive = MacroHandler::resolve(m_archiveEntry, '%');
    }
    if (environmentMode) stripQuotes(archive);
    addToClasspath(m_jvm, classPath, archive);
  }
  if (m_archiveClasspath) addToClasspath(m_jvm, classPath, buildJARClasspath());
  addToClasspath(m_jvm, classPath, buildRuntimeClasspath(m_jvm, ".cp2"));

  if (environmentMode) {
    // No shell reads the variable: the paths in it are as they are.
    classPath = withPathsAsTheyAre(classPath);
    const SString variable = tagValue(m_jvm, jvm_tags::kCpEnvVar);
    if (!variable.empty()) {
      PlatformImpl::setEnvironmentVariable(variable, classPath);
      Launcher::logMessage(SString("Set env var ") + variable + " to " + classPath + "\n",
                           LOG_INFO);
    } else {
      Launcher::logMessage(
          "If USE_CP_ENV_VAR is set to 1 in the jvm file, then the jvm file should also "
          "define CP_ENV_VAR.",
          LOG_ERROR);
    }
    return SString();
  }
  if (classPath.empty()) return SString();
  return tagValue(m_jvm, jvm_tags::kClasspath) + classPath;
}

void LaunchScript::prepare(const JVMDescription& jvm, const StringDeque* extraArguments,
                           bool consoleRequest, LaunchRun& run) {
  const SString noCommand = catalogMessage(CATALOG_LAUNCH_SCRIPT_NO_COMMAND, m_name);
  if (isBlank(m_command)) throw LauncherException(noCommand);
  resolve(jvm, run.shell);
  if (isBlank(run.shell.text)) throw LauncherException(noCommand);
  SString& command = run.shell.text;

  if (m_autoSetWorkingDir) {
    run.directory = directoryOf(Launcher::getLauncherFileName());
  }

  if (extraArguments) {
    for (long i = 0; i < extraArguments->count; ++i) {
      command += " \"";
      command += escapeForShell(extraArguments->at(i));
      command += "\"";
    }
  }

  SString line = SString("Executing launch script command: ") + command;
  // The directory named is the one the command really runs in.
  if (!run.directory.empty())
    line += SString(" in working directory ") + run.directory;
  else
    line += SString(" in current working directory ") + currentWorkingDirectory();
  Launcher::logMessage(line, LOG_INFO);
  // The paths, readable, one a line.
  for (long i = 0; i < run.shell.environment.count; ++i)
    Launcher::logMessage(SString("  ") + run.shell.environment.at(i), LOG_INFO);

  PlatformImpl::setEnvironmentVariable("JAVA_HOME",
                                       jvm.getTagFile().getTagValue(jvm_tags::kJvmHome, 0));

  run.display = m_displayConsole || consoleRequest;
  run.capture = !run.display && m_logOutput;
}

void LaunchScript::logOutput(const SString& standardOutput, unsigned outFrom,
                             const SString& standardError, unsigned errFrom,
                             const ChildRunResult& result) const {
  const bool edges = m_runOptions.captureMode == CAPTURE_HEAD_AND_TAIL;
  Launcher::logMessage("Output from the launch script execution", LOG_INFO);
  Launcher::logMessage("StdOut:", LOG_INFO);
  logCaptured(standardOutput, outFrom, edges ? result.headLength[0] : 0, result.leftOut[0]);
  Launcher::logMessage("ErrOut:", LOG_INFO);
  logCaptured(standardError, errFrom, edges ? result.headLength[1] : 0, result.leftOut[1]);
}

int LaunchScript::execute(const JVMDescription& jvm, const StringDeque* extraArguments,
                          bool consoleRequest) {
  LaunchRun run;
  prepare(jvm, extraArguments, consoleRequest, run);
  const unsigned outFrom = m_stdOut.length();
  const unsigned errFrom = m_stdErr.length();
  m_runResult = ChildRunResult();
  ChildRunOptions options = m_runOptions;
  options.environment = &run.shell.environment;
  m_runResult = PlatformImpl::executeProcess(run.shell.text, run.directory, run.display,
                                             run.capture, true, &m_stdOut, &m_stdErr, options);
  if (run.capture) logOutput(m_stdOut, outFrom, m_stdErr, errFrom, m_runResult);
  return m_runResult.status;
}
