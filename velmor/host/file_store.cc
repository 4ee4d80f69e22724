/*
 * Keeps OS/2 file metadata on host files and arbitrates share modes between open handles. Status
 * calls combine stat data with small host attributes, while each EA is one host attribute that can
 * be converted to and from the FEA2LIST byte format. Share modes are shared locks on a few bytes
 * near the top of the offset range: an opener first looks for conflicting bytes held by others,
 * then locks its own, with an flock guarding the two steps. When the new open denies something,
 * /proc is also searched for descriptors that other programs hold on the file.
 */
#include "host/file_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/errors.h"

namespace os2host {

namespace {

const char kAttributeName[] = "user.os2.attr";
const char kCreatedName[] = "user.os2.created";
const char kEaPrefix[] = "user.os2.ea.";
// The bits kept in the one-byte host attribute. Read-only is absent because it is derived from the
// file mode, and the directory bit because it comes from the file type.
const ULONG kStoredBits = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

ssize_t getAttribute(const HostFile& file, const char* name, void* value, size_t size) {
  return file.fd >= 0 ? ::fgetxattr(file.fd, name, value, size)
                      : ::getxattr(file.path.c_str(), name, value, size);
}

int setAttribute(const HostFile& file, const char* name, const void* value, size_t size) {
  return file.fd >= 0 ? ::fsetxattr(file.fd, name, value, size, 0)
                      : ::setxattr(file.path.c_str(), name, value, size, 0);
}

int removeAttribute(const HostFile& file, const char* name) {
  return file.fd >= 0 ? ::fremovexattr(file.fd, name) : ::removexattr(file.path.c_str(), name);
}

ssize_t listAttributes(const HostFile& file, char* list, size_t size) {
  return file.fd >= 0 ? ::flistxattr(file.fd, list, size) : ::listxattr(file.path.c_str(), list, size);
}

int statFile(const HostFile& file, struct stat& st) {
  return file.fd >= 0 ? ::fstat(file.fd, &st) : ::stat(file.path.c_str(), &st);
}

// Asks for the size, then reads, and starts over if the value grew in between, at most four times.
// On failure errno is still that of the host call, and readExtendedAttribute relies on it to tell
// an absent attribute from an error.
bool readWhole(const HostFile& file, const char* name, std::string& value) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = getAttribute(file, name, nullptr, 0);
    if (size < 0) return false;
    value.assign(static_cast<size_t>(size), '\0');
    ssize_t got = getAttribute(file, name, size ? &value[0] : nullptr, value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // grew in between: ask again
  }
  return false;
}

// OS/2 sizes are 32-bit here, so a 5 GiB file reports 0xFFFFFFFF rather than the wrapped value of
// 1 GiB.
ULONG clamp32(unsigned long long value) {
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(value);
}

bool zeroStamp(const FDATE& date, const FTIME& time) {
  FDATE zeroDate{};
  FTIME zeroTime{};
  return std::memcmp(&date, &zeroDate, sizeof date) == 0 && std::memcmp(&time, &zeroTime, sizeof time) == 0;
}

// Share-mode lock bytes: "has read access", "has write access", "denies read", "denies write",
// and the mark that every descriptor of the machine carries.
const off_t kLockBase = static_cast<off_t>(INT64_MAX - 16);
enum LockByte { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3, kMark = 4 };
// The share bytes come before the mark.
const int kShareLockBytes = kMark;
// Counts failed tries, not time; acquireShareMode yields the processor between them.
const int kGuardAttempts = 10000;

// Asks whether a write lock could be placed, since that conflicts with shared locks as well. Locks
// of fd's own open file description never conflict with it, so a handle does not see its own
// claims.
bool lockHeldElsewhere(int fd, int byte) {
  struct flock query = {};
  query.l_type = F_WRLCK;
  query.l_whence = SEEK_SET;
  query.l_start = kLockBase + byte;
  query.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &query) != 0) return false;
  return query.l_type != F_UNLCK;
}

