// Stands in for the DOSCALLS calls that work on names: path information, directory searches,
// directories, deletion.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "host/eaop.h"
#include "host/errors.h"
#include "host/file_store.h"
#include "host/machine.h"
#include "host/open_files.h"
#include "host/path_mapper.h"
#include "os2/os2.h"

namespace os2host {

// Shared by the calls on handles and on names. Standard information and the attribute size are
// built in local structures and copied to the caller's buffer at the end, so a failure leaves that
// buffer untouched.
APIRET queryInformation(const MachineConfig& machine, const HostFile& file, ULONG level,
                        PVOID buffer, ULONG size) {
  switch (level) {
    case FIL_STANDARD: {
      if (size < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
      FILESTATUS3 status;
      APIRET rc = queryStatus(file, status);
      if (rc == NO_ERROR) std::memcpy(buffer, &status, sizeof status);
      return rc;
    }
    case FIL_QUERYEASIZE: {
      if (size < sizeof(FILESTATUS4)) return ERROR_BUFFER_OVERFLOW;
      FILESTATUS3 status;
      APIRET rc = queryStatus(file, status);
      if (rc != NO_ERROR) return rc;
      std::vector<ExtendedAttribute> eas;
      rc = listExtendedAttributes(file, eas);
      if (rc != NO_ERROR) return rc;
      FILESTATUS4 full;
      // FILESTATUS4 begins with the fields of FILESTATUS3, so the status is copied over its start
      // and only cbList has to be added.
      std::memcpy(&full, &status, sizeof status);
      full.cbList = fullEaListSize(eas);
      std::memcpy(buffer, &full, sizeof full);
      return NO_ERROR;
    }
    case FIL_QUERYEASFROMLIST:
      if (!eaopSizeAccepted(size)) return ERROR_BUFFER_OVERFLOW;
      return queryEasFromList(machine, file, static_cast<EAOP2*>(buffer));
    default:
      return ERROR_INVALID_LEVEL;
  }
}

// The counterpart of queryInformation, with a different error for a short buffer:
// ERROR_INSUFFICIENT_BUFFER here, ERROR_BUFFER_OVERFLOW there. The level that asks for the size of
// the attributes in a query sets attributes from an EAOP2 list here.
APIRET setInformation(const MachineConfig& machine, const HostFile& file, ULONG level,
                      PVOID buffer, ULONG size) {
  switch (level) {
    case FIL_STANDARD: {
      if (size < sizeof(FILESTATUS3)) return ERROR_INSUFFICIENT_BUFFER;
      FILESTATUS3 status;
      std::memcpy(&status, buffer, sizeof status);
      return applyStatus(file, status);
    }
    case FIL_QUERYEASIZE:
      if (!eaopSizeAccepted(size)) return ERROR_INSUFFICIENT_BUFFER;
      return setEasFromList(machine, file, static_cast<EAOP2*>(buffer));
    default:
      return ERROR_INVALID_LEVEL;
  }
}

namespace {

// Matches an OS/2 wildcard pattern: "*" any run, "?" one character, "*.*" also names without
// an extension; without regard to case.
bool matchFrom(const std::string& pattern, size_t p, const std::string& name, size_t n) {
  while (p < pattern.size()) {
    char c = pattern[p];
    if (c == '*') {
      // Tries each length for the run, from nothing up to the rest of the name. For "A*C" and
      // "ABC" the run is first empty and C fails against B; then it takes B, and C matches. `k`
      // may equal name.size(), so that a star also matches at the end of a name.
      for (size_t k = n; k <= name.size(); ++k)
        if (matchFrom(pattern, p + 1, name, k)) return true;
      return false;
    }
    if (n >= name.size()) return false;
    if (c != '?' && c != name[n]) return false;
    ++p;
    ++n;
  }
  // The pattern is used up, so the name must be too: "AB" does not match "ABC".
  return n == name.size();
}

// Both strings are converted to upper case first, because matchFrom compares characters exactly.
bool wildcardMatch(const MachineConfig& machine, const std::string& pattern, const std::string& name) {
  std::string upperPattern = upperCaseName(machine, pattern);
  std::string upperName = upperCaseName(machine, name);
  if (matchFrom(upperPattern, 0, upperName, 0)) return true;
  // The second try drops a final ".*" when the name has no dot. "*.*" fails on "README" at first,
  // then becomes "*" and matches; likewise "READ.*" finds "read".
  if (upperPattern.size() >= 2 && upperPattern.compare(upperPattern.size() - 2, 2, ".*") == 0 &&
      upperName.find('.') == std::string::npos)
    return matchFrom(upperPattern.substr(0, upperPattern.size() - 2), 0, upperName, 0);
  return false;
}

struct FoundEntry {
  std::string name;
  FILESTATUS3 status;
};

// A snapshot of the matches, taken by DosFindFirst. `next` is the index of the first entry not yet
// returned, so files made or removed later do not shift the position.
struct Search {
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

std::mutex g_searchLock;
std::map<HDIR, Search>& searches() {
  static std::map<HDIR, Search> table;
  return table;
}

// Normal files always match; hidden, system and directory entries only when the mask allows
// them; the "must have" bits of the mask's high byte must all be present.
bool attributesMatch(ULONG attributes, ULONG mask) {
  // With the mask 0x1010 both halves are 0x10, the directory bit, so only directories match. With
  // 0x0010 directories are merely allowed, and normal files match as well.
  ULONG mayHave = mask & 0xFF;
  ULONG mustHave = (mask >> 8) & 0xFF;
  ULONG special = attributes & (FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY);
  if ((special & ~mayHave) != 0) return false;
  return (attributes & mustHave) == mustHave;
}

// Packs as many entries as fit, up to *count, and stores the number written back there. An entry
// that does not fit is not consumed, so the next call on the same search starts with it.
APIRET fillFindBuffer(Search& search, PVOID buffer, ULONG size, PULONG count) {
  BYTE* out = static_cast<BYTE*>(buffer);
  ULONG wanted = *count;
  ULONG written = 0;
  ULONG used = 0;
  ULONG previous = 0;
  const ULONG fixed = offsetof(FILEFINDBUF3, achName);
  while (written < wanted && search.next < search.entries.size()) {
    const FoundEntry& entry = search.entries[search.next];
    // Records start on multiples of 4: when 37 bytes are used, the next one starts at 40.
    ULONG start = (used + 3) & ~3u;
    ULONG entrySize = fixed + static_cast<ULONG>(entry.name.size()) + 1;
    // Checking `start` first keeps the unsigned subtraction from wrapping when the rounding went
    // past the end of the buffer.
    if (start > size || entrySize > size - start) break;
    FILEFINDBUF3 record;
    std::memset(&record, 0, sizeof record);
    record.fdateCreation = entry.status.fdateCreation;
    record.ftimeCreation = entry.status.ftimeCreation;
    record.fdateLastAccess = entry.status.fdateLastAccess;
    record.ftimeLastAccess = entry.status.ftimeLastAccess;
    record.fdateLastWrite = entry.status.fdateLastWrite;
    record.ftimeLastWrite = entry.status.ftimeLastWrite;
    record.cbFile = entry.status.cbFile;
    record.cbFileAlloc = entry.status.cbFileAlloc;
    record.attrFile = entry.status.attrFile;
    record.cchName = static_cast<UCHAR>(entry.name.size());
    std::memcpy(record.achName, entry.name.c_str(), entry.name.size() + 1);
    // Only the part up to the name's terminating zero is copied, as that is all the room checked
    // above. The full structure could run past the buffer.
    std::memcpy(out + start, &record, entrySize);
    // A record's link, the field at its very start, is filled in once its successor is written.
    // The last record keeps the 0 from memset, which ends the list.
    if (written > 0) {
      ULONG offset = start - previous;
      std::memcpy(out + previous, &offset, sizeof offset);
    }
    previous = start;
    used = start + entrySize;
    ++written;
    ++search.next;
  }
  *count = written;
  // Nothing written means either that the first remaining entry is too big for the buffer or that
  // none remain; the two get different errors.
  if (written == 0) return search.next < search.entries.size() ? ERROR_BUFFER_OVERFLOW : ERROR_NO_MORE_FILES;
  return NO_ERROR;
}

// The read-only attribute is a missing owner write permission on the host. A path that cannot be
// examined counts as not read-only.
bool isReadOnlyAttribute(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

APIRET deleteFile(PCSZ name) {
  auto machine = currentMachine();
  ResolvedPath path = resolvePath(*machine, name);
  if (path.rc != NO_ERROR) return path.rc;
  if (!path.exists) return ERROR_FILE_NOT_FOUND;
  struct stat st;
  if (::stat(path.hostPath.c_str(), &st) != 0) return apiretFromErrno(errno);
  if (S_ISDIR(st.st_mode) || path.isRoot) return ERROR_ACCESS_DENIED;
  if (path.drive->readOnly) return ERROR_WRITE_PROTECT;
  // Needs its own check, because a host unlink depends on the permissions of the directory, not of
  // the file.
  if (!(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
  {
    // The probe exists only to ask whether the file is open elsewhere, and the block closes it
    // before the unlink. If it cannot be opened, the deletion is tried anyway.
    const MachineDescriptor probe(openMachineDescriptor(path.hostPath, O_RDONLY));
    if (probe.get() >= 0 && fileIsOpenElsewhere(probe.get())) return ERROR_SHARING_VIOLATION;
  }
  return ::unlink(path.hostPath.c_str()) == 0 ? NO_ERROR : apiretFromErrno(errno);
}

}  // namespace

}  // namespace os2host

using namespace os2host;

extern "C" {

APIRET APIENTRY DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                 ULONG cbInfoBuf) {
  if (!pInfoBuf) return ERROR_INVALID_PARAMETER;
  auto machine = currentMachine();
  ResolvedPath path = resolvePath(*machine, pszPathName);
  if (path.rc != NO_ERROR) return path.rc;
  // Answered before the check for existence, so a name can be completed before its file is made.
  // The terminating zero counts: "C:\A" needs 5 bytes.
  if (ulInfoLevel == FIL_QUERYFULLNAME) {
    if (path.os2Path.size() + 1 > cbInfoBuf) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(pInfoBuf, path.os2Path.c_str(), path.os2Path.size() + 1);
    return NO_ERROR;
  }
  if (!path.exists) return ERROR_FILE_NOT_FOUND;
  return queryInformation(*machine, HostFile{-1, path.hostPath}, ulInfoLevel, pInfoBuf, cbInfoBuf);
}

APIRET APIENTRY DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                               ULONG cbInfoBuf, ULONG flOptions) {
  // DSPI_WRTTHRU is accepted but changes nothing below; other option bits are refused.
  if (!pInfoBuf || (flOptions & ~static_cast<ULONG>(DSPI_WRTTHRU))) return ERROR_INVALID_PARAMETER;
  auto machine = currentMachine();
  ResolvedPath path = resolvePath(*machine, pszPathName);
  if (path.rc != NO_ERROR) return path.rc;
  if (!path.exists) return ERROR_FILE_NOT_FOUND;
  if (path.isRoot) return ERROR_ACCESS_DENIED;
  if (path.drive->readOnly) return ERROR_WRITE_PROTECT;
  struct stat st;
  if (::stat(path.hostPath.c_str(), &st) != 0) return apiretFromErrno(errno);
  // Directories are changed by path, without taking a share mode.
  if (S_ISDIR(st.st_mode))
    return setInformation(*machine, HostFile{-1, path.hostPath}, ulInfoLevel, pInfoBuf, cbInfoBuf);
  // OS/2 changes a file's information through an open that denies writing, so a file that
  // another process has open for writing refuses the change.
  const MachineDescriptor descriptor(openMachineDescriptor(path.hostPath, O_RDONLY));
  if (descriptor.get() < 0) return apiretFromErrno(errno);
  // The share mode must be held while the change is made, so the descriptor stays open until the
  // function returns.
  APIRET rc = acquireShareMode(descriptor.get(), OPEN_ACCESS_READONLY, OPEN_SHARE_DENYWRITE);
  if (rc == NO_ERROR)
    rc = setInformation(*machine, HostFile{descriptor.get(), ""}, ulInfoLevel, pInfoBuf, cbInfoBuf);
  return rc;
}

APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf,
                             ULONG cbBuf, PULONG pcFileNames, ULONG ulInfoLevel) {
  if (!phdir || !pfindbuf || !pcFileNames || *pcFileNames == 0) return ERROR_INVALID_PARAMETER;
  if (ulInfoLevel != FIL_STANDARD) return ERROR_INVALID_LEVEL;
  auto machine = currentMachine();
  ResolvedPath dir = resolveParent(*machine, pszFileSpec);
  if (dir.rc != NO_ERROR) return dir.rc;
  if (dir.name.empty()) return ERROR_NO_MORE_FILES;
  Search search;
  if (DIR* handle = ::opendir(dir.hostPath.c_str())) {
    while (struct dirent* entry = ::readdir(handle)) {
      std::string name = entry->d_name;
      // The length limit leaves room for the terminating zero in achName, and lets the length fit
      // the one-byte cchName filled in later.
      if (name == "." || name == ".." || name.size() > CCHMAXPATHCOMP - 1) continue;
      if (!wildcardMatch(*machine, dir.name, name)) continue;
      FoundEntry found;
      found.name = name;
      // An entry whose status cannot be read, for example because it vanished after readdir
      // returned it, is left out and the search goes on.
      if (queryStatus(HostFile{-1, dir.hostPath + "/" + name}, found.status) != NO_ERROR) continue;
      if (!attributesMatch(found.status.attrFile, flAttribute)) continue;
      search.entries.push_back(found);
    }
    ::closedir(handle);
  } else {
    return apiretFromErrno(errno);
  }
  // readdir promises no order, so sorting makes results repeatable. The comparison is by byte
  // value, which puts "B" before "a".
  std::sort(search.entries.begin(), search.entries.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  // Runs before the lock is taken, since `search` is still local to this call.
  APIRET rc = fillFindBuffer(search, pfindbuf, cbBuf, pcFileNames);
  std::lock_guard<std::mutex> lock(g_searchLock);
  HDIR handle = *phdir;
  // HDIR_CREATE asks for a new handle, the lowest free number from 2 up. Any other value is used
  // as it is, and its earlier search is replaced below.
  if (handle == HDIR_CREATE) {
    handle = 2;
    while (searches().count(handle)) ++handle;
  }
  if (rc != NO_ERROR) {
    // After a failure a handle passed in by the caller loses its earlier search too. For a newly
    // chosen number there is nothing to erase, and *phdir stays unchanged.
    searches().erase(handle);
    return rc;
  }
  // Stored after the buffer was filled, so `next` already points past the entries returned and
  // DosFindNext carries on from there.
  searches()[handle] = search;
  *phdir = handle;
  return NO_ERROR;
}

APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
  if (!pfindbuf || !pcFilenames || *pcFilenames == 0) return ERROR_INVALID_PARAMETER;
  // Held while the buffer is filled, because fillFindBuffer moves the position of the stored
  // search. A search that has run out stays in the table until DosFindClose.
  std::lock_guard<std::mutex> lock(g_searchLock);
  auto it = searches().find(hDir);
  if (it == searches().end()) return ERROR_INVALID_HANDLE;
  return fillFindBuffer(it->second, pfindbuf, cbfindbuf, pcFilenames);
}

APIRET APIENTRY DosFindClose(HDIR hDir) {
  std::lock_guard<std::mutex> lock(g_searchLock);
  return searches().erase(hDir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET APIENTRY DosCreateDir(PCSZ pszDirName, PEAOP2 peaop2) {
  auto machine = currentMachine();
  ResolvedPath path = resolvePath(*machine, pszDirName);
  if (path.rc != NO_ERROR) return path.rc;
  if (path.exists) return ERROR_ACCESS_DENIED;
  if (path.drive->readOnly) return ERROR_WRITE_PROTECT;
  if (path.drive->full) return ERROR_DISK_FULL;
  if (::mkdir(path.hostPath.c_str(), 0777) != 0) return apiretFromErrno(errno);
  // Attributes can only be set once the directory exists, so a failure here removes it again and
  // the caller sees either a complete directory or none.
  if (peaop2) {
    APIRET rc = setEasFromList(*machine, HostFile{-1, path.hostPath}, peaop2);
    if (rc != NO_ERROR) {
      ::rmdir(path.hostPath.c_str());
      return rc;
    }
  }
  return NO_ERROR;
}

APIRET APIENTRY DosDeleteDir(PCSZ pszDir) {
  auto machine = currentMachine();
  ResolvedPath path = resolvePath(*machine, pszDir);
  if (path.rc != NO_ERROR) return path.rc;
  if (!path.exists) return ERROR_PATH_NOT_FOUND;
  if (path.isRoot) return ERROR_ACCESS_DENIED;
  if (path.drive->readOnly) return ERROR_WRITE_PROTECT;
  struct stat st;
  if (::stat(path.hostPath.c_str(), &st) != 0) return apiretFromErrno(errno);
  // A name that belongs to a file gets the same answer as a missing one.
  if (!S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  if (isReadOnlyAttribute(path.hostPath)) return ERROR_ACCESS_DENIED;
  // rmdir removes only empty directories, so one with content is refused by the host and its errno
  // is translated.
  return ::rmdir(path.hostPath.c_str()) == 0 ? NO_ERROR : apiretFromErrno(errno);
}

APIRET APIENTRY DosDelete(PCSZ pszFile) { return deleteFile(pszFile); }

// Nothing keeps deleted files for recovery here, so the forced form is the same deletion.
APIRET APIENTRY DosForceDelete(PCSZ pszFile) { return deleteFile(pszFile); }

}  // extern "C"
