// Stands in for the file calls of DOSCALLS: open handles, reading, writing, positioning and
// the information of open files. Handles 0, 1 and 2 are the process's standard handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "host/descriptor.h"
#include "host/eaop.h"
#include "host/errors.h"
#include "host/file_store.h"
#include "host/machine.h"
#include "host/open_files.h"
#include "host/path_mapper.h"
#include "os2/os2.h"

namespace os2host {

namespace {

// Guards both the table and g_nextHandle. It is held just for the lookup or change itself, not
// during file I/O.
std::mutex g_handlesLock;
std::map<HFILE, OpenFile>& handles() {
  static std::map<HFILE, OpenFile> table;
  return table;
}
HFILE g_nextHandle = 3;

// Numbers rise from 3, so a closed handle's number is not given out again at once. The loop passes
// over numbers still in use and, should the counter wrap round, over 0 to 2, which findHandle
// reserves for the standard handles.
HFILE addHandle(const OpenFile& file) {
  std::lock_guard<std::mutex> lock(g_handlesLock);
  while (handles().count(g_nextHandle) || g_nextHandle < 3) ++g_nextHandle;
  HFILE handle = g_nextHandle++;
  handles()[handle] = file;
  return handle;
}

// Fills `file` with a copy, so callers work without the lock; a change to the copy does not reach
// the table, which is why markWritten looks the handle up again. Handles 0 to 2 have no table
// entry and are made up on the spot: 0 for reading, 1 and 2 for writing.
bool findHandle(HFILE handle, OpenFile& file) {
  if (handle <= 2) {
    file = OpenFile{};
    file.fd = static_cast<int>(handle);
    file.access = handle == 0 ? OPEN_ACCESS_READONLY : OPEN_ACCESS_WRITEONLY;
    file.standard = true;
    return true;
  }
  std::lock_guard<std::mutex> lock(g_handlesLock);
  auto it = handles().find(handle);
  if (it == handles().end()) return false;
  file = it->second;
  return true;
}

void markWritten(HFILE handle) {
  std::lock_guard<std::mutex> lock(g_handlesLock);
  auto it = handles().find(handle);
  if (it != handles().end()) it->second.written = true;
}

bool canRead(const OpenFile& file) {
  return file.access == OPEN_ACCESS_READONLY || file.access == OPEN_ACCESS_READWRITE;
}

bool canWrite(const OpenFile& file) {
  return file.access == OPEN_ACCESS_WRITEONLY || file.access == OPEN_ACCESS_READWRITE;
}

// OS/2 marks a file as changed since the last backup when it is written.
void setArchived(int fd) {
  FILESTATUS3 status;
  HostFile host{fd, ""};
  // A file that already carries the attribute is left alone. The directory bit is masked out
  // because it is reported by a query but is not an attribute to store.
  if (queryStatus(host, status) == NO_ERROR && !(status.attrFile & FILE_ARCHIVED))
    storeAttributes(host, (status.attrFile | FILE_ARCHIVED) & ~static_cast<ULONG>(FILE_DIRECTORY));
}

}  // namespace

APIRET openFile(const MachineConfig& machine, PCSZ name, PHFILE handle, PULONG action, ULONG size,
                ULONG attributes, ULONG openFlags, ULONG openMode, PEAOP2 eaop) {
  if (!handle || !action) return ERROR_INVALID_PARAMETER;
  // The low four bits say what to do with an existing file, the next four what to do with a
  // missing one. With openFlags 0x12, ifExists is 2 (replace) and ifNew is 1 (create).
  ULONG ifExists = openFlags & 0x0F;
  ULONG ifNew = (openFlags >> 4) & 0x0F;
  ULONG access = openMode & 0x07;
  ULONG share = openMode & 0x70;
  // Share modes start at OPEN_SHARE_DENYREADWRITE, so a mode of 0, where the caller named none, is
  // refused as well.
  if (ifExists > OPEN_ACTION_REPLACE_IF_EXISTS || ifNew > 1 || (openFlags & 0xFF00) ||
      access > OPEN_ACCESS_READWRITE || share < OPEN_SHARE_DENYREADWRITE || share > OPEN_SHARE_DENYNONE ||
      (attributes & ~static_cast<ULONG>(FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED)))
    return ERROR_INVALID_PARAMETER;
  if (openMode & OPEN_FLAGS_DASD) return ERROR_NOT_SUPPORTED;

  ResolvedPath path = resolvePath(machine, name);
  if (path.rc != NO_ERROR) return path.rc;
  if (path.isRoot) return ERROR_ACCESS_DENIED;
  struct stat st;
  bool exists = path.exists && ::stat(path.hostPath.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
  if (exists && ifExists == OPEN_ACTION_FAIL_IF_EXISTS) return ERROR_OPEN_FAILED;
  if (!exists && ifNew == 0) return ERROR_OPEN_FAILED;
  bool replaces = exists && ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
  bool writes = access != OPEN_ACCESS_READONLY;
  // On a read-only drive just one kind of open gets past this: reading an existing file without
  // replacing it.
  if (path.drive->readOnly && (writes || !exists || replaces)) return ERROR_WRITE_PROTECT;
  // A full drive still lets an existing file be opened, or replaced with size 0, since neither
  // needs space.
  if (path.drive->full && (!exists || size > 0)) return ERROR_DISK_FULL;
  // The read-only attribute refuses writing to everyone, as on OS/2.
  if (exists && (writes || replaces) && !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;

  // Replacing needs a writable descriptor for ftruncate, even when the caller asked for read
  // access. canRead and canWrite later hold the handle to the access it was opened with.
  const int flags = writes || replaces ? O_RDWR : O_RDONLY;
  // O_EXCL makes `created` true only when this very call made the file. The cleanup below relies
  // on that, as it must not unlink a file somebody else made.
  int fd = exists ? -1 : openMachineDescriptor(path.hostPath, O_CREAT | O_EXCL | O_RDWR, 0666);
  const bool created = fd >= 0;
  if (fd < 0) fd = openMachineDescriptor(path.hostPath, flags);  // also one made in between
  if (fd < 0) return apiretFromErrno(errno);
  // Owns the descriptor through the error returns below, until release() passes it to the handle
  // table.
  MachineDescriptor descriptor(fd);

  // The share mode comes before any change, so a refused open leaves an existing file's content as
  // it was.
  APIRET rc = acquireShareMode(fd, access, share);
  if (rc == NO_ERROR && (created || replaces)) {
    HostFile host{fd, ""};
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) rc = apiretFromErrno(errno);
    // The old attributes are emptied before setEasFromList runs; the other way round, this loop
    // would wipe the values the caller has just supplied.
    if (rc == NO_ERROR && replaces) {
      std::vector<ExtendedAttribute> old;
      listExtendedAttributes(host, old);
      for (ExtendedAttribute& ea : old) {
        ea.value.clear();
        writeExtendedAttribute(host, ea);
      }
    }
    if (rc == NO_ERROR && eaop) rc = setEasFromList(machine, host, eaop);
    // The read-only attribute of a new file applies to later opens, not to this handle.
    if (rc == NO_ERROR) rc = storeAttributes(host, attributes | FILE_ARCHIVED);
  }
  if (rc != NO_ERROR) {
    if (created) ::unlink(path.hostPath.c_str());
    return rc;
  }
  OpenFile file;
  file.fd = descriptor.release();
  file.access = access;
  file.share = share;
  file.full = path.drive->full;
  *handle = addHandle(file);
  *action = created ? FILE_CREATED : replaces ? FILE_TRUNCATED : FILE_EXISTED;
  return NO_ERROR;
}

}  // namespace os2host

using namespace os2host;

extern "C" {

APIRET APIENTRY DosOpen(PCSZ pszFileName, PHFILE pHf, PULONG pulAction, ULONG cbFile,
                        ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PEAOP2 peaop2) {
  auto machine = currentMachine();
  return openFile(*machine, pszFileName, pHf, pulAction, cbFile, ulAttribute, fsOpenFlags,
                  fsOpenMode, peaop2);
}

APIRET APIENTRY DosClose(HFILE hFile) {
  OpenFile file;
  {
    // The entry leaves the table under the lock before the descriptor is closed, so a second
    // DosClose of the handle gets ERROR_INVALID_HANDLE. Handles 0 to 2 are not in the table and
    // get the same answer.
    std::lock_guard<std::mutex> lock(g_handlesLock);
    auto it = handles().find(hFile);
    if (it == handles().end()) return ERROR_INVALID_HANDLE;
    file = it->second;
    handles().erase(it);
  }
  // Must come before the close, because it works through the open descriptor.
  if (file.written) setArchived(file.fd);
  return closeMachineDescriptor(file.fd) == 0 ? NO_ERROR : apiretFromErrno(errno);
}

APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
  OpenFile file;
  if (!findHandle(hFile, file)) return ERROR_INVALID_HANDLE;
  if (!pcbActual || (!pBuffer && cbRead)) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  if (!canRead(file)) return ERROR_ACCESS_DENIED;
  size_t done = 0;
  const bool read = readAll(file.fd, pBuffer, cbRead, done);
  // errno is saved at once, before later statements can change it. The count is handed back on
  // failure too, so the caller learns how much arrived.
  const int error = errno;
  *pcbActual = static_cast<ULONG>(done);
  return read ? NO_ERROR : apiretFromErrno(error);
}

APIRET APIENTRY DosWrite(HFILE hFile, CPVOID pBuffer, ULONG cbWrite, PULONG pcbActual) {
  OpenFile file;
  if (!findHandle(hFile, file)) return ERROR_INVALID_HANDLE;
  if (!pcbActual || (!pBuffer && cbWrite)) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  if (!canWrite(file)) return ERROR_ACCESS_DENIED;
  // Writing nothing succeeds even on a full drive, and does not mark the file as written.
  if (cbWrite == 0) return NO_ERROR;
  if (file.full) return ERROR_DISK_FULL;
  size_t done = 0;
  const bool written = writeAll(file.fd, pBuffer, cbWrite, done);
  const int error = errno;
  *pcbActual = static_cast<ULONG>(done);
  if (!written) return apiretFromErrno(error);
  if (!file.standard) markWritten(hFile);
  return NO_ERROR;
}

APIRET APIENTRY DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
  OpenFile file;
  if (!findHandle(hFile, file) || file.standard) return ERROR_INVALID_HANDLE;
  if (!ibActual || method > FILE_END) return ERROR_INVALID_FUNCTION;
  off_t base = 0;
  if (method == FILE_CURRENT) base = ::lseek(file.fd, 0, SEEK_CUR);
  // The size comes from fstat, not from a seek to the end, so a target refused below leaves the
  // position where it was.
  if (method == FILE_END) {
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return apiretFromErrno(errno);
    base = st.st_size;
  }
  // `ib` is signed: FILE_END with -10 on a file of 100 bytes gives 90. FILE_BEGIN keeps the base
  // of 0.
  off_t target = base + ib;
  if (target < 0) return ERROR_NEGATIVE_SEEK;
  // The new position is returned in a ULONG, so it has to fit in 32 bits.
  if (target > 0xFFFFFFFFll) return ERROR_SEEK;
  if (::lseek(file.fd, target, SEEK_SET) < 0) return apiretFromErrno(errno);
  *ibActual = static_cast<ULONG>(target);
  return NO_ERROR;
}

APIRET APIENTRY DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  OpenFile file;
  if (!findHandle(hf, file) || file.standard) return ERROR_INVALID_HANDLE;
  if (!pInfo) return ERROR_INVALID_PARAMETER;
  auto machine = currentMachine();
  // Open files are passed on by descriptor with an empty path; the calls on names pass -1 and a
  // host path instead.
  return queryInformation(*machine, HostFile{file.fd, ""}, ulInfoLevel, pInfo, cbInfoBuf);
}

APIRET APIENTRY DosSetFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf) {
  OpenFile file;
  if (!findHandle(hf, file) || file.standard) return ERROR_INVALID_HANDLE;
  if (!pInfoBuf) return ERROR_INVALID_PARAMETER;
  // Changing information needs a handle opened for writing, while DosQueryFileInfo accepts one
  // with any access.
  if (!canWrite(file)) return ERROR_ACCESS_DENIED;
  auto machine = currentMachine();
  return setInformation(*machine, HostFile{file.fd, ""}, ulInfoLevel, pInfoBuf, cbInfoBuf);
}

}  // extern "C"
