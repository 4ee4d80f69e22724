// A reference to one of the launcher's script variables (N1 to N5, S1 to S10), as written
// inside an expression between at-signs or on the left of a SET statement.
//
// A value type; valid only after init() returned normally. The values themselves live in the
// Launcher's variable store.
#ifndef LAUNCHER_SCRIPT_VARIABLE_REF_H
#define LAUNCHER_SCRIPT_VARIABLE_REF_H

#include "core/sstring.h"

class VariableRef {
 public:
  // Parses a reference such as "N1" or "s10" (without the at-signs) and checks it against the
  // store's ranges. Raises LauncherException whose message starts with the context and a blank.
  void init(const SString& reference, const SString& context);

  // A numeric variable takes the number that the value starts with (LauncherException when
  // there is none); a string variable takes the value unchanged.
  void setValue(const SString& value, const SString& context);
  // Raises what setValue would for the value, and assigns nothing.
  void checkValue(const SString& value, const SString& context) const;

  // The value as text; numbers in decimal.
  SString getStringValue() const;
  // The value is a path that an operation left there (Launcher::setPathVariable).
  bool holdsPath() const;

  // A numeric variable's value; a string variable raises LauncherException.
  long getNumericValue(const SString& context) const;

 private:
  char m_type = 'S';  // 'N' or 'S'
  long m_number = 0;
};

#endif
