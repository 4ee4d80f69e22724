/*
 * Keeps the settings of the simulated machine for this process, reads them from environment
 * variables and writes them back in that form for child processes. The settings live in one
 * shared, constant snapshot: configure puts a new one in place under a lock, and currentMachine
 * hands out the present one, which a caller can go on using after a later change. parseDrives and
 * formatDrives are the two directions of the drive list, so a change to the syntax of one has to
 * be made in the other.
 */
#include "host/machine.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>


namespace os2host {

namespace {

std::mutex g_machineLock;
// The static is created on first use, so the slot also works for code that runs while other
// globals are still being set up. Callers hold g_machineLock, as the reference gives direct
// access.
std::shared_ptr<const MachineConfig>& machineSlot() {
  static std::shared_ptr<const MachineConfig> machine;
  return machine;
}

std::string trim(const std::string& text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(start, end - start + 1);
}

// Keeps empty parts: "a,,b" gives three and an empty text gives one, so the result has at least
// one element.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

// The cast matters because toupper is undefined for negative values, which a plain char may hold.
// Both texts must end together, so "ful" does not match "full".
bool equalsIgnoreCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return i == a.size() && !b[i];
}

std::string withBoot(const MachineConfig& config, const char* rest) {
  return std::string(1, config.bootLetter()) + rest;
}

// A variable set to nothing gives an empty string and not null.
const char* envOrNull(const char* name) {
  const char* value = std::getenv(name);
  return value;
}

// Read at load: the library's configuration is the environment of the process that loads it.
struct LoadTimeConfiguration {
  LoadTimeConfiguration() { configure(configFromEnvironment()); }
} g_loadTimeConfiguration;

}  // namespace

// The pointer leads into this configuration's list, so it lasts no longer than the configuration.
// Stored letters have to be capitals to be found.
const DriveConfig* MachineConfig::drive(char letter) const {
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const DriveConfig& d : drives)
    if (d.letter == upper) return &d;
  return nullptr;
}

std::string MachineConfig::userProfilePath() const {
  return userProfile.empty() ? withBoot(*this, ":\\OS2\\OS2.INI") : userProfile;
}

std::string MachineConfig::systemProfilePath() const {
  return systemProfile.empty() ? withBoot(*this, ":\\OS2\\OS2SYS.INI") : systemProfile;
}

std::string MachineConfig::desktopPath() const {
  return desktop.empty() ? withBoot(*this, ":\\DESKTOP") : desktop;
}

// Reads entries such as "C=/srv/c,HPFS,free=1000;A=,FAT,removable". On the first bad entry it
// returns false with the reason in error, and drives keeps the entries before it.
bool parseDrives(const std::string& text, std::vector<DriveConfig>& drives, std::string& error) {
  drives.clear();
  for (const std::string& rawEntry : split(text, ';')) {
    std::string entry = trim(rawEntry);
    if (entry.empty()) continue;
    size_t equals = entry.find('=');
    // Without an equals sign this takes the whole entry, which the next check then rejects.
    std::string letter = trim(entry.substr(0, equals));
    if (equals == std::string::npos || letter.size() != 1 || !std::isalpha(static_cast<unsigned char>(letter[0]))) {
      error = "entry \"" + entry + "\": expected LETTER=HOSTDIR";
      return false;
    }
    DriveConfig drive;
    drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    for (const DriveConfig& known : drives) {
      if (known.letter == drive.letter) {
        error = "entry \"" + entry + "\": drive " + letter + ": given twice";
        return false;
      }
    }
    std::vector<std::string> fields = split(entry.substr(equals + 1), ',');
    // An empty directory is accepted, as in "A=". Trailing slashes are cut, but "/" itself stays.
    drive.hostDir = trim(fields[0]);
    while (drive.hostDir.size() > 1 && drive.hostDir.back() == '/') drive.hostDir.pop_back();
    if (!drive.hostDir.empty() && drive.hostDir[0] != '/') {
      error = "entry \"" + entry + "\": the host directory must be an absolute path";
      return false;
    }
    for (size_t i = 1; i < fields.size(); ++i) {
      std::string field = trim(fields[i]);
      if (equalsIgnoreCase(field, "removable")) {
        drive.removable = true;
      } else if (equalsIgnoreCase(field, "readonly")) {
        drive.readOnly = true;
      } else if (equalsIgnoreCase(field, "full")) {
        drive.full = true;
      } else if (field.size() > 5 && equalsIgnoreCase(field.substr(0, 5), "free=")) {
        std::string digits = field.substr(5);
        // The largest number of 19 digits is below 2 to the power 64, so the conversion cannot
        // overflow.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 19) {
          error = "entry \"" + entry + "\": free= wants a byte count";
          return false;
        }
        drive.fixedFree = true;
        drive.freeBytes = std::strtoull(digits.c_str(), nullptr, 10);
      } else if (i == 1 && !field.empty() && field.find_first_of(" =") == std::string::npos) {
        // Only the field right after the directory can name the file system, and the option words
        // are tried first: "full" there is an option. The name is stored in capitals.
        drive.fsName.clear();
        for (char c : field) drive.fsName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      } else {
        error = "entry \"" + entry + "\": unknown option \"" + field + "\"";
        return false;
      }
    }
    // Reached when every field was accepted, so a rejected entry adds no drive.
    drives.push_back(drive);
  }
  return true;
}

