// The launch script's construction and its function language.
#include "launch/launch_script.h"

#include "core/pointer_deques.h"
#include "core/scoped_assignment.h"
#include "core/string_deque.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "launch/description_tags.h"
#include "launch/jvm_description.h"
#include "launch/launch_script_tags.h"
#include "launch/path_parameters.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

// Expands the "%" functions and the "#" environment macros of a launch command, one occurrence per
// call of processMacro(). That method finds the function's row in a table, has getArguments() read
// the parenthesised list, checks the count and puts the handler's result in the place of the call.
// Handlers take the description from m_jvm, which is null outside an expansion. Paths that the
// launcher puts in travel as markers, so searches pass over them and error positions count them at
// their real length. The application archive's path comes from one source shared by the whole
// process, to be named before a command that needs it is expanded.
LaunchScript::ApplicationArchiveSource g_applicationArchiveSource = nullptr;

// Without a description the answer is the empty text, the same as for a tag that is not set.
SString tagValue(const JVMDescription* jvm, const char* tag) {
  return jvm ? jvm->getTagFile().getTagValue(tag, 0) : SString();
}

// Every occurrence of search replaced, scanning on behind each inserted replacement. An
// empty search text would match at the same place without end: the subject stays as it is.
// A path is no text to search: the search runs between the markers of paths.
SString replaceAll(const SString& search, const SString& replacement, const SString& subject) {
  if (search.empty()) return subject;
  SString result;
  for (unsigned i = 0; i < subject.length();) {
    PathMarker marker;
    if (readPathMarker(subject, i, marker)) {
      result.append(subject, i, marker.length);
      i += marker.length;
      continue;
    }
    // A marker can only begin at a NUL byte, so the stretch ends before the next one. Looking from
    // i + 1 keeps the loop moving when the byte at i is a NUL that begins no marker.
    unsigned end = subject.find('\0', i + 1);
    if (end == SString::npos) end = subject.length();
    SString stretch = subject.substr(i, end - i);
    unsigned p = stretch.find(search, 0);
    while (p != SString::npos) {
      stretch.replace(p, search.length(), replacement);
      // Going on behind the replacement makes "a" to "aa" in "banana" end: the match at 1 gives
      // "baanana", the search resumes at 3, and the result is "baanaanaa".
      p = stretch.find(search, p + replacement.length());
    }
    result += stretch;
    i = end;
  }
  return result;
}

}  // namespace

// One row per "%" function: its name, how many arguments it takes, the error for another
// count, and what it expands to. A new function is one more row.
struct LaunchScript::FunctionRow {
  const char* name;
  // A negative minimum switches the whole count check off, so maxArgs is then not looked at.
  long minArgs;  // -1: any number
  long maxArgs;
  const char* countMessage;
  // A plain function pointer: a handler captures nothing and reaches the expansion's state through
  // the script it is given.
  SString (*expand)(const LaunchScript& script, const StringDeque& args);
};

