/*
 * Interprets a script whose lines are the values of one tag. execute() walks them by index;
 * executeLine() takes the first token, finds its member in the command table and calls it with the
 * position just behind the name, from which the member reads its arguments in order before it
 * calls Launcher. check() sends every line down the same path with m_check set, and the commands
 * then return before they act. The members are const, so the current line, the check and the end
 * flag are mutable state shared between them, and jumps work by changing the current line.
 */
#include "script/instructions.h"

#include "archive/archive_format.h"
#include "core/string_deque.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "platform/termination.h"
#include "script/variable_ref.h"
#include "tagfile/tag_file.h"

const char* Instructions::g_instructionsTag = "INSTRUCTIONS";

InstructionsException::InstructionsException(const SString& message, long lineNumber)
    : message(message), lineNumber(lineNumber) {}

InstructionsException::~InstructionsException() {}

Instructions::Instructions(const TagFile& tagFile) : m_tagFile(tagFile), m_currentLine(0) {}

Instructions::~Instructions() {}

InstructionsCheck::~InstructionsCheck() {}

void InstructionsCheck::unknownCommand(long lineNumber, const SString& message) {
  lineError(lineNumber, message);
}

void Instructions::throwException(const SString& message) const {
  throw InstructionsException(message, m_currentLine + 1);
}

// One row per command: its name and its member. A new command is one more row.
struct Instructions::CommandRow {
  const char* name;
  Command command;
};

// Both loops over the table stop at the row with a null name, so that row must stay last.
const Instructions::CommandRow* Instructions::commandRows() {
  static const CommandRow kCommands[] = {
      {"FIND_JVM", &Instructions::findJVM},
      {"GOTO", &Instructions::gotoCommand},
      {"ILAUNCH", &Instructions::ilaunch},
      {"INITIALIZE_UI", &Instructions::initializeUI},
      {"INSTALL_JVM", &Instructions::installJVM},
      {"JMP0", &Instructions::jumpIfZero},
      {"LAUNCH", &Instructions::launch},
      {"SET", &Instructions::set},
      {"VERIFY", &Instructions::verify},
      {"EXECUTE_LAUNCHER", &Instructions::executeLauncher},
      {"EXIT", &Instructions::exitCommand},
      {"MESSAGE", &Instructions::message},
      {nullptr, nullptr},
  };
  return kCommands;
}

// Returns null for a name that is not in the table; the caller must test for it before calling
// through the pointer.
Instructions::Command Instructions::findCommand(const SString& name) {
  for (const CommandRow* row = commandRows(); row->name; ++row) {
    if (name.compare(row->name) == 0) return row->command;
  }
  return nullptr;
}

// Appends to the deque and leaves what it already holds in place.
void Instructions::commandNames(StringDeque& names) {
  for (const CommandRow* row = commandRows(); row->name; ++row) names.push_back(SString(row->name));
}

void Instructions::execute() const {
  const long count = static_cast<long>(m_tagFile.getTagValueCount(g_instructionsTag));
  // Clears what an EXIT in an earlier run left behind; otherwise a second execute() on the same
  // object would run no line.
  m_ended = false;
  long executed = 0;
  // A jump sets m_currentLine to the index of the label's line, and the increment here then moves
  // past it: with the label at index 3, the run goes on at index 4.
  for (m_currentLine = 0; m_currentLine < count && !m_ended; ++m_currentLine) {
    // Asked before every line, so a script that loops through jumps can still be stopped.
    termination::throwIfRequested();
    // The line is counted before it runs: with a limit of 5, the sixth line raises the error and
    // is not executed. Lines repeated by a jump count again each time.
    if (m_lineLimit > 0 && ++executed > m_lineLimit) {
      throwException("Too many instruction lines executed.");
    }
    executeLine(m_tagFile.getTagValue(g_instructionsTag, static_cast<unsigned>(m_currentLine)));
  }
}

