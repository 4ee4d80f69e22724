// Profile (INI) files of the simulated machine: applications holding keys holding raw byte
// values, in insertion order.
//
// File layout (little-endian): the 8 bytes "OS2HPRF1", a 32-bit application count, then per
// application its 32-bit name length and name, a 32-bit key count, and per key its 32-bit
// name length, name, 32-bit value length and value. An empty file is an empty profile.
// Every change rewrites the file through a new file renamed over it (atomic), under an flock
// of the directory that serialises writers in all processes. Loading checks every length and
// that no application name, and no key name within an application, comes twice; a file that
// fails is refused, never read beyond and never overwritten.
#ifndef VELMOR_HOST_PROFILE_STORE_H
#define VELMOR_HOST_PROFILE_STORE_H

#include <functional>
#include <string>
#include <vector>

#include "os2/os2.h"

namespace os2host {

struct ProfileKey {
  std::string name;
  std::string value;
};

struct ProfileApplication {
  std::string name;
  std::vector<ProfileKey> keys;
};

struct Profile {
  std::vector<ProfileApplication> applications;

  const ProfileApplication* application(const std::string& name) const;
  const std::string* value(const std::string& app, const std::string& key) const;
  void set(const std::string& app, const std::string& key, const std::string& value);
  bool removeKey(const std::string& app, const std::string& key);  // drops an emptied application
  bool removeApplication(const std::string& app);
};

std::string encodeProfile(const Profile& profile);
bool decodeProfile(const std::string& data, Profile& profile);

// Reads a profile file; a missing file is an empty profile (`exists` false).
APIRET loadProfile(const std::string& hostPath, Profile& profile, bool& exists);
// Loads, lets `change` edit (it returns false to leave the file alone) and saves atomically,
// holding the directory lock throughout. `createParents` makes missing directories first.
APIRET updateProfile(const std::string& hostPath, bool createParents,
                     const std::function<bool(Profile&)>& change);

}  // namespace os2host

#endif