// Never waits: a conflicting lock makes it return false with errno set. The zeroed structure
// matters, because open file description locks require l_pid to be 0.
bool setLock(int fd, short type, int byte, int bytes) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + byte;
  lock.l_len = bytes;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Shared, so that many handles can claim the same byte at once. Taking the lock therefore detects
// no conflict between openers; lockHeldElsewhere has to be asked first.
bool takeSharedLock(int fd, int byte) { return setLock(fd, F_RDLCK, byte, 1); }

// What /proc tells of one descriptor: its access mode (O_RDONLY, O_WRONLY, O_RDWR; -1 when
// it cannot be read or only names a path) and whether its open file description carries the
// machine's mark.
struct DescriptorInfo {
  int access = -1;
  bool machine = false;
};

DescriptorInfo describeDescriptor(const std::string& fdinfo, const char* name) {
  DescriptorInfo info;
  std::FILE* file = std::fopen((fdinfo + "/" + name).c_str(), "re");
  if (!file) return info;
  char line[256];
  while (std::fgets(line, sizeof line, file)) {
    if (std::strncmp(line, "flags:", 6) == 0) {
      // The kernel prints the flags in octal. For example 0100002 masked with O_ACCMODE gives 2,
      // which is O_RDWR.
      const unsigned long flags = std::strtoul(line + 6, nullptr, 8);
      if (!(flags & O_PATH)) info.access = static_cast<int>(flags & O_ACCMODE);
    } else if (std::strncmp(line, "lock:", 5) == 0) {
      // "lock:\t1: OFDLCK ADVISORY  READ -1 DEV:INODE START END": the description's own locks.
      char type[16] = "";
      long long start = -1;
      if (std::sscanf(line + 5, " %*d: %15s %*s %*s %*d %*s %lld", type, &start) == 2 &&
          std::strcmp(type, "OFDLCK") == 0 && start == static_cast<long long>(kLockBase + kMark))
        info.machine = true;
    }
  }
  std::fclose(file);
  return info;
}