void Instructions::check(InstructionsCheck& check) const {
  // Restores the running state however the check ends.
  struct Checking {
    // A const reference is enough to change the state, because both fields it touches are mutable.
    const Instructions& script;
    Checking(const Instructions& s, InstructionsCheck& c) : script(s) { script.m_check = &c; }
    // Runs on an exception as well. A pointer left in m_check would turn the next execute() into a
    // check that reports to an object that may be gone.
    ~Checking() {
      script.m_check = nullptr;
      script.m_currentLine = 0;
    }
  } checking(*this, check);
  const long count = static_cast<long>(m_tagFile.getTagValueCount(g_instructionsTag));
  for (long index = 0; index < count; ++index) {
    // Set from a separate counter because GOTO and JMP0 change m_currentLine during a check too.
    // Looping over m_currentLine itself would skip lines or, with a backward jump, never end.
    m_currentLine = index;
    try {
      executeLine(m_tagFile.getTagValue(g_instructionsTag, static_cast<unsigned>(index)));
    } catch (const InstructionsException& error) {
      // The handlers are inside the loop, so a bad line does not end the check. Only the first
      // error of a line is reported, since the exception leaves the rest of it unread.
      check.lineError(error.lineNumber, error.message);
    } catch (const LauncherException& error) {
      check.lineError(index + 1, error.message);
    }
  }
}

void Instructions::noteEntry(const char* command, long number, bool fromVariable,
                             bool byPosition, int fileType) const {
  // A check assigns no variables, so a number taken from one is not the number a run would use and
  // is not passed on. m_check is used without a test: callers must be inside a check.
  if (!fromVariable) {
    m_check->entryReference(m_currentLine + 1, command, number, byPosition, fileType);
  }
}

// A line without any token is an error, not an empty statement.
void Instructions::executeLine(const SString& line) const {
  unsigned position = 0;
  bool noToken = false;
  const SString name = getTokenFromString(line, position, noToken);
  if (noToken) {
    throwException("No command specified.");
  }
  // Only the first character decides here, whereas a comment needs "//" as the whole token:
  // "//text" without a blank goes on to the table and is reported as an invalid command.
  if (name[0] == ':') {
    return;  // a label does nothing when reached
  }
  if (name.compare("//") == 0) {
    return;
  }
  const Command command = findCommand(name);
  if (command == nullptr) {
    SString message("Invalid command (");
    message += name;
    message += "). ";
    // Has to return here, because command is null and the call below would go through it. Outside
    // a check throwException never returns.
    if (m_check) return m_check->unknownCommand(m_currentLine + 1, message);
    throwException(message);
  }
  (this->*command)(line, position);
}

// The colon goes in front before the references are replaced, so the text given to evalExpr is
// never empty, and a label that resolves to nothing is caught by the length test with a clearer
// message. With N1 = 7, the label "L@N1@" becomes ":L7".
long Instructions::gotoLabel(const SString& label) const {
  SString target(":");
  target += label;
  evalExpr(target, "Invalid label specified.");
  if (target.length() == 1) {
    SString message("Label ");
    message += label;
    message += " resolved to a blank string. Labels cannot be blank.";
    throwException(message);
  }
  const unsigned count = m_tagFile.getTagValueCount(g_instructionsTag);
  for (unsigned index = 0; index < count; ++index) {
    // The whole line must equal the target, so a label line with more text behind the name is not
    // found. Of two equal labels the first one wins.
    if (m_tagFile.getTagValue(g_instructionsTag, index).compare(target) == 0) {
      return static_cast<long>(index);
    }
  }
  SString message("Label not found (");
  message += label;
  message += ")";
  throwException(message);
}

// Returns the token unevaluated and leaves the position behind it, so successive calls read the
// arguments from left to right.
SString Instructions::requireToken(const SString& line, unsigned& position,
                                   const char* missing) const {
  bool noToken = false;
  SString token = getTokenFromString(line, position, noToken);
  if (noToken) {
    throwException(missing);
  }
  return token;
}

void Instructions::findJVM(const SString& line, unsigned& position) const {
  const bool showUI = evalBoolExpr(
      requireToken(line, position,
                   "The first argument to FIND_JVM should be a 1 if the UI should be displayed "
                   "or a 0 if the UI should be suppressed."),
      "");
  const bool showFailMsg = evalBoolExpr(
      requireToken(line, position,
                   "The second argument to FIND_JVM should be a 1 if a find failure message "
                   "should be displayed in a UI or 0 if no message should be displayed."),
      "");
  // Comes after both arguments were read and evaluated, so a check finds the same argument errors
  // as a run. The other commands follow the same order.
  if (m_check) return;
  Launcher::findJVM(showUI, showFailMsg);
}

void Instructions::gotoCommand(const SString& line, unsigned& position) const {
  const SString label =
      requireToken(line, position, "The GOTO command requires a label as its only argument.");
  // m_currentLine changes only once the label was found, so a missing label is reported with the
  // line of the GOTO.
  m_currentLine = gotoLabel(label);
}