const LaunchScript::FunctionRow* LaunchScript::functionRows() {
  // The rows are written inside a member so that their handlers reach the script's state.
  static const FunctionRow rows[] = {
      {"REPLACE", 3, 3, "REPLACE function requires 3 arguments.",
       [](const LaunchScript& script, const StringDeque& args) {
         // The search text is only matched, never run: the home stays as it is there.
         const JVMDescription* jvm = script.m_jvm;
         // The search text gets the home as plain characters, so that it matches a home written
         // out in the subject. The replacement ends up in the command and gets it as a marker. The
         // subject's own "@" macros are not expanded here.
         return replaceAll(jvm ? jvm->resolve(args.at(0)) : args.at(0),
                           script.resolveTags(jvm, args.at(1)), args.at(2));
       }},
      {"RUNTIME_SYSTEMPROP", 0, 0, "RUNTIME_SYSTEMPROP function takes no arguments.",
       [](const LaunchScript& script, const StringDeque&) {
         return script.buildRuntimeSystemProps(script.m_jvm);
       }},
      {"RUNTIME_JAVAARGS", 0, 0, "RUNTIME_JAVAARGS function takes no arguments.",
       [](const LaunchScript& script, const StringDeque&) {
         return script.buildRuntimeJavaArgs(script.m_jvm);
       }},
      {"SYSTEMPROP", 2, 2, "SYSTEMPROP function requires 2 arguments.",
       [](const LaunchScript& script, const StringDeque& args) {
         return script.makeSystemProp(script.m_jvm, args.at(0), args.at(1));
       }},
      {"CP", -1, -1, "",
       [](const LaunchScript& script, const StringDeque& args) {
         return script.classPathFunction(args);
       }},
      {"IF_EXISTS", 2, 2, "IF_EXISTS function requires 2 arguments.",
       [](const LaunchScript& script, const StringDeque& args) {
         // A tag set to the empty text counts as missing, and the second argument is then not
         // expanded at all.
         if (tagValue(script.m_jvm, args.at(0).c_str()).empty()) return SString();
         return script.resolveTags(script.m_jvm, args.at(1));
       }},
      {"LAUNCHER_FILE", 0, 0, "LAUNCHER_FILE function takes 0 arguments.",
       [](const LaunchScript&, const StringDeque&) {
         return pathMarker(Launcher::getLauncherFileName(), "%LAUNCHER_FILE%()");
       }},
      {"LAUNCHER_DIR", 0, 0, "LAUNCHER_DIR function takes 0 arguments.",
       [](const LaunchScript&, const StringDeque&) {
         return pathMarker(Launcher::getOriginalLauncherDir(), "%LAUNCHER_DIR%()");
       }},
      {"APPLICATION_ARCHIVE", 0, 1, "APPLICATION_ARCHIVE function takes 0 arguments.",
       [](const LaunchScript&, const StringDeque& args) {
         const SString* name = args.count == 0 ? nullptr : &args.at(0);
         // Without a source the path is empty but still goes in as a marker, so the command refers
         // to a parameter that holds nothing.
         const SString path =
             g_applicationArchiveSource != nullptr ? g_applicationArchiveSource(name) : SString();
         return pathMarker(path, "%APPLICATION_ARCHIVE%()");
       }},
      {"TEMP_DIR", 0, 0, "TEMP_DIR function takes 0 arguments.",
       [](const LaunchScript&, const StringDeque&) {
         SString directory = PlatformImpl::getSystemTempDirectory();
         // Only a backslash is taken off the end. A directory with a trailing slash, such as
         // /var/tmp/, keeps it.
         if (!directory.empty() && directory[directory.length() - 1] == '\\')
           directory.erase(directory.length() - 1, 1);
         return pathMarker(directory, "%TEMP_DIR%()");
       }},
      {nullptr, 0, 0, nullptr, nullptr},
  };
  return rows;
}

// The comparison is exact, so "cp" does not find "CP". The loop relies on the nameless row being
// last in the table.
const LaunchScript::FunctionRow* LaunchScript::findFunction(const SString& name) {
  for (const FunctionRow* row = functionRows(); row->name; ++row)
    if (name.compare(row->name) == 0) return row;
  return nullptr;
}

void LaunchScript::setApplicationArchiveSource(ApplicationArchiveSource source) {
  g_applicationArchiveSource = source;
}

// Appends to the names already in the deque; it does not clear them first.
void LaunchScript::functionNames(StringDeque& names) {
  for (const FunctionRow* row = functionRows(); row->name; ++row)
    names.push_back(SString(row->name));
}

LaunchScript::LaunchScript(const TagFile& script, bool logOutput)
    : m_name(script.getFileName()),
      m_command(script.getTagValue(launch_script_tags::kCommand, 0)),
      m_logOutput(logOutput),
      m_displayConsole(script.getBoolTagValue(launch_script_tags::kDisplayConsole, false)),
      m_autoSetWorkingDir(script.getBoolTagValue(launch_script_tags::kAutoSetWorkingDir, true)),
      m_jvm(nullptr),
      m_archiveClasspath(true),
      m_description(script.getTagValue(launch_script_tags::kDesc, 0)),
      m_archiveEntry(script.getTagValue(launch_script_tags::kArchive, 0)) {
  // A program that prints for hours costs no more memory than one that prints a line.
  m_runOptions.captureMode = CAPTURE_HEAD_AND_TAIL;
}

LaunchScript::LaunchScript(const SString& command, bool logOutput, bool archiveClasspath)
    : m_command(command),
      m_logOutput(logOutput),
      m_displayConsole(false),
      m_autoSetWorkingDir(true),
      m_jvm(nullptr),
      m_archiveClasspath(archiveClasspath) {}

// The results are dropped, since only an exception matters, and the first error ends the check.
// The flag falls back when the scope is left, also by an exception, so the script can be expanded
// afterwards.
void LaunchScript::checkFunctions() const {
  const ScopedAssignment<bool> checking(m_checkingOnly, true);
  MacroHandler::resolve(m_command, '%');
  MacroHandler::resolve(m_archiveEntry, '%');
}