// An inode of 0 means that the executable could not be determined; unexecutedChild tests for it
// before comparing.
struct stat executableOf(const std::string& process) {
  struct stat st = {};
  if (::stat((process + "/exe").c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

// A child of this process that has not run exec yet (between fork and exec, or the child of
// a vfork) holds copies of this process's descriptors, not opens of its own: the originals,
// while they last, are judged here.
bool unexecutedChild(const std::string& process, const struct stat& ownExecutable) {
  char record[512];
  std::FILE* file = std::fopen((process + "/stat").c_str(), "re");
  if (!file) return false;
  const size_t got = std::fread(record, 1, sizeof record - 1, file);
  std::fclose(file);
  record[got] = '\0';
  // Searching for the last parenthesis copes with a record such as "42 (a) b) S 17": the text
  // after it is " S 17", the state is skipped and 17 is the parent.
  const char* afterName = std::strrchr(record, ')');  // the name itself may hold anything
  int parent = 0;
  if (!afterName || std::sscanf(afterName + 1, " %*c %d", &parent) != 1 || parent != ::getpid())
    return false;
  const struct stat executable = executableOf(process);
  return executable.st_ino != 0 && executable.st_dev == ownExecutable.st_dev &&
         executable.st_ino == ownExecutable.st_ino;
}

// A host program that does not go through the machine takes no share-mode locks, yet has the
// file open as OS/2 would count it: with the access it opened the file for, denying nothing.
// Its descriptors are found among those of every process the host lets us see. Descriptors
// that carry the machine's mark are handles of the machine (or copies of one in a forked
// child), which their locks speak for.
bool openedByHostProgram(int fd, bool deniesRead, bool deniesWrite) {
  // Device and inode identify the file, so opens through another path or a hard link count as
  // well.
  struct stat self;
  if (::fstat(fd, &self) != 0) return false;
  DIR* processes = ::opendir("/proc");
  if (!processes) return false;
  const std::string me = std::to_string(::getpid());
  const struct stat ownExecutable = executableOf("/proc/self");
  bool found = false;
  // Once a conflict is found the loop ends here rather than by a return, so both directory streams
  // get closed.
  while (!found) {
    const dirent* process = ::readdir(processes);
    if (!process) break;
    if (process->d_name[0] < '0' || process->d_name[0] > '9') continue;
    const std::string base = std::string("/proc/") + process->d_name;
    DIR* descriptors = ::opendir((base + "/fd").c_str());
    // Processes whose descriptors may not be listed are passed over, so their opens do not count.
    if (!descriptors) continue;
    const bool ours = me == process->d_name;
    bool childChecked = false;
    while (const dirent* descriptor = ::readdir(descriptors)) {
      if (descriptor->d_name[0] < '0' || descriptor->d_name[0] > '9') continue;
      const int number = std::atoi(descriptor->d_name);
      // Without this the walk would meet fd itself and the new open could collide with its own
      // access.
      if (ours && (number == fd || number == ::dirfd(descriptors))) continue;
      struct stat other;
      // Following the /proc link reaches the open file itself, even if its name has since been
      // changed or removed.
      if (::fstatat(::dirfd(descriptors), descriptor->d_name, &other, 0) != 0 ||
          other.st_dev != self.st_dev || other.st_ino != self.st_ino)
        continue;
      // The child test reads further /proc entries, so it waits until a process really has this
      // file open and then runs once per process.
      if (!ours && !childChecked) {
        if (unexecutedChild(base, ownExecutable)) break;
        childChecked = true;
      }
      const DescriptorInfo info = describeDescriptor(base + "/fdinfo", descriptor->d_name);
      if (info.machine) continue;
      // An access of -1 matches neither test, so a descriptor that could not be read, or that only
      // names a path, causes no conflict.
      const bool reads = info.access == O_RDONLY || info.access == O_RDWR;
      const bool writes = info.access == O_WRONLY || info.access == O_RDWR;
      if ((deniesRead && reads) || (deniesWrite && writes)) {
        found = true;
        break;
      }
    }
    ::closedir(descriptors);
  }
  ::closedir(processes);
  return found;
}

// Writes into existing bytes, low byte first on any host. The caller must have sized the string
// already, as encodeFea2List does before it fills in an entry.
void putLe16(std::string& out, size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void putLe32(std::string& out, size_t at, unsigned long value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Assembles the value byte by byte, so p needs no alignment, but four bytes must be readable.
ULONG le32(const BYTE* p) {
  return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
         static_cast<ULONG>(p[3]) << 24;
}

// The 8 header bytes are next offset (4), flags (1), name length (1) and value length (2); the 1
// is the name's zero byte. ".TYPE" with a 256-byte value takes 8 + 5 + 1 + 256 = 270 bytes, which
// align4 rounds up to 272.
size_t feaEntrySize(const ExtendedAttribute& ea) { return 8 + ea.name.size() + 1 + ea.value.size(); }

size_t align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

}  // namespace

// The year field counts from 1980 in seven bits. Earlier times become the start of 1980; later
// years are capped at 2107 while month, day and time stay. Seconds are halved, so 59 is stored as
// 29 and comes back as 58.
void packTimestamp(time_t when, FDATE& date, FTIME& time) {
  struct tm local = {};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) {
    date = FDATE{1, 1, 0};
    time = FTIME{0, 0, 0};
    return;
  }
  if (year > 1980 + 127) year = 1980 + 127;
  date.day = static_cast<USHORT>(local.tm_mday);
  date.month = static_cast<USHORT>(local.tm_mon + 1);
  date.year = static_cast<USHORT>(year - 1980);
  time.hours = static_cast<USHORT>(local.tm_hour);
  time.minutes = static_cast<USHORT>(local.tm_min);
  time.twosecs = static_cast<USHORT>(local.tm_sec / 2);
}

time_t unpackTimestamp(const FDATE& date, const FTIME& time) {
  struct tm local = {};
  // tm_year counts from 1900 and the OS/2 year from 1980: a stored 44 becomes 124, the year 2024.
  local.tm_year = date.year + 80;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_hour = time.hours;
  local.tm_min = time.minutes;
  local.tm_sec = time.twosecs * 2;
  // Lets mktime work out whether daylight saving applied at that local time, which the packed
  // words do not record.
  local.tm_isdst = -1;
  return mktime(&local);
}

APIRET queryStatus(const HostFile& file, FILESTATUS3& status) {
  struct stat st;
  if (statFile(file, st) != 0) return apiretFromErrno(errno);
  status = FILESTATUS3{};
  packTimestamp(st.st_atime, status.fdateLastAccess, status.ftimeLastAccess);
  packTimestamp(st.st_mtime, status.fdateLastWrite, status.ftimeLastWrite);
  unsigned char created[4];
  // Two date bytes and two time bytes, as applyStatus writes them. With any other length, or no
  // attribute, the last write stamp stands in for the creation stamp.
  if (getAttribute(file, kCreatedName, created, sizeof created) == 4) {
    std::memcpy(&status.fdateCreation, created, 2);
    std::memcpy(&status.ftimeCreation, created + 2, 2);
  } else {
    status.fdateCreation = status.fdateLastWrite;
    status.ftimeCreation = status.ftimeLastWrite;
  }
  bool directory = S_ISDIR(st.st_mode);
  status.cbFile = directory ? 0 : clamp32(static_cast<unsigned long long>(st.st_size));
  // st_blocks counts units of 512 bytes, whatever block size the file system uses.
  status.cbFileAlloc = directory ? 0 : clamp32(static_cast<unsigned long long>(st.st_blocks) * 512);
  ULONG attributes = 0;
  unsigned char stored = 0;
  if (getAttribute(file, kAttributeName, &stored, 1) == 1) {
    attributes = stored & kStoredBits;
  } else if (!directory) {
    attributes = FILE_ARCHIVED;  // a file written without the shell's knowledge
  }
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_READONLY;
  if (directory) attributes |= FILE_DIRECTORY;
  status.attrFile = attributes;
  return NO_ERROR;
}

APIRET storeAttributes(const HostFile& file, ULONG attributes) {
  struct stat st;
  if (statFile(file, st) != 0) return apiretFromErrno(errno);
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears all three write bits, but clearing it restores only the owner's. Mode
  // 0664 thus becomes 0444 and then 0644, not 0664 again.
  mode_t wanted = (attributes & FILE_READONLY) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  if (wanted != mode) {
    int rc = file.fd >= 0 ? ::fchmod(file.fd, wanted) : ::chmod(file.path.c_str(), wanted);
    if (rc != 0) return apiretFromErrno(errno);
  }
  unsigned char stored = static_cast<unsigned char>(attributes & kStoredBits);
  // On a file system without user attributes the call still succeeds; the read-only change holds,
  // while hidden, system and archived are not kept.
  if (setAttribute(file, kAttributeName, &stored, 1) != 0 && errno != ENOTSUP)
    return apiretFromErrno(errno);
  return NO_ERROR;
}

APIRET applyStatus(const HostFile& file, const FILESTATUS3& status) {
  // Unknown bits are refused before anything on the file has changed.
  if (status.attrFile & ~static_cast<ULONG>(FILE_READONLY | kStoredBits | FILE_DIRECTORY))
    return ERROR_INVALID_PARAMETER;
  struct timespec times[2];
  // UTIME_OMIT makes the host leave that time alone, so one stamp can be set without touching the
  // other.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (!zeroStamp(status.fdateLastAccess, status.ftimeLastAccess)) {
    times[0].tv_sec = unpackTimestamp(status.fdateLastAccess, status.ftimeLastAccess);
    times[0].tv_nsec = 0;
  }
  if (!zeroStamp(status.fdateLastWrite, status.ftimeLastWrite)) {
    times[1].tv_sec = unpackTimestamp(status.fdateLastWrite, status.ftimeLastWrite);
    times[1].tv_nsec = 0;
  }
  if (times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) {
    int rc = file.fd >= 0 ? ::futimens(file.fd, times) : ::utimensat(AT_FDCWD, file.path.c_str(), times, 0);
    if (rc != 0) return apiretFromErrno(errno);
  }
  if (!zeroStamp(status.fdateCreation, status.ftimeCreation)) {
    unsigned char created[4];
    std::memcpy(created, &status.fdateCreation, 2);
    std::memcpy(created + 2, &status.ftimeCreation, 2);
    // An error here, ENOTSUP included, ends the call before the attributes are stored, although
    // the access and write times may already have been set.
    if (setAttribute(file, kCreatedName, created, sizeof created) != 0) return apiretFromErrno(errno);
  }
  // The directory bit is accepted but dropped, so a status that queryStatus filled in for a
  // directory can be passed back.
  return storeAttributes(file, status.attrFile & ~static_cast<ULONG>(FILE_DIRECTORY));
}

bool validEaName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c < 0x20) return false;
  // The host's limit covers the prefix too. With XATTR_NAME_MAX at 255 and a 12-character prefix,
  // the longest name accepted is 243 characters.
  return std::string(kEaPrefix).size() + name.size() <= XATTR_NAME_MAX;
}