// The file system name is written right after the directory, the one place where parseDrives
// accepts it.
std::string formatDrives(const std::vector<DriveConfig>& drives) {
  std::string text;
  for (const DriveConfig& d : drives) {
    if (!text.empty()) text += ';';
    text += d.letter;
    text += '=';
    text += d.hostDir;
    text += ',';
    text += d.fsName;
    if (d.removable) text += ",removable";
    if (d.readOnly) text += ",readonly";
    if (d.full) text += ",full";
    if (d.fixedFree) text += ",free=" + std::to_string(d.freeBytes);
  }
  return text;
}

// A variable that is not set leaves the default of MachineConfig in place. Bad values are reported
// on stderr and do not stop the load.
MachineConfig configFromEnvironment() {
  MachineConfig config;
  if (const char* drives = envOrNull("OS2HOST_DRIVES")) {
    std::string error;
    if (!parseDrives(drives, config.drives, error))
      std::fprintf(stderr, "os2host: OS2HOST_DRIVES: %s; later entries ignored\n", error.c_str());
  }
  if (const char* boot = envOrNull("OS2HOST_BOOT")) {
    std::string value = trim(boot);
    if (equalsIgnoreCase(value, "none")) {
      // Zero stands for no boot drive; childEnvironment turns it back into "none".
      config.bootDrive = 0;
    } else if (value.size() >= 1 && std::isalpha(static_cast<unsigned char>(value[0])) &&
               (value.size() == 1 || value.substr(1) == ":")) {
      // Both "c" and "c:" give 'C'.
      config.bootDrive = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    } else if (!value.empty()) {
      std::fprintf(stderr, "os2host: OS2HOST_BOOT: \"%s\" is not a drive letter; C used\n", boot);
    }
  }
  if (const char* codePage = envOrNull("OS2HOST_CODEPAGE")) {
    if (*codePage) config.codePage = trim(codePage);
  }
  if (const char* path = envOrNull("OS2HOST_PATH")) {
    for (const std::string& dir : split(path, ':'))
      if (!dir.empty()) config.programPath.push_back(dir);
  }
  if (const char* user = envOrNull("USER_INI")) config.userProfile = user;
  if (const char* system = envOrNull("SYSTEM_INI")) config.systemProfile = system;
  if (const char* desktop = envOrNull("OS2HOST_DESKTOP")) config.desktop = desktop;
  return config;
}

void configure(const MachineConfig& config) {
  // The copy is made before the lock is taken, so the lock covers just the change of pointer.
  auto fresh = std::make_shared<const MachineConfig>(config);
  std::lock_guard<std::mutex> lock(g_machineLock);
  machineSlot() = fresh;
}

std::shared_ptr<const MachineConfig> currentMachine() {
  std::lock_guard<std::mutex> lock(g_machineLock);
  // The slot is empty if another global's set-up calls this before the load-time configuration has
  // run. configFromEnvironment takes no lock itself, so calling it here cannot deadlock.
  if (!machineSlot()) machineSlot() = std::make_shared<const MachineConfig>(configFromEnvironment());
  return machineSlot();
}

// Returns base with the machine's own variables replaced by the settings in force, including
// changes made through configure since the load.
std::vector<std::string> childEnvironment(const std::vector<std::string>& base) {
  auto machine = currentMachine();
  std::string programPath;
  for (const std::string& dir : machine->programPath) {
    if (!programPath.empty()) programPath += ':';
    programPath += dir;
  }
  // The profile and desktop paths are written out even where the configuration leaves them empty.
  // With boot letter C the child gets USER_INI=C:\OS2\OS2.INI.
  const std::vector<std::pair<std::string, std::string>> own = {
      {"OS2HOST_DRIVES", formatDrives(machine->drives)},
      {"OS2HOST_BOOT", machine->bootDrive ? std::string(1, machine->bootDrive) : "none"},
      {"OS2HOST_CODEPAGE", machine->codePage},
      {"OS2HOST_PATH", programPath},
      {"USER_INI", machine->userProfilePath()},
      {"SYSTEM_INI", machine->systemProfilePath()},
      {"OS2HOST_DESKTOP", machine->desktopPath()},
  };
  std::vector<std::string> env;
  for (const std::string& entry : base) {
    bool replaced = false;
    // The equals sign is part of the comparison, so a variable whose name merely begins with
    // OS2HOST_PATH is kept.
    for (const auto& variable : own)
      if (entry.compare(0, variable.first.size() + 1, variable.first + "=") == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& variable : own) env.push_back(variable.first + "=" + variable.second);
  return env;
}

}  // namespace os2host
