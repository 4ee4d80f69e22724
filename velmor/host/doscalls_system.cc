// Stands in for the DOSCALLS calls about drives, devices, the system and the process:
// drive map, file-system information, the removable-media query, system values, the
// environment, hard-error settings and memory objects.
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "host/errors.h"
#include "host/machine.h"
#include "os2/os2.h"

using namespace os2host;

namespace {

// The drive behind a 1-based drive number (0: the current drive, the boot drive here).
APIRET driveByNumber(const MachineConfig& machine, ULONG number, const DriveConfig*& drive) {
  // With boot drive C: a 0 becomes 3, which the last step turns back into the letter C.
  if (number == 0) number = static_cast<ULONG>(machine.bootLetter() - 'A' + 1);
  // Must come before the narrowing to char: 259 would otherwise wrap round to the letter C and be
  // accepted.
  if (number < 1 || number > 26) return ERROR_INVALID_DRIVE;
  drive = machine.drive(static_cast<char>('A' + number - 1));
  return drive ? NO_ERROR : ERROR_INVALID_DRIVE;
}

// An empty hostDir means a drive without a medium; a host directory that has gone missing counts
// the same way.
bool mediumPresent(const DriveConfig& drive) {
  struct stat st;
  return !drive.hostDir.empty() && ::stat(drive.hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Saturates instead of truncating, so a count of 2^32 reads as the largest ULONG and not as 0.
ULONG clamp32(unsigned long long value) {
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(value);
}

std::mutex g_memoryLock;
std::map<void*, size_t>& memoryObjects() {
  static std::map<void*, size_t> objects;
  return objects;
}

}  // namespace

extern "C" {

APIRET APIENTRY DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  if (!pdisknum || !plogical) return ERROR_INVALID_PARAMETER;
  auto machine = currentMachine();
  ULONG map = 0;
  // Bit 0 stands for A:, so drives A:, C: and D: give 1 + 4 + 8 = 13. The shift relies on
  // upper-case letters in the configuration.
  for (const DriveConfig& drive : machine->drives) map |= 1u << (drive.letter - 'A');
  *pdisknum = static_cast<ULONG>(machine->bootLetter() - 'A' + 1);
  *plogical = map;
  return NO_ERROR;
}

APIRET APIENTRY DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf) {
  if (!pBuf) return ERROR_INVALID_PARAMETER;
  auto machine = currentMachine();
  const DriveConfig* drive = nullptr;
  APIRET rc = driveByNumber(*machine, disknum, drive);
  if (rc != NO_ERROR) return rc;
  if (infolevel != FSIL_ALLOC) return ERROR_INVALID_LEVEL;
  if (cbBuf < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
  // Checked after the level and the buffer size, so a bad request is reported as such even when
  // the drive has no medium.
  if (!mediumPresent(*drive)) return ERROR_NOT_READY;
  struct statvfs vfs;
  if (::statvfs(drive->hostDir.c_str(), &vfs) != 0) return apiretFromErrno(errno);
  FSALLOCATE info = {};
  info.cbSector = 512;
  if (drive->fixedFree || drive->full) {
    // Units of one sector, so that any configured count shows exactly (to the sector).
    unsigned long long free = drive->full ? 0 : drive->freeBytes / 512;
    // With 5000000000 free bytes this reports 9765625 available units of one 512-byte sector.
    info.cSectorUnit = 1;
    info.cUnitAvail = clamp32(free);
    // The total equals the free count, but is kept at 1 or more so that a full drive still shows a
    // nonzero size with nothing available.
    info.cUnit = clamp32(free > 0 ? free : 1);
  } else {
    unsigned long long unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // A 4096-byte host block becomes 8 sectors per unit; a block smaller than a sector is reported
    // as one sector.
    info.cSectorUnit = static_cast<ULONG>(unit >= 512 ? unit / 512 : 1);
    info.cUnit = clamp32(vfs.f_blocks);
    info.cUnitAvail = clamp32(vfs.f_bavail);
  }
  std::memcpy(pBuf, &info, sizeof info);
  return NO_ERROR;
}

APIRET APIENTRY DosQueryFSAttach(PCSZ pszDeviceName, ULONG ulOrdinal, ULONG ulFSAInfoLevel,
                                 PFSQBUFFER2 pfsqb, PULONG pcbBuffLength) {
  (void)ulOrdinal;  // used only for the ordinal levels
  if (!pszDeviceName || !pfsqb || !pcbBuffLength) return ERROR_INVALID_PARAMETER;
  if (ulFSAInfoLevel != FSAIL_QUERYNAME) return ERROR_INVALID_LEVEL;
  auto machine = currentMachine();
  if (std::strlen(pszDeviceName) != 2 || pszDeviceName[1] != ':') return ERROR_INVALID_DRIVE;
  const DriveConfig* drive = machine->drive(pszDeviceName[0]);
  if (!drive) return ERROR_INVALID_DRIVE;
  if (!mediumPresent(*drive)) return ERROR_NOT_READY;
  const std::string& fsName = drive->fsName;
  // Eight bytes of fixed fields, the device name with its null (3), the file-system name with its
  // null, and one spare zero byte: HPFS needs 8 + 3 + 4 + 1 + 1 = 17.
  ULONG needed = static_cast<ULONG>(8 + 3 + fsName.size() + 1 + 1);
  // The length is in and out: a caller with too small a buffer gets the size to retry with, and
  // nothing is written to the buffer.
  if (*pcbBuffLength < needed) {
    *pcbBuffLength = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  BYTE* out = reinterpret_cast<BYTE*>(pfsqb);
  // Clearing first also supplies the null after the device name at offset 10 and the final spare
  // byte, which no later step writes.
  std::memset(out, 0, needed);
  pfsqb->iType = FSAT_LOCALDRV;
  pfsqb->cbName = 2;
  pfsqb->cbFSDName = static_cast<USHORT>(fsName.size());
  pfsqb->cbFSAData = 0;
  out[8] = static_cast<BYTE>(drive->letter);
  out[9] = ':';
  // The name starts at 11 because the device name takes offsets 8 to 10; the extra byte copied is
  // its null.
  std::memcpy(out + 11, fsName.c_str(), fsName.size() + 1);
  *pcbBuffLength = needed;
  return NO_ERROR;
}

APIRET APIENTRY DosDevIOCtl(HFILE hDevice, ULONG category, ULONG function, PVOID pParams,
                            ULONG cbParmLenMax, PULONG pcbParmLen, PVOID pData,
                            ULONG cbDataLenMax, PULONG pcbDataLen) {
  if (hDevice != static_cast<HFILE>(-1)) return ERROR_INVALID_HANDLE;
  if (category != IOCTL_DISK) return ERROR_INVALID_CATEGORY;
  if (function != DSK_BLOCKREMOVABLE) return ERROR_INVALID_FUNCTION;
  if (!pParams || !pData || cbParmLenMax < 2 || cbDataLenMax < 1) return ERROR_INVALID_PARAMETER;
  const BYTE* params = static_cast<const BYTE*>(pParams);
  // The drive here counts from 0 for A:, unlike the 1-based numbers of the other calls, so 25 is
  // Z:.
  if (params[1] > 25) return ERROR_INVALID_DRIVE;
  auto machine = currentMachine();
  const DriveConfig* drive = machine->drive(static_cast<char>('A' + params[1]));
  if (!drive) return ERROR_INVALID_DRIVE;
  *static_cast<BYTE*>(pData) = drive->removable ? 0 : 1;
  if (pcbParmLen) *pcbParmLen = 2;
  if (pcbDataLen) *pcbDataLen = 1;
  return NO_ERROR;
}

APIRET APIENTRY DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf) {
  const ULONG kLastIndex = 26;
  if (!pBuf || iStart < 1 || iLast < iStart || iLast > kLastIndex) return ERROR_INVALID_PARAMETER;
  // Each value takes 4 bytes, so indexes 5 to 7 need 12. The range check above keeps this sum from
  // wrapping.
  if (cbBuf < (iLast - iStart + 1) * 4) return ERROR_BUFFER_OVERFLOW;
  auto machine = currentMachine();
  ULONG* out = static_cast<ULONG*>(pBuf);
  for (ULONG index = iStart; index <= iLast; ++index) {
    ULONG value = 0;
    switch (index) {
      case QSV_MAX_PATH_LENGTH: value = CCHMAXPATH; break;
      case QSV_BOOT_DRIVE:
        // Values for lower indexes in the same request are already in the buffer when this
        // returns.
        if (!machine->bootDrive) return ERROR_INVALID_PARAMETER;  // a machine that cannot tell
        value = static_cast<ULONG>(machine->bootDrive - 'A' + 1);
        break;
      case QSV_VERSION_MAJOR: value = 20; break;
      case QSV_VERSION_MINOR: value = 45; break;
      default: break;
    }
    out[index - iStart] = value;
  }
  return NO_ERROR;
}

APIRET APIENTRY DosError(ULONG error) {
  // Only validates the flags; no setting is stored.
  return error > (FERR_ENABLEHARDERR | FERR_DISABLEEXCEPTION) ? ERROR_INVALID_PARAMETER : NO_ERROR;
}

APIRET APIENTRY DosScanEnv(PCSZ pszName, PCSZ* ppszValue) {
  if (!pszName || !ppszValue) return ERROR_INVALID_PARAMETER;
  const char* value = std::getenv(pszName);
  // The result points into the process environment and is not a copy, so a later setenv or
  // unsetenv of that name can invalidate it.
  if (!value || !*pszName) return ERROR_ENVVAR_NOT_FOUND;
  *ppszValue = value;
  return NO_ERROR;
}

// Memory objects lie below 2 GB, as OS/2's do below 512 MB, so that records which carry
// 32-bit addresses into them stay valid on a 64-bit host.
APIRET APIENTRY DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
  if (!ppb || cb == 0) return ERROR_INVALID_PARAMETER;
  // At least one access permission is required, and bits outside the listed flags are refused.
  if (!(flag & fPERM) || (flag & ~static_cast<ULONG>(fPERM | PAG_GUARD | PAG_COMMIT | OBJ_TILE)))
    return ERROR_INVALID_PARAMETER;
  int protection = PROT_NONE;
  // Without PAG_COMMIT the range stays PROT_NONE: the addresses are reserved, but touching them
  // faults.
  if (flag & PAG_COMMIT) {
    if (flag & PAG_READ) protection |= PROT_READ;
    if (flag & PAG_WRITE) protection |= PROT_READ | PROT_WRITE;
    if (flag & PAG_EXECUTE) protection |= PROT_READ | PROT_EXEC;
  }
  int mapFlags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
  mapFlags |= MAP_32BIT;
#endif
  // Rounds up to whole 4096-byte pages: 1 becomes 4096 and 4097 becomes 8192. Widening to size_t
  // first keeps a cb near 4 GB from wrapping to a tiny size.
  size_t size = (static_cast<size_t>(cb) + 4095) & ~static_cast<size_t>(4095);
  void* memory = ::mmap(nullptr, size, protection, mapFlags, -1, 0);
  if (memory == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
  std::lock_guard<std::mutex> lock(g_memoryLock);
  // The rounded size is kept because DosFreeMem gets only the address, while munmap needs the
  // length too.
  memoryObjects()[memory] = size;
  *ppb = memory;
  return NO_ERROR;
}

APIRET APIENTRY DosFreeMem(PVOID pb) {
  size_t size = 0;
  {
    std::lock_guard<std::mutex> lock(g_memoryLock);
    // Only the exact base address returned by DosAllocMem matches; a pointer into the middle of an
    // object is refused.
    auto it = memoryObjects().find(pb);
    if (it == memoryObjects().end()) return ERROR_INVALID_ADDRESS;
    size = it->second;
    // Erased before the unmapping: the other way round, another thread could be given the same
    // address by mmap and have its new entry erased here.
    memoryObjects().erase(it);
  }
  ::munmap(pb, size);
  return NO_ERROR;
}

}  // extern "C"