APIRET listExtendedAttributes(const HostFile& file, std::vector<ExtendedAttribute>& eas) {
  eas.clear();
  std::string names;
  for (int attempt = 0;; ++attempt) {
    ssize_t size = listAttributes(file, nullptr, 0);
    // A file system without extended attributes counts as a file that has none.
    if (size < 0) return errno == ENOTSUP ? NO_ERROR : apiretFromErrno(errno);
    names.assign(static_cast<size_t>(size), '\0');
    ssize_t got = listAttributes(file, size ? &names[0] : nullptr, names.size());
    if (got >= 0) {
      names.resize(static_cast<size_t>(got));
      break;
    }
    // The list of names can grow between the two calls; after four tries ERANGE is reported.
    if (errno != ERANGE || attempt == 3) return apiretFromErrno(errno);
  }
  const size_t prefixSize = std::strlen(kEaPrefix);
  // The host returns the names one after another, each ended by a zero byte, so every step moves
  // past the name and its terminator.
  for (size_t at = 0; at < names.size();) {
    std::string hostName = names.c_str() + at;
    at += hostName.size() + 1;
    if (hostName.compare(0, prefixSize, kEaPrefix) != 0) continue;
    std::string stored;
    // An EA needs its flag byte and at least one value byte; anything shorter counts as absent, as
    // in readExtendedAttribute. An attribute removed since the listing is skipped too.
    if (!readWhole(file, hostName.c_str(), stored) || stored.size() < 2) continue;
    ExtendedAttribute ea;
    ea.name = hostName.substr(prefixSize);
    ea.flags = static_cast<BYTE>(stored[0]);
    ea.value = stored.substr(1);
    eas.push_back(ea);
  }
  // Listing order is the host file system's; a sorted order keeps splits reproducible.
  std::sort(eas.begin(), eas.end(),
            [](const ExtendedAttribute& a, const ExtendedAttribute& b) { return a.name < b.name; });
  return NO_ERROR;
}

