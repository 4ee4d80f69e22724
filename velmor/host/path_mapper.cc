/*
 * Turns OS/2 path texts into host paths and finds the host files of programs and modules. One
 * routine, resolve(), serves both public path calls: it picks the drive, splits and reduces the
 * components lexically, checks them, and only then walks the host directories, matching each
 * component without regard to case. Program and module lookups use that walk for names with a path
 * and search the configured host directories for bare names. Nothing is cached, so each call sees
 * the host files as they are at that moment.
 */
#include "host/path_mapper.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "host/uconv_internal.h"

namespace os2host {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The trail byte of a double-byte character is part of its character, whatever its value.
bool validComponent(const MachineConfig& machine, const std::string& component) {
  // The limit counts bytes, not characters, and leaves one byte for the terminating NUL.
  if (component.size() > CCHMAXPATHCOMP - 1) return false;
  for (std::size_t at = 0; at < component.size();) {
    const std::size_t size = characterSize(machine.codePage, component, at);
    const unsigned char c = static_cast<unsigned char>(component[at]);
    // The range test comes first, which also keeps a NUL byte from matching the terminator that
    // strchr() includes in its search.
    if (size == 1 && (c < 0x20 || std::strchr("\"*:<>?|", c))) return false;
    at += size;
  }
  return true;
}

bool isAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string asciiUpper(const std::string& text) {
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// For a name that does not convert: the ASCII letters that are characters of their own. The
// second byte of a double-byte character may lie in "a" to "z"; changing it would make
// another character.
std::string asciiUpperOfCharacters(const MachineConfig& machine, const std::string& name) {
  std::string upper = name;
  for (std::size_t at = 0; at < upper.size();) {
    const std::size_t size = characterSize(machine.codePage, upper, at);
    if (size == 1 && upper[at] >= 'a' && upper[at] <= 'z') upper[at] = static_cast<char>(upper[at] - 'a' + 'A');
    at += size;
  }
  return upper;
}

bool isDirectory(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joinHost(const std::string& dir, const std::string& name) {
  // A drive mapped to "/" would otherwise give "//name".
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Finds `name` in the host directory `dir` without regard to case. An exact match wins;
// otherwise the first of the matching names in sorted order, so the choice is stable.
bool findEntry(const MachineConfig& machine, const std::string& dir, const std::string& name,
               std::string& stored) {
  struct stat st;
  // lstat() also finds a symbolic link whose target is missing, so such a name counts as present.
  // This direct test also spares reading the directory when the case is already right.
  if (::lstat(joinHost(dir, name).c_str(), &st) == 0) {
    stored = name;
    return true;
  }
  DIR* handle = ::opendir(dir.c_str());
  if (!handle) return false;
  std::vector<std::string> matches;
  while (struct dirent* entry = ::readdir(handle)) {
    std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (sameNameIgnoringCase(machine, candidate, name)) matches.push_back(candidate);
  }
  ::closedir(handle);
  if (matches.empty()) return false;
  // readdir() gives no fixed order. Sorting by bytes puts upper case first: asked for "readme", a
  // directory with "ReadMe" and "README" yields "README".
  std::sort(matches.begin(), matches.end());
  stored = matches.front();
  return true;
}

ResolvedPath resolve(const MachineConfig& machine, const char* path, bool keepLast) {
  ResolvedPath result;
  if (!path) {
    result.rc = ERROR_INVALID_PARAMETER;
    return result;
  }
  std::string text = path;
  if (text.size() >= CCHMAXPATH) {
    result.rc = ERROR_FILENAME_EXCED_RANGE;
    return result;
  }
  char letter = machine.bootLetter();
  size_t position = 0;
  if (text.size() >= 2 && text[1] == ':') {
    unsigned char c = static_cast<unsigned char>(text[0]);
    if (!std::isalpha(c)) {
      result.rc = ERROR_INVALID_DRIVE;
      return result;
    }
    letter = static_cast<char>(std::toupper(c));
    position = 2;
  } else if (text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1])) {
    result.rc = ERROR_BAD_NETPATH;  // no network on this machine
    return result;
  }
  result.drive = machine.drive(letter);
  if (!result.drive) {
    result.rc = ERROR_INVALID_DRIVE;
    return result;
  }
  if (result.drive->hostDir.empty() || !isDirectory(result.drive->hostDir)) {
    result.rc = ERROR_NOT_READY;
    return result;
  }
  // Only an entirely empty text fails here. "C:" has position 2 and goes on as the root of its
  // drive.
  if (text.size() == position && position == 0) {
    result.rc = ERROR_PATH_NOT_FOUND;
    return result;
  }

  std::vector<std::string> components;
  size_t start = position;
  // The end advances by whole characters, so the 0x5C in the double-byte character 0x95 0x5C does
  // not split a name. A trailing separator gives one last empty component, which is skipped.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !isSeparator(text[end])) end += characterSize(machine.codePage, text, end);
    std::string component = text.substr(start, end - start);
    if (component.empty() || component == ".") {
      // skipped
    } else if (component == "..") {
      // The reduction happens before the disk is looked at, so "C:\nothere\..\plain" becomes
      // "C:\plain" even when "nothere" does not exist. At the root there is nothing to remove and
      // ".." has no effect.
      if (!components.empty()) components.pop_back();
    } else {
      components.push_back(component);
    }
    start = end + 1;
  }
  for (size_t i = 0; i < components.size(); ++i) {
    bool last = i + 1 == components.size();
    // The last component of a parent resolution may be a pattern such as "*.txt", so its
    // characters are not checked, only its length below.
    if (!(keepLast && last) && !validComponent(machine, components[i])) {
      result.rc = ERROR_INVALID_NAME;
      return result;
    }
    if (keepLast && last && components[i].size() > CCHMAXPATHCOMP - 1) {
      result.rc = ERROR_FILENAME_EXCED_RANGE;
      return result;
    }
  }

  std::string host = result.drive->hostDir;
  std::string os2 = std::string(1, letter) + ":";
  // The number of components to look up on the host. For "C:\Dir\*.txt" there are two components;
  // a parent resolution walks one, a full resolution both.
  size_t walk = keepLast && !components.empty() ? components.size() - 1 : components.size();
  result.parentHostPath = host;
  result.exists = true;
  for (size_t i = 0; i < walk; ++i) {
    std::string stored;
    // Measured against all components, not against the walk. In a parent resolution no walked
    // component is therefore the last, and each must exist and be a directory.
    bool last = i + 1 == components.size();
    if (!findEntry(machine, host, components[i], stored)) {
      if (!last) {
        result.rc = ERROR_PATH_NOT_FOUND;
        return result;
      }
      // A missing last component is no error: the name as given completes the path where the
      // object would be created.
      result.exists = false;
      stored = components[i];
    }
    // Must be taken before `host` is extended, so that it names the directory holding this
    // component.
    result.parentHostPath = host;
    host = joinHost(host, stored);
    os2 += "\\" + stored;
    result.name = stored;
    if (!last && !isDirectory(host)) {
      result.rc = ERROR_PATH_NOT_FOUND;
      return result;
    }
  }
  // Here the walked directory itself is the parent, and the last component is handed back as
  // given. For a root path there is none and the name stays empty.
  if (keepLast) {
    if (!isDirectory(host)) {
      result.rc = ERROR_PATH_NOT_FOUND;
      return result;
    }
    result.parentHostPath = host;
    result.name = components.empty() ? "" : components.back();
  }
  // In a parent resolution this describes the directory: "C:\*.txt" walks nothing, so it reports
  // the root and the OS/2 path "C:\".
  result.isRoot = walk == 0;
  result.hostPath = host;
  result.os2Path = walk == 0 ? os2 + "\\" : os2;
  return result;
}

std::string lowerBaseName(const std::string& os2Name) {
  std::string base = os2Name;
  // Only the last extension goes, so "A.B.EXE" becomes "a.b". A dot in first place starts the name
  // and is kept.
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return base;
}

bool hasPath(const std::string& os2Name) {
  return os2Name.find_first_of("\\/:") != std::string::npos;
}

std::string findInProgramPath(const MachineConfig& machine, const std::string& hostName,
                              bool executable, APIRET& rc) {
  if (hostName.empty() || hostName == "." || hostName == "..") {
    rc = ERROR_FILE_NOT_FOUND;
    return "";
  }
  for (const std::string& dir : machine.programPath) {
    std::string candidate = joinHost(dir, hostName);
    struct stat st;
    if (::stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Modules need no execute permission. A program without it does not end the search, as a later
    // directory may hold one that can be run.
    if (executable && ::access(candidate.c_str(), X_OK) != 0) continue;
    rc = NO_ERROR;
    return candidate;
  }
  rc = ERROR_FILE_NOT_FOUND;
  return "";
}

// The file must exist under the name given: no extension is removed, no ".so" added, and the
// execute permission is not tested.
std::string mapProgramPath(const MachineConfig& machine, const std::string& os2Name, APIRET& rc) {
  ResolvedPath resolved = resolvePath(machine, os2Name.c_str());
  if (resolved.rc != NO_ERROR) {
    rc = resolved.rc;
    return "";
  }
  struct stat st;
  // `exists` comes from lstat() in findEntry(), so the target of a link still has to be tested
  // with stat().
  if (!resolved.exists || ::stat(resolved.hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    rc = ERROR_FILE_NOT_FOUND;
    return "";
  }
  rc = NO_ERROR;
  return resolved.hostPath;
}

}  // namespace

ResolvedPath resolvePath(const MachineConfig& machine, const char* path) {
  return resolve(machine, path, false);
}

ResolvedPath resolveParent(const MachineConfig& machine, const char* path) {
  return resolve(machine, path, true);
}

void createDirectories(const MachineConfig& machine, const std::string& path) {
  // The search starts behind "C:\", so the path must begin with a drive and a root.
  // "C:\OS2\X\A.INI" yields the prefixes "C:\OS2" and "C:\OS2\X", and each is resolved after the
  // one before it was made. Failure is silent; modifyProfile() learns of it when it resolves the
  // full path.
  for (size_t at = path.find_first_of("\\/", 3); at != std::string::npos;
       at = path.find_first_of("\\/", at + 1)) {
    std::string prefix = path.substr(0, at);
    ResolvedPath dir = resolvePath(machine, prefix.c_str());
    if (dir.rc != NO_ERROR) return;
    if (dir.exists) continue;
    if (dir.drive->readOnly || ::mkdir(dir.hostPath.c_str(), 0777) != 0) return;
  }
}

bool sameNameIgnoringCase(const MachineConfig& machine, const std::string& a, const std::string& b) {
  // When just one of the names is ASCII, both take the longer way, so that they are compared in
  // the same form.
  if (isAscii(a) && isAscii(b)) return asciiUpper(a) == asciiUpper(b);
  return upperCaseName(machine, a) == upperCaseName(machine, b);
}

std::string upperCaseName(const MachineConfig& machine, const std::string& name) {
  if (isAscii(name)) return asciiUpper(name);
  std::u16string ucs;
  if (!decodeCodePage(machine.codePage, name, ucs)) return asciiUpperOfCharacters(machine, name);
  // Each UTF-16 unit maps to one unit, so the conversion never lengthens the decoded name.
  for (char16_t& c : ucs) c = upperCaseUcs(c);
  std::string upper;
  // An upper-case letter may be missing from the code page. The whole name then falls back to the
  // ASCII rule, rather than a part of it.
  if (!encodeCodePage(machine.codePage, ucs, upper)) return asciiUpperOfCharacters(machine, name);
  return upper;
}

std::string findProgram(const MachineConfig& machine, const std::string& os2Name, APIRET& rc) {
  if (hasPath(os2Name)) return mapProgramPath(machine, os2Name, rc);
  return findInProgramPath(machine, lowerBaseName(os2Name), true, rc);
}

std::string findModule(const MachineConfig& machine, const std::string& os2Name, APIRET& rc) {
  if (hasPath(os2Name)) return mapProgramPath(machine, os2Name, rc);
  return findInProgramPath(machine, lowerBaseName(os2Name) + ".so", false, rc);
}

}  // namespace os2host
