// The simulated OS/2 machine's configuration: its drives, boot drive, code page, the host
// directories where programs and modules named by OS/2 names are found, and the places of the
// user profile, system profile and desktop.
//
// The configuration is read from the environment when the library loads (OS2HOST_DRIVES,
// OS2HOST_BOOT, OS2HOST_CODEPAGE, OS2HOST_PATH, USER_INI, SYSTEM_INI, OS2HOST_DESKTOP; see
// velmor/README.md). Tests inside one process may replace it with configure(). Readers take a
// snapshot (currentMachine()), so a reconfiguration never changes a call that is under way.
// Thread-safe.
#ifndef VELMOR_HOST_MACHINE_H
#define VELMOR_HOST_MACHINE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace os2host {

struct DriveConfig {
  char letter = 0;          // 'A'..'Z'
  std::string hostDir;      // empty: a drive without medium
  std::string fsName = "HPFS";
  bool removable = false;
  bool readOnly = false;    // a write-protected medium
  bool full = false;        // a full medium: creating or growing files fails
  bool fixedFree = false;   // report freeBytes instead of the host's free space
  uint64_t freeBytes = 0;
};

struct MachineConfig {
  std::vector<DriveConfig> drives;
  char bootDrive = 'C';     // 0: the machine cannot tell its boot drive
  std::string codePage = "IBM850";
  std::vector<std::string> programPath;  // host directories
  std::string userProfile;  // OS/2 paths; empty: the defaults below
  std::string systemProfile;
  std::string desktop;

  const DriveConfig* drive(char letter) const;  // any case; null when there is none
  std::string userProfilePath() const;          // default "<boot>:\OS2\OS2.INI"
  std::string systemProfilePath() const;        // default "<boot>:\OS2\OS2SYS.INI"
  std::string desktopPath() const;              // default "<boot>:\DESKTOP"
  char bootLetter() const { return bootDrive ? bootDrive : 'C'; }
};

// Parses an OS2HOST_DRIVES text: entries "LETTER=HOSTDIR[,FSNAME][,removable][,readonly]
// [,full][,free=BYTES]" separated by ";". Returns false and a message for the first bad entry;
// `drives` then holds the entries before it.
bool parseDrives(const std::string& text, std::vector<DriveConfig>& drives, std::string& error);
std::string formatDrives(const std::vector<DriveConfig>& drives);

// The configuration that the environment describes; bad entries are reported on stderr and
// skipped.
MachineConfig configFromEnvironment();

void configure(const MachineConfig& config);
std::shared_ptr<const MachineConfig> currentMachine();

// The environment block for a program that the machine starts: `base` ("NAME=VALUE" texts)
// with the machine's own variables set to the running configuration, so that a child sees the
// same machine.
std::vector<std::string> childEnvironment(const std::vector<std::string>& base);

}  // namespace os2host

#endif
