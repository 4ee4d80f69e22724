// CmdLine: splits one command text into arguments with shell-like double quotes and, in every
// argument but the first (the program path), backslash escapes. Used to start a program in
// place of the launcher.
#ifndef LAUNCHER_PLATFORM_CMD_LINE_H
#define LAUNCHER_PLATFORM_CMD_LINE_H

#include <cstdint>

#include "core/sstring.h"
#include "core/string_deque.h"

class CmdLine {
 public:
  CmdLine();
  ~CmdLine();
  CmdLine(const CmdLine&) = delete;
  CmdLine& operator=(const CmdLine&) = delete;

  // Splits the text; empty arguments (such as "") are dropped. Called once per object.
  bool parse(const SString& commandLine);
  // Reads one argument from start into token (replacing what it held) and sets end behind it (SString::npos when the
  // text ended inside a quoted piece).
  bool getNextArg(const SString& text, unsigned start, bool noEscape, SString& token,
                  unsigned& end);
  int getOptionCount() const;
  // The argument's text, or null for an index that is negative or not below the count.
  char* getOption(int index) const;

 private:
  int32_t m_optionCount;
  StringDeque m_options;
};

#endif  // LAUNCHER_PLATFORM_CMD_LINE_H
