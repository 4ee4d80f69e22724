/*
 * Asks OS/2 for the boot drive and the drive map and leaves the letter arithmetic to the drive_map
 * functions. Both functions write to the caller's buffer only once every check has passed.
 */
#include "drives.h"

#include <cstring>

#include "drive_map.h"
#include "native_strings.h"

namespace velmor {

APIRET queryBootDrive(char* buffer) {
  ULONG value = 0;
  const APIRET rc = DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &value, sizeof value);
  if (rc == NO_ERROR) {
    buffer[0] = bootDriveLetter(value);
  }
  return rc;
}

bool checkDrive(char* path) {
  if (path == nullptr || path[0] == '\0' || path[1] == '\0') {
    return false;
  }
  // The letter is upper-cased in a copy, so a refused path keeps its original case.
  char drive[5] = {path[0], path[1], 0, 0, 0};
  upcaseNative(drive, sizeof drive);
  if (drive[0] < 'A' || drive[0] > 'Z' || drive[1] != ':') {
    return false;
  }
  ULONG current = 0;
  ULONG driveMap = 0;
  if (DosQueryCurrentDisk(&current, &driveMap) != NO_ERROR || !driveInMap(driveMap, drive[0])) {
    return false;
  }
  path[0] = drive[0];
  return true;
}

}  // namespace velmor
