// MacroHandler: the expansion of delimited macros (@TAG@, %FUNCTION%(...), #VARIABLE#) that
// JVM description files and launch scripts share. A derived class says what one macro is
// worth; resolve() finds the macros and expands them, also those that a value brings in.
#ifndef LAUNCHER_LAUNCH_MACRO_HANDLER_H
#define LAUNCHER_LAUNCH_MACRO_HANDLER_H

#include "core/sstring.h"

class MacroHandler {
 public:
  // Replaces the macro that occupies text[start..end] (both delimiters included) by its
  // value. On return, end is the position just behind the inserted value.
  virtual void processMacro(SString& text, char delimiter, unsigned start, unsigned& end) const = 0;

  // A copy of the text with every macro of that delimiter expanded and every doubled
  // delimiter turned into a single one.
  SString resolve(const SString& text, char delimiter) const { return resolve(text, delimiter, 0); }
  // As above, but text[0, from) stays exactly as it is: neither its macros nor its doubled
  // delimiters are touched, though positions (in messages) count from the text's start.
  SString resolve(const SString& text, char delimiter, unsigned from) const;

  // A value that holds further macros is expanded in turn, but only this many levels deep
  // and for this many expansions of inserted text in all; the rest stays unexpanded. This
  // ends a value that contains its own macro, directly or through others.
  static const unsigned g_maxNesting = 16;
  static const unsigned g_maxNestedExpansions = 256;

 protected:
  MacroHandler() {}
  MacroHandler(const MacroHandler&) {}
  MacroHandler& operator=(const MacroHandler&) { return *this; }
  ~MacroHandler() {}
};

#endif