void Instructions::ilaunch(const SString& line, unsigned& position) const {
  const long fileId = evalLongExpr(
      requireToken(line, position,
                   "The first argument to ILAUNCH should be the file index number of the jvm "
                   "file."),
      "");
  // Must be copied before the seconds are read, because that reading sets the flag anew. In
  // "ILAUNCH 3 @N1@" the file number is a constant, but the flag would by then describe the
  // seconds.
  const bool idFromVariable = m_numberFromVariable;
  const short seconds = evalShortExpr(
      requireToken(line, position,
                   "The second argument to ILAUNCH should be the number of seconds to display "
                   "the UI during the launch."),
      "");
  if (m_check) return noteEntry("ILAUNCH", fileId, idFromVariable, false, FILE_TYPE_JVM_FILE);
  Launcher::ilaunch(fileId, seconds);
}

// Takes no arguments; whatever follows the name on the line is ignored.
void Instructions::initializeUI(const SString&, unsigned&) const {
  if (m_check) return;
  Launcher::initializeUI();
}

void Instructions::installJVM(const SString& line, unsigned& position) const {
  static const char* const kMessage =
      "The first argument to INSTALL_JVM should be a 0, 1 or 2.";
  const long option = evalLongExpr(requireToken(line, position, kMessage), "");
  // During a check only the constant 2 and invalid constants get past this line. The cases for 0
  // and 1 depend on it, as they call Launcher without testing m_check. An option from a variable
  // ends here because its value in a run is unknown.
  if (m_check && (m_numberFromVariable || option == 0 || option == 1)) return;
  switch (option) {
    case 0:
      Launcher::installJVM(INSTALL_JVM_TEMP_HIDDEN);
      return;
    case 1:
      Launcher::installJVM(INSTALL_JVM_TEMP_SHOWN);
      return;
    case 2: {
      // An optional directory that the question offers, read as LAUNCH reads its file name.
      SString defaultDestination;
      // Looks ahead on a copy, so that evalStringExpr still starts at the directory and can read a
      // quoted one with blanks. Without a directory, defaultDestination stays empty.
      unsigned probe = position;
      bool noToken = false;
      getTokenFromString(line, probe, noToken);
      if (!noToken) {
        evalStringExpr(line, position, defaultDestination,
                       "Invalid default directory specified in INSTALL_JVM.");
      }
      if (m_check) return;
      Launcher::installJVM(INSTALL_JVM_PROMPT, defaultDestination);
      return;
    }
    default:
      // A number such as 3 or -1 gets the same message as a missing argument.
      throwException(kMessage);
  }
}

void Instructions::jumpIfZero(const SString& line, unsigned& position) const {
  // A missing value is not checked here: the empty expression reports itself.
  bool noToken = false;
  // With no token left, evalLongExpr receives an empty text and raises "Empty expression." with
  // the context given below.
  const SString valueToken = getTokenFromString(line, position, noToken);
  const long value = evalLongExpr(valueToken, "The second argument to JMP0 must be numeric.");
  const SString label =
      requireToken(line, position, "JMP0 requires a jump label as its second argument.");
  // A check looks the label up whatever the value.
  if (value == 0 || m_check) {
    // In a run the label is looked up only when the jump is taken: with N1 = 7, "JMP0 @N1@ done"
    // needs a label argument but does not search for it.
    m_currentLine = gotoLabel(label);
  }
}

void Instructions::launch(const SString& line, unsigned& position) const {
  SString jvmFile;
  // Uses the token form rather than requireToken because a quoted file name may hold blanks: "my
  // jvm" in quotes is read as one argument, and the position then stands before the seconds.
  evalStringExpr(line, position, jvmFile, "Invalid jvm file name specified in LAUNCH.");
  const short seconds = evalShortExpr(
      requireToken(line, position,
                   "The second argument to LAUNCH should be the number of seconds to display "
                   "the UI during the launch."),
      "");
  if (m_check) return;
  Launcher::launch(jvmFile, seconds);
}