// An absent EA is no error: the result is NO_ERROR with found false, and ea is left untouched. The
// name is looked up exactly as given, so the caller must have put it in upper case.
APIRET readExtendedAttribute(const HostFile& file, const std::string& upperName, bool& found,
                             ExtendedAttribute& ea) {
  found = false;
  if (!validEaName(upperName)) return ERROR_INVALID_EA_NAME;
  std::string stored;
  std::string hostName = kEaPrefix + upperName;
  if (!readWhole(file, hostName.c_str(), stored)) {
    if (errno == ENODATA || errno == ENOTSUP) return NO_ERROR;
    return apiretFromErrno(errno);
  }
  if (stored.size() < 2) return NO_ERROR;
  found = true;
  ea.name = upperName;
  ea.flags = static_cast<BYTE>(stored[0]);
  ea.value = stored.substr(1);
  return NO_ERROR;
}

APIRET writeExtendedAttribute(const HostFile& file, const ExtendedAttribute& ea) {
  if (!validEaName(ea.name)) return ERROR_INVALID_EA_NAME;
  std::string hostName = kEaPrefix + ea.name;
  if (ea.value.empty()) {
    if (removeAttribute(file, hostName.c_str()) != 0 && errno != ENODATA)
      return apiretFromErrno(errno, ErrnoContext::kExtendedAttribute);
    return NO_ERROR;
  }
  // The length field of an FEA2 entry has 16 bits, so a longer value could not be encoded.
  if (ea.value.size() > 0xFFFF) return ERROR_EAS_DIDNT_FIT;
  std::string stored(1, static_cast<char>(ea.flags));
  stored += ea.value;
  if (setAttribute(file, hostName.c_str(), stored.data(), stored.size()) != 0) {
    return apiretFromErrno(errno, ErrnoContext::kExtendedAttribute);
  }
  return NO_ERROR;
}

