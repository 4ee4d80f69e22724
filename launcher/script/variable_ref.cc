/*
 * Parses a variable reference into a type letter and a number, then uses that pair to reach the
 * Launcher's variable store. init has to succeed first, because the other methods use the pair
 * without checking it again. Numbers in references and numbers assigned to variables both go
 * through convertToLong.
 */
#include "script/variable_ref.h"

#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "script/number_conversion.h"

namespace {

[[noreturn]] void fail(const SString& context, const SString& message) {
  SString text(context);
  text += " ";
  text += message;
  throw LauncherException(text);
}

}  // namespace

void VariableRef::init(const SString& reference, const SString& context) {
  if (reference.length() < 2) {
    fail(context, "Variable references must be at least 2 characters (e.g. N1 and S10).");
  }
  char type = reference[0];
  if (type == 'n' || type == 's') {
    // Lower case is folded so that the later comparisons need only 'N' and 'S'.
    type = static_cast<char>(type - 'a' + 'A');
  }
  if (type != 'N' && type != 'S') {
    SString message("Invalid variable reference (");
    message += reference;
    message += "). Must use N or S as the variable type, e.g. N2 or S1.";
    fail(context, message);
  }
  const SString numberText = reference.substr(1, SString::npos);
  long number = 0;
  const bool read = convertToLong(numberText, number);
  // The number is range-checked only if one was read, and against the store of its own type: 6 is
  // refused for N but accepted for S.
  if (!read || !(type == 'N' ? Launcher::isValidLongVariable(number)
                             : Launcher::isValidStringVariable(number))) {
    SString message("Variable number is invalid (");
    message += numberText;
    message += ")";
    fail(context, message);
  }
  // Assigned only after every check, so a failed init leaves the earlier reference in place.
  m_type = type;
  m_number = number;
}

namespace {

// The number a numeric variable takes from the value; LauncherException when there is none.
long numberOf(const SString& value, const SString& context) {
  long number = 0;
  if (!convertToLong(value, number)) {
    SString message("Invalid numeric expression in ");
    message += value;
    fail(context, message);
  }
  return number;
}

}  // namespace

void VariableRef::setValue(const SString& value, const SString& context) {
  if (m_type == 'S') {
    Launcher::setStringVariable(m_number, value);
    return;
  }
  // numberOf runs before the store is touched, so when it throws, the variable keeps its old
  // value.
  Launcher::setLongVariable(m_number, numberOf(value, context));
}

void VariableRef::checkValue(const SString& value, const SString& context) const {
  // Shares numberOf with setValue, so both raise the same message.
  if (m_type == 'N') numberOf(value, context);
}

SString VariableRef::getStringValue() const {
  if (m_type == 'S') {
    return Launcher::getStringVariable(m_number);
  }
  return convertToString(Launcher::getLongVariable(m_number));
}

long VariableRef::getNumericValue(const SString& context) const {
  if (m_type == 'S') {
    // Here the context is the first half of the sentence: "Cannot convert S1" becomes "Cannot
    // convert S1 into a numeric value."
    SString message(context);
    message += " into a numeric value.";
    throw LauncherException(message);
  }
  return Launcher::getLongVariable(m_number);
}

bool VariableRef::holdsPath() const { return m_type == 'S' && Launcher::holdsPath(m_number); }