void Instructions::set(const SString& line, unsigned& position) const {
  SString statement;
  // On a line that holds just SET, the position is already at or past the end. The statement then
  // stays empty and is reported as malformed.
  if (position < line.length()) {
    statement = line.substr(position, SString::npos);
  }
  trim(statement, whitespaceChars);
  if (statement.empty()) {
    throwException("Malformed SET statement.");
  }
  // The rest of the line is split at its first equals sign, not into tokens. Blanks around the
  // sign are therefore optional, and the value may contain further ones: S1 = "a=b" assigns a=b.
  const unsigned equals = statement.find('=', 0);
  if (equals == SString::npos) {
    throwException("SET statement is missing =.");
  }
  SString left = statement.substr(0, equals);
  trim(left, whitespaceChars);
  SString right = statement.substr(equals + 1, SString::npos);
  trim(right, whitespaceChars);
  try {
    VariableRef variable;
    variable.init(left, "Invalid variable specified on left hand side of SET statement.");
    // A check assigns nothing, and judges no value that a variable brings in.
    const bool fromVariable = dependsOnRun(right);
    // Replaces the references in place, which is why dependsOnRun has to look at the text first.
    // An unquoted value ends at its first blank, so one two gives one.
    evalStringExpr(right, "Invalid expression specified for SET command");
    if (m_check) {
      if (!fromVariable) variable.checkValue(right, "Invalid value specified for SET command");
      return;
    }
    variable.setValue(right, "Invalid value specified for SET command");
  } catch (const LauncherException& error) {
    // Raised again as an InstructionsException so that the error carries the script line, for
    // example when the value refers to an invalid variable number. An InstructionsException from
    // the evaluation is not caught here and passes through with its own line.
    throwException(error.message);
  }
}

void Instructions::verify(const SString& line, unsigned& position) const {
  const bool showUI = evalBoolExpr(
      requireToken(line, position,
                   "The first argument to VERIFY should be a 1 if the UI should be displayed or "
                   "a 0 if the UI should be suppressed."),
      "");
  const bool showFailMsg = evalBoolExpr(
      requireToken(line, position,
                   "The second argument to VERIFY should be a 1 if a find failure message should "
                   "be displayed in a UI or 0 if no message should be displayed."),
      "");
  const long fileId = evalLongExpr(
      requireToken(line, position,
                   "The third argument to VERIFY should be the file index number of the jvm "
                   "file."),
      "");
  if (m_check) {
    // The file number is the last one read, so m_numberFromVariable still describes it and needs
    // no copy as in ilaunch.
    return noteEntry("VERIFY", fileId, m_numberFromVariable, false, FILE_TYPE_JVM_FILE);
  }
  Launcher::verifyJVM(showUI, showFailMsg, fileId);
}

void Instructions::executeLauncher(const SString& line, unsigned& position) const {
  const long indexPosition = evalLongExpr(
      requireToken(line, position,
                   "The argument to EXECUTE_LAUNCHER should be the position of the embedded "
                   "launcher in the file index."),
      "");
  if (m_check) {
    // The argument is a position in the index, not a file id, hence true for byPosition.
    return noteEntry("EXECUTE_LAUNCHER", indexPosition, m_numberFromVariable, true,
                     FILE_TYPE_EMBEDDED_LAUNCHER);
  }
  Launcher::executeEmbeddedLauncher(indexPosition);
}

void Instructions::exitCommand(const SString& line, unsigned& position) const {
  const SString message = catalogMessage(CATALOG_EXIT_ARGUMENT);
  const long status = evalLongExpr(requireToken(line, position, message.c_str()), "");
  // One message serves a missing argument and a number out of range: 0 and 255 are accepted, -1
  // and 256 are not.
  if (status < 0 || status > 255) throwException(message);
  if (m_check) return;
  Launcher::setExitStatus(status);
  // Only sets the flag; execute() tests it before the next line and ends its loop normally.
  m_ended = true;
}

void Instructions::message(const SString& line, unsigned& position) const {
  unsigned probe = position;
  bool noToken = false;
  // Kept because its first character tells whether the text was quoted; the evaluated text no
  // longer has its quotes.
  const SString first = getTokenFromString(line, probe, noToken);
  if (noToken) throwException(catalogMessage(CATALOG_MESSAGE_ARGUMENT));
  // Read as LAUNCH reads its file name: a quoted text keeps its blanks, an unquoted one ends
  // at the first.
  SString text;
  evalStringExpr(line, position, text, "Invalid text specified in MESSAGE.");
  if (m_check) {
    // Looks for a token behind the text that was read. For MESSAGE Hello world the text is
    // "Hello", and "world" is left over, so the check warns. A run shows "Hello" without a word
    // about the rest.
    probe = position;
    getTokenFromString(line, probe, noToken);
    if (first[0] != '"' && !noToken) {
      m_check->lineWarning(m_currentLine + 1,
                           SString("MESSAGE shows only \"") + text +
                               "\", the rest of the line is ignored: put a text with blanks in "
                               "double quotes");
    }
    return;
  }
  Launcher::showMessage(text);
}
