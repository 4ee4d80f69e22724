// Stands in for the Presentation Manager profile calls (PMSHAPI). Profiles are files on the
// simulated drives (profile_store.h); the user and system profiles are those the machine
// names (USER_INI, SYSTEM_INI). HINI_PROFILE reads the user profile, then the system profile,
// and writes the user profile. Every call reads the file anew, so what another process wrote
// is seen at once.
#include <cstring>
#include <map>
#include <mutex>

#include "host/machine.h"
#include "host/path_mapper.h"
#include "host/profile_store.h"
#include "host/profiles.h"
#include "os2/os2.h"

namespace os2host {

namespace {

std::mutex g_profilesLock;
std::map<HINI, std::string>& openProfiles() {  // handle -> OS/2 path
  static std::map<HINI, std::string> table;
  return table;
}
HINI g_nextProfile = 0x10000;

// The OS/2 paths that a handle reads, in order.
bool profilePaths(const MachineConfig& machine, HINI hini, std::vector<std::string>& paths) {
  if (hini == HINI_USERPROFILE) {
    paths = {machine.userProfilePath()};
  } else if (hini == HINI_SYSTEMPROFILE) {
    paths = {machine.systemProfilePath()};
  } else if (hini == HINI_PROFILE) {
    paths = {machine.userProfilePath(), machine.systemProfilePath()};
  } else {
    std::lock_guard<std::mutex> lock(g_profilesLock);
    auto it = openProfiles().find(hini);
    if (it == openProfiles().end()) return false;
    paths = {it->second};
  }
  return true;
}

bool isSystemFile(HINI hini) {
  return hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE || hini == HINI_PROFILE;
}

std::string nameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list += '\0';
  }
  list += '\0';
  return list;
}

// The value, or the list of applications (no app) or of keys (no key), from the first profile
// of the handle that has it.
bool lookup(HINI hini, PCSZ app, PCSZ key, std::string& result) {
  auto machine = currentMachine();
  std::vector<std::string> paths;
  if (!profilePaths(*machine, hini, paths)) return false;
  for (const std::string& os2Path : paths) {
    Profile profile;
    if (!readProfile(*machine, os2Path, profile)) continue;
    if (!app) {
      std::vector<std::string> names;
      for (const ProfileApplication& entry : profile.applications) names.push_back(entry.name);
      if (names.empty()) continue;
      result = nameList(names);
      return true;
    }
    const ProfileApplication* application = profile.application(app);
    if (!application) continue;
    if (!key) {
      std::vector<std::string> names;
      for (const ProfileKey& entry : application->keys) names.push_back(entry.name);
      result = nameList(names);
      return true;
    }
    if (const std::string* value = profile.value(app, key)) {
      result = *value;
      return true;
    }
  }
  return false;
}

// Writes to the handle's profile: a value, or deletes a key (no value) or an application
// (no key). Deleting what is not there fails.
bool change(HINI hini, PCSZ app, PCSZ key, const std::string* value) {
  if (!app || !*app) return false;
  auto machine = currentMachine();
  std::vector<std::string> paths;
  if (!profilePaths(*machine, hini, paths)) return false;
  return modifyProfile(*machine, paths.front(), isSystemFile(hini), [&](Profile& profile) {
    if (!key) return profile.removeApplication(app);
    if (!value) return profile.removeKey(app, key);
    profile.set(app, key, *value);
    return true;
  });
}

bool copyPath(const std::string& path, PSZ buffer, ULONG& size) {
  if (!buffer || path.size() + 1 > size) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  size = static_cast<ULONG>(path.size() + 1);
  return true;
}

}  // namespace

bool readProfile(const MachineConfig& machine, const std::string& os2Path, Profile& profile) {
  ResolvedPath path = resolvePath(machine, os2Path.c_str());
  if (path.rc != NO_ERROR || !path.exists) return false;
  bool exists = false;
  return loadProfile(path.hostPath, profile, exists) == NO_ERROR && exists;
}

bool modifyProfile(const MachineConfig& machine, const std::string& os2Path, bool createParents,
                   const std::function<bool(Profile&)>& edit) {
  // The machine's own profiles may sit in directories that do not exist yet.
  if (createParents) createDirectories(machine, os2Path);
  ResolvedPath path = resolvePath(machine, os2Path.c_str());
  if (path.rc != NO_ERROR || path.isRoot || path.drive->readOnly) return false;
  bool edited = false;
  APIRET rc = updateProfile(path.hostPath, false, [&](Profile& profile) {
    edited = edit(profile);
    return edited;
  });
  return rc == NO_ERROR && edited;
}

}  // namespace os2host

