/*
 * Joins a context, ": " and the text std::strerror gives for an error number, for both string
 * types.
 */
#include "core/system_error.h"

#include <cstring>

// A later strerror call may overwrite the returned text.
const char* errorDescription(int error) { return std::strerror(error); }

SString systemError(const SString& context, int error) {
  SString message(context);
  message += ": ";
  message += errorDescription(error);
  return message;
}

SString systemError(const char* context, int error) { return systemError(SString(context), error); }

std::string systemError(const std::string& context, int error) {
  return context + ": " + errorDescription(error);
}
