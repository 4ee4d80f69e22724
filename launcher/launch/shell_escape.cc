/*
 * Escapes text in one pass, leaving the enclosing double quotes to the caller.
 */
#include "launch/shell_escape.h"

SString escapeForShell(const SString& text) {
  SString escaped;
  for (unsigned i = 0; i < text.length(); ++i) {
    const char c = text[i];
    // For example, a$b becomes a\$b.
    if (c == '"' || c == '\\' || c == '$' || c == '`') escaped += '\\';
    escaped += c;
  }
  return escaped;
}
