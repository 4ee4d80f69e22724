// The script variables S1 to S10 and N1 to N5: the store that instruction scripts read and
// write and in which the launcher operations leave their results.
#include <cstdint>

#include "core/text_helpers.h"
#include "driver/launcher.h"

namespace {

[[noreturn]] void invalidNumber(const char* message, long n) {
  SString text(message);
  text += convertToString(n);
  throw LauncherException(text);
}

}  // namespace

bool Launcher::isValidStringVariable(long n) { return n >= 1 && n <= 10; }

bool Launcher::isValidLongVariable(long n) { return n >= 1 && n <= 5; }

SString Launcher::getStringVariable(long n) {
  if (!isValidStringVariable(n)) {
    invalidNumber("Invalid string variable number: ", n);
  }
  return m_stringVariables[n - 1];
}

void Launcher::setStringVariable(long n, const SString& value) {
  if (!isValidStringVariable(n)) {
    invalidNumber("Invalid string variable number: ", n);
  }
  m_stringVariables[n - 1] = value;
  m_pathVariables[n - 1] = false;
}

void Launcher::setPathVariable(long n, const SString& path) {
  setStringVariable(n, path);
  m_pathVariables[n - 1] = true;
}

bool Launcher::holdsPath(long n) { return isValidStringVariable(n) && m_pathVariables[n - 1]; }

long Launcher::getLongVariable(long n) {
  if (!isValidLongVariable(n)) {
    invalidNumber("Invalid numeric variable number: ", n);
  }
  return m_numericVariables[n - 1];
}

void Launcher::setLongVariable(long n, long value) {
  if (!isValidLongVariable(n)) {
    invalidNumber("Invalid numeric variable number: ", n);
  }
  // The variables hold 32 bits. Where long is wider, a value beyond that range keeps the
  // nearest end of it, as reading such a number into a 32-bit long does, instead of
  // wrapping around to an unrelated number.
  if (value > INT32_MAX) {
    value = INT32_MAX;
  } else if (value < INT32_MIN) {
    value = INT32_MIN;
  }
  m_numericVariables[n - 1] = static_cast<int32_t>(value);
}