using namespace os2host;

extern "C" {

HINI APIENTRY PrfOpenProfile(HAB hab, PCSZ pszFileName) {
  (void)hab;
  if (!pszFileName || !*pszFileName) return 0;
  auto machine = currentMachine();
  ResolvedPath path = resolvePath(*machine, pszFileName);
  if (path.rc != NO_ERROR || path.isRoot) return 0;
  if (path.exists) {
    Profile profile;
    bool exists = false;
    if (loadProfile(path.hostPath, profile, exists) != NO_ERROR) return 0;  // not a profile
  } else {
    // A profile that does not exist yet is created empty, as OS/2 does.
    if (path.drive->readOnly || updateProfile(path.hostPath, false, [](Profile&) { return true; }) != NO_ERROR)
      return 0;
  }
  std::lock_guard<std::mutex> lock(g_profilesLock);
  HINI handle = g_nextProfile++;
  openProfiles()[handle] = path.os2Path;
  return handle;
}

BOOL APIENTRY PrfCloseProfile(HINI hini) {
  std::lock_guard<std::mutex> lock(g_profilesLock);
  return openProfiles().erase(hini) ? TRUE : FALSE;
}

BOOL APIENTRY PrfQueryProfile(HAB hab, PPRFPROFILE pPrfProfile) {
  (void)hab;
  if (!pPrfProfile) return FALSE;
  auto machine = currentMachine();
  ULONG userSize = pPrfProfile->cchUserName;
  ULONG systemSize = pPrfProfile->cchSysName;
  if (!copyPath(machine->userProfilePath(), pPrfProfile->pszUserName, userSize) ||
      !copyPath(machine->systemProfilePath(), pPrfProfile->pszSysName, systemSize))
    return FALSE;
  pPrfProfile->cchUserName = userSize;
  pPrfProfile->cchSysName = systemSize;
  return TRUE;
}

BOOL APIENTRY PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen) {
  if (!pulReqLen) return FALSE;
  std::string value;
  if (!lookup(hini, pszApp, pszKey, value)) return FALSE;
  *pulReqLen = static_cast<ULONG>(value.size());
  return TRUE;
}

ULONG APIENTRY PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                                     PVOID pBuffer, ULONG cchBufferMax) {
  if (!pBuffer || cchBufferMax == 0) return 0;
  std::string value;
  if (!lookup(hini, pszApp, pszKey, value)) {
    if (!pszDefault) return 0;
    value.assign(pszDefault, std::strlen(pszDefault) + 1);
  }
  // The value's bytes as stored (binary values included), terminated within the buffer.
  char* out = static_cast<char*>(pBuffer);
  ULONG count = static_cast<ULONG>(value.size() < cchBufferMax ? value.size() : cchBufferMax);
  std::memcpy(out, value.data(), count);
  if (count == 0 || out[count - 1] != '\0') {
    if (count < cchBufferMax) {
      out[count++] = '\0';
    } else {
      out[count - 1] = '\0';
    }
  }
  return count;
}

BOOL APIENTRY PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData) {
  if (!pszData) return change(hini, pszApp, pszKey, nullptr) ? TRUE : FALSE;
  std::string value(pszData, std::strlen(pszData) + 1);
  return change(hini, pszApp, pszKey, &value) ? TRUE : FALSE;
}

BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer,
                                  PULONG pulBufferLength) {
  if (!pBuffer || !pulBufferLength) return FALSE;
  std::string value;
  if (!lookup(hini, pszApp, pszKey, value)) return FALSE;
  ULONG count = static_cast<ULONG>(value.size() < *pulBufferLength ? value.size() : *pulBufferLength);
  std::memcpy(pBuffer, value.data(), count);
  *pulBufferLength = count;
  return count == value.size() ? TRUE : FALSE;
}

BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, CPVOID pData,
                                  ULONG cchDataLen) {
  if (!pData) return change(hini, pszApp, pszKey, nullptr) ? TRUE : FALSE;
  std::string value(static_cast<const char*>(pData), cchDataLen);
  return change(hini, pszApp, pszKey, &value) ? TRUE : FALSE;
}

}  // extern "C"
