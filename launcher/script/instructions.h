// The instruction interpreter: runs the script held by the "INSTRUCTIONS" tag of a tag file,
// one line after the other, and calls the Launcher operations for the real work.
//
// A line is a label (":NAME"), a comment ("//" as its first token) or a command with its
// arguments. Arguments are expressions over the script variables; the evaluation members
// live in expressions.cc. Errors raise InstructionsException carrying the 1-based line.
//
// Not owning: the tag file must outlive the Instructions object. Single-threaded.
#ifndef LAUNCHER_SCRIPT_INSTRUCTIONS_H
#define LAUNCHER_SCRIPT_INSTRUCTIONS_H

#include "core/sstring.h"

class StringDeque;
class TagFile;

// What a check of a script learns from its lines without running any: the archive entries
// that commands name, and the lines that would fail.
class InstructionsCheck {
 public:
  virtual ~InstructionsCheck();
  // A line that raises an error when it runs (line counted from 1).
  virtual void lineError(long lineNumber, const SString& message) = 0;
  // A line whose command is none of the language's; by default a line error like the others.
  virtual void unknownCommand(long lineNumber, const SString& message);
  // A constant number that names an archive entry of the file type: a file id, or with
  // byPosition a position in the index (EXECUTE_LAUNCHER).
  virtual void entryReference(long lineNumber, const char* command, long number,
                              bool byPosition, int fileType) = 0;
  // A line that runs, but most likely not as its author meant (line counted from 1).
  virtual void lineWarning(long lineNumber, const SString& message) = 0;
};

// Raised for an error in a script line; the driver turns it into a LauncherException that
// names the line. Catchers read the fields directly.
class InstructionsException {
 public:
  InstructionsException(const SString& message, long lineNumber);
  virtual ~InstructionsException();

  SString message;
  long lineNumber;  // instruction line, counted from 1
};

class Instructions {
 public:
  static const char* g_instructionsTag;

  explicit Instructions(const TagFile& tagFile);
  ~Instructions();

  // Runs the script from its first line until execution runs past its last line or reaches
  // EXIT; stops with TerminationRequest at the next line once the launcher was signalled. Raises
  // InstructionsException, or LauncherException from an operation or a variable.
  void execute() const;
  // Bounds the lines that one execute() may run (labels and comments count); a run that
  // would go beyond it raises InstructionsException. 0, the default, sets no bound: a script
  // may loop until an operation ends the run.
  void setLineLimit(long limit) { m_lineLimit = limit; }

  // Reads every line as execute() would, through the same command table and argument
  // readers, but calls no operation and assigns no variable (SET is evaluated, not carried
  // out): what execute() would raise goes to the check, and every label of GOTO and JMP0 is
  // looked up. Numbers that refer to variables are not judged.
  void check(InstructionsCheck& check) const;

  // The index of the first line that equals ":" and the label (after its references are
  // replaced).
  long gotoLabel(const SString& label) const;

  // Raises InstructionsException with the message and the current line number.
  [[noreturn]] void throwException(const SString& message) const;

  // Replaces every variable reference in the text, in place.
  void evalExpr(SString& text, const SString& context) const;
  // A string expression in place: removes the quoting, then replaces references.
  void evalStringExpr(SString& text, const SString& context) const;
  // Reads one string-expression token of the line from the position, advances the position
  // and leaves the evaluated string in the result.
  void evalStringExpr(const SString& line, unsigned& position, SString& result,
                      const SString& context) const;
  long evalLongExpr(const SString& expr, const SString& context) const;
  short evalShortExpr(const SString& expr, const SString& context) const;
  bool evalBoolExpr(const SString& expr, const SString& context) const;

  // The names of the commands, in the command table's order: what the copies of the language
  // kept outside the code (the authors' guide, the fuzz dictionary and seeds) are held to.
  static void commandNames(StringDeque& names);

 private:
  using Command = void (Instructions::*)(const SString& line, unsigned& position) const;
  struct CommandRow;
  // The command table (instructions.cc), ended by a row without a name.
  static const CommandRow* commandRows();
  static Command findCommand(const SString& name);

  // Runs one line: a label, a comment or a command.
  void executeLine(const SString& line) const;
  // During a check: notes that a number refers to a variable, whose value is unknown.
  bool dependsOnRun(const SString& expr) const;
  // During a check: passes a file number on, unless it came from a variable.
  void noteEntry(const char* command, long number, bool fromVariable, bool byPosition,
                 int fileType) const;

  // The next token of the line; raises the message when the line has none left.
  SString requireToken(const SString& line, unsigned& position, const char* missing) const;

  void findJVM(const SString& line, unsigned& position) const;
  void gotoCommand(const SString& line, unsigned& position) const;
  void ilaunch(const SString& line, unsigned& position) const;
  void initializeUI(const SString& line, unsigned& position) const;
  void installJVM(const SString& line, unsigned& position) const;
  void jumpIfZero(const SString& line, unsigned& position) const;
  void launch(const SString& line, unsigned& position) const;
  void set(const SString& line, unsigned& position) const;
  void verify(const SString& line, unsigned& position) const;
  void executeLauncher(const SString& line, unsigned& position) const;
  void exitCommand(const SString& line, unsigned& position) const;
  void message(const SString& line, unsigned& position) const;

  const TagFile& m_tagFile;
  mutable long m_currentLine;  // index of the line being executed
  mutable InstructionsCheck* m_check = nullptr;  // set while check() runs
  mutable bool m_numberFromVariable = false;      // the last number read referred to one
  mutable bool m_ended = false;  // EXIT was reached
  long m_lineLimit = 0;
};

#endif