// Builds the whole encoding just to measure it, so the size always agrees with encodeFea2List,
// padding included.
ULONG fullEaListSize(const std::vector<ExtendedAttribute>& eas) {
  return static_cast<ULONG>(encodeFea2List(eas).size());
}

// Names over 255 bytes or values over 65535 would have their length fields truncated; the limits
// in validEaName and writeExtendedAttribute prevent that for stored EAs.
std::string encodeFea2List(const std::vector<ExtendedAttribute>& eas) {
  std::string out(4, '\0');
  for (size_t i = 0; i < eas.size(); ++i) {
    const ExtendedAttribute& ea = eas[i];
    size_t start = out.size();
    size_t entry = feaEntrySize(ea);
    bool last = i + 1 == eas.size();
    // An entry with name "A" and value "1" takes 11 bytes. As the last one it has offset 0 and no
    // padding, so a list of it alone is 15 bytes; with a successor its offset is 12 and one
    // padding byte follows.
    size_t next = last ? 0 : align4(entry);
    // The zero fill also supplies the name's terminator and the padding, which are not written
    // separately.
    out.resize(start + (last ? entry : next), '\0');
    putLe32(out, start, static_cast<unsigned long>(next));
    out[start + 4] = static_cast<char>(ea.flags);
    out[start + 5] = static_cast<char>(ea.name.size());
    putLe16(out, start + 6, static_cast<unsigned>(ea.value.size()));
    std::memcpy(&out[start + 8], ea.name.data(), ea.name.size());
    std::memcpy(&out[start + 8 + ea.name.size() + 1], ea.value.data(), ea.value.size());
  }
  putLe32(out, 0, static_cast<unsigned long>(out.size()));
  return out;
}

// Stops at the first bad entry, leaving the entries before it in eas and that entry's position in
// errorOffset. If the list header itself is wrong, errorOffset is 0.
APIRET decodeFea2List(const BYTE* data, size_t size, std::vector<ExtendedAttribute>& eas,
                      ULONG& errorOffset) {
  eas.clear();
  errorOffset = 0;
  if (size < 4) return ERROR_EA_LIST_INCONSISTENT;
  size_t listSize = le32(data);
  if (listSize < 4 || listSize > size) return ERROR_EA_LIST_INCONSISTENT;
  size_t at = 4;
  while (at < listSize) {
    errorOffset = static_cast<ULONG>(at);
    // 9 bytes is the smallest entry, an 8-byte header and the name's terminator, so the header
    // fields below can be read without passing the end.
    if (listSize - at < 9) return ERROR_EA_LIST_INCONSISTENT;
    size_t next = le32(data + at);
    ExtendedAttribute ea;
    ea.flags = data[at + 4];
    size_t nameSize = data[at + 5];
    size_t valueSize = static_cast<size_t>(data[at + 6]) | static_cast<size_t>(data[at + 7]) << 8;
    size_t entry = 8 + nameSize + 1 + valueSize;
    // A nonzero offset must clear the whole entry, so entries cannot overlap and the loop always
    // advances. It may equal the remaining size, in which case the loop ends at the list's end.
    if (entry > listSize - at || (next != 0 && (next < entry || next > listSize - at)))
      return ERROR_EA_LIST_INCONSISTENT;
    ea.name.assign(reinterpret_cast<const char*>(data + at + 8), nameSize);
    if (data[at + 8 + nameSize] != 0 || !validEaName(ea.name)) return ERROR_INVALID_EA_NAME;
    ea.value.assign(reinterpret_cast<const char*>(data + at + 9 + nameSize), valueSize);
    eas.push_back(ea);
    if (next == 0) break;
    at += next;
  }
  errorOffset = 0;
  return NO_ERROR;
}

