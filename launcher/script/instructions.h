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

class TagFile;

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

  // Runs the script from its first line until execution runs past its last line. Raises
  // InstructionsException, or LauncherException from an operation or a variable.
  void execute() const;
  // Bounds the lines that one execute() may run (labels and comments count); a run that
  // would go beyond it raises InstructionsException. 0, the default, sets no bound: a script
  // may loop until an operation ends the run.
  void setLineLimit(long limit) { m_lineLimit = limit; }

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

 private:
  using Command = void (Instructions::*)(const SString& line, unsigned& position) const;
  static Command findCommand(const SString& name);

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

  const TagFile& m_tagFile;
  mutable long m_currentLine;  // index of the line being executed
  long m_lineLimit = 0;
};

#endif
