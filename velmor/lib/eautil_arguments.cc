/*
 * Builds EAUTIL's command text in two steps, first the quoted names with their options, then the
 * zero-separated block around them. Nothing is escaped, so names must pass isQuotableFileName
 * beforehand.
 */
#include "eautil_arguments.h"

#include <cstring>

namespace velmor {

std::string eautilArguments(const char* dataFile, const char* holdFile, bool split) {
  std::string arguments;
  arguments += '"';
  arguments += dataFile;
  arguments += "\" \"";
  arguments += holdFile;
  arguments += '"';
  arguments += split ? " /S /R /P" : " /J /O /P";
  return arguments;
}

std::string eautilArgumentBlock(const std::string& arguments) {
  std::string block("EAUTIL");
  // Appended as a char; the string literal "\0" would add nothing.
  block += '\0';
  block += arguments;
  block += '\0';
  block += '\0';
  return block;
}

bool isQuotableFileName(const char* name) {
  return name != nullptr && std::strchr(name, '"') == nullptr;
}

}  // namespace velmor