// A read lock needs a descriptor open for reading, so O_WRONLY in flags makes the mark fail with
// EBADF and the call return -1.
int openMachineDescriptor(const std::string& hostPath, int flags, mode_t mode) {
  const int fd = ::open(hostPath.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (!setLock(fd, F_RDLCK, kMark, 1)) {
    // close may change errno, and the caller needs the reason why the mark failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int closeMachineDescriptor(int fd) {
  // Closing alone would not do: the locks belong to the open file description and would last as
  // long as a forked child holds a copy. The range stops short of the mark.
  setLock(fd, F_UNLCK, kHasRead, kShareLockBytes);
  return ::close(fd);
}

// Each handle claims what it does and what it denies, and the check looks for the opposite claims
// of others. A read-write handle denying writes holds bytes 0, 1 and 3. A later open for writing
// meets byte 3, a reader that denies writes meets byte 1, and a plain reader that denies nothing
// is let in.
APIRET acquireShareMode(int fd, ULONG access, ULONG share) {
  bool reads = access == OPEN_ACCESS_READONLY || access == OPEN_ACCESS_READWRITE;
  bool writes = access == OPEN_ACCESS_WRITEONLY || access == OPEN_ACCESS_READWRITE;
  bool deniesRead = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYREAD;
  bool deniesWrite = share == OPEN_SHARE_DENYREADWRITE || share == OPEN_SHARE_DENYWRITE;
  // The check and the taking of the locks form one step against other openers: flock locks
  // are independent of the record locks and work on a descriptor of any access mode. Other
  // openers hold it only for that step; a host program that holds an flock of the file for
  // longer has the file in use, and the open meets a sharing violation instead of waiting.
  int attempts = 0;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return apiretFromErrno(errno);
    // Only a held lock uses up a try; an interrupted call is repeated without being counted.
    if (++attempts == kGuardAttempts) return ERROR_SHARING_VIOLATION;
    sched_yield();
  }
  APIRET rc = NO_ERROR;
  if ((reads && lockHeldElsewhere(fd, kDeniesRead)) || (writes && lockHeldElsewhere(fd, kDeniesWrite)) ||
      (deniesRead && lockHeldElsewhere(fd, kHasRead)) || (deniesWrite && lockHeldElsewhere(fd, kHasWrite)) ||
      ((deniesRead || deniesWrite) && openedByHostProgram(fd, deniesRead, deniesWrite))) {
    rc = ERROR_SHARING_VIOLATION;
  } else if ((reads && !takeSharedLock(fd, kHasRead)) || (writes && !takeSharedLock(fd, kHasWrite)) ||
             (deniesRead && !takeSharedLock(fd, kDeniesRead)) ||
             (deniesWrite && !takeSharedLock(fd, kDeniesWrite))) {
    rc = apiretFromErrno(errno);
  }
  ::flock(fd, LOCK_UN);
  return rc;
}

// Leaves out the mark, which a descriptor carries even without a share mode. Opens by programs
// that take no share locks are not seen here.
bool fileIsOpenElsewhere(int fd) {
  for (int byte = kHasRead; byte < kShareLockBytes; ++byte)
    if (lockHeldElsewhere(fd, byte)) return true;
  return false;
}

}  // namespace os2host
