/*
 * Builds candidate names and normalizes a directory by text work alone. Both overloads of
 * shapeProbeDirectory share one template, so narrow and UCS-2 input follow the same rules. A
 * shaped path other than a root normally lacks the final backslash that probeName expects.
 */
#include "probe_names.h"

#include <cstdio>
#include <cstring>

namespace velmor {

std::string probeName(const std::string& directory, unsigned counter) {
  char name[16];
  std::snprintf(name, sizeof name, "%08x.EAS", counter);
  return directory + name;
}

namespace {

template <typename Char>
BasicProbeDirectory<Char> shape(const Char* directory) {
  BasicProbeDirectory<Char> result;
  if (directory == nullptr || directory[0] == 0) {
    return result;
  }
  // The work copy holds 260 bytes, as every native path does.
  std::size_t length = 0;
  while (length < 259 && directory[length] != 0) {
    ++length;
  }
  result.path.assign(directory, length);
  if (result.path.size() < 2 || result.path[1] != ':') {
    return result;
  }
  result.valid = true;
  if (result.path.size() == 2) {
    result.path += '\\';
  }
  // Index of the last character of the root: 2 for "C:\DIR", 1 for the drive-relative "C:DIR". The
  // size test below therefore never strips the backslash of "C:\" itself.
  const std::size_t root = result.path[2] == '\\' ? 2 : 1;
  if (result.path.size() > root + 1 && result.path.back() == '\\') {
    result.path.pop_back();
  }
  result.isRoot = result.path.size() == root + 1;
  return result;
}

}  // namespace

ProbeDirectory shapeProbeDirectory(const char* directory) { return shape(directory); }

BasicProbeDirectory<char16_t> shapeProbeDirectory(const char16_t* directory) {
  return shape(directory);
}

std::string tempDirectoryCandidate(char bootLetter, int counter) {
  std::string candidate = "C:\\TMP";
  candidate[0] = bootLetter;
  if (counter > 0) {
    candidate += std::to_string(counter);
  }
  return candidate;
}

}  // namespace velmor