// start and end come in as the places of the two delimiters: in "x %FOO% y" they are 2 and 6. On
// return end lies just behind the text put in.
void LaunchScript::processMacro(SString& text, char delimiter, unsigned start,
                                unsigned& end) const {
  const SString name = text.substr(start + 1, end - start - 1);
  if (delimiter == '#') {
    // The value goes in as command text and not as a path marker, so the shell interprets what it
    // contains.
    const SString value = PlatformImpl::getEnvironmentVariable(name);
    text.replace(start, end - start + 1, value);
    end = start + value.length();
    return;
  }
  if (delimiter != '%') return;

  const FunctionRow* row = findFunction(name);
  // The name is checked before the argument list, so "%FOO%" without parentheses is reported as an
  // unknown function.
  if (!row) throwException(text, (SString("Invalid function name (") + name + ").").c_str());

  unsigned position = end + 1;
  StringDeque args;
  getArguments(text, position, args);
  const long count = args.count;
  if (row->minArgs >= 0 && (count < row->minArgs || count > row->maxArgs))
    throwException(text, row->countMessage);
  if (m_checkingOnly) {
    text.erase(start, position - start);
    end = start;
    return;
  }

  // The text changes only once the handler has returned; if it throws, the call still stands
  // there.
  const SString result = row->expand(*this, args);
  if (position > text.length()) position = text.length();
  text.replace(start, position - start, result);
  end = start + result.length();
}

void LaunchScript::getArguments(const SString& text, unsigned& position, StringDeque& args) const {
  enum State { STATE_OPEN, STATE_ARGUMENT, STATE_AFTER_ARGUMENT };
  State state = STATE_OPEN;
  for (;;) {
    // Blanks between the parts are skipped, but position stays where the last part ended. Errors
    // report that place: "x %TEMP_DIR% y" gives 12, the blank behind the name.
    unsigned next = position < text.length() ? text.find_first_not_of(whitespaceChars, position)
                                             : SString::npos;
    // The NUL stands for the end of the text, but a marker can hold that byte too, so the states
    // also test next.
    const char c = next == SString::npos ? '\0' : text[next];
    switch (state) {
      case STATE_OPEN:
        if (next == SString::npos || c != '(')
          throwException(text, nearCharacter("Expected left parenthesis.", position, text).c_str());
        position = next + 1;
        state = STATE_ARGUMENT;
        break;
      // A closing parenthesis is accepted here as well, which allows both "()" and a comma before
      // the end: ("a.jar",) gives one argument.
      case STATE_ARGUMENT:
        if (next != SString::npos && c == '"') {
          unsigned behind = next + 1;
          args.push_back(parseStringArgument(text, behind, true));
          // When nothing follows the argument, the position goes to the end of the text and the
          // next round reports the missing parenthesis.
          position = behind == SString::npos ? text.length() : behind;
          state = STATE_AFTER_ARGUMENT;
        } else if (next != SString::npos && c == ')') {
          position = next + 1;
          return;
        } else {
          throwException(text, nearCharacter("Expected string arg.", position, text).c_str());
        }
        break;
      case STATE_AFTER_ARGUMENT:
        if (next != SString::npos && c == ',') {
          position = next + 1;
          state = STATE_ARGUMENT;
        } else if (next != SString::npos && c == ')') {
          position = next + 1;
          return;
        } else {
          throwException(text,
                         nearCharacter("Expected right parenthesis.", position, text).c_str());
        }
        break;
    }
  }
}

SString LaunchScript::resolveTags(const JVMDescription* jvm, const SString& text) const {
  return jvm ? jvm->resolveWithPathsAs(text, pathMarker) : text;
}

// For "-Dh=/opt/jdk:/opt/jdk %CP%(bare)" with both homes as markers the answer is 27, the place of
// "bare" in the written-out text.
SString LaunchScript::nearCharacter(const char* message, unsigned position,
                                    const SString& text) const {
  if (position > text.length()) position = text.length();
  // Counted in the text as it is logged: with the paths in.
  const long near = static_cast<long>(withPathsAsTheyAre(text.substr(0, position)).length());
  return SString(message) + " (near character " + convertToString(near) + ")";
}

// With "-D" and "=" in the description, a.b and x give "-Da.b=x". Only the value is expanded here;
// the name goes in as given.
SString LaunchScript::makeSystemProp(const JVMDescription* jvm, const SString& name,
                                     const SString& value) const {
  return tagValue(jvm, jvm_tags::kSystem) + name + tagValue(jvm, jvm_tags::kSystemSeparator) +
         resolveTags(jvm, value);
}

// The text is logged as it stands at the failure, with earlier functions already replaced, as in
// "-Da=b %FOO%()".
void LaunchScript::throwException(const SString& text, const char* message) const {
  Launcher::logMessage("Launch command:", LOG_INFO);
  Launcher::logMessage(withPathsAsTheyAre(text), LOG_INFO);
  throw LauncherException(SString("Launch script error: ") + message);
}
