/*
 * Keeps a profile, a list of applications with named keys and values, in memory and in a binary
 * file. Lookups and changes are linear searches with exact name matches, and they touch only the
 * Profile object. Encoding writes a fixed mark followed by counts and length-prefixed texts, and
 * decoding rejects data that departs from that layout. updateProfile ties these together: it locks
 * the directory, loads the file, lets the caller change the profile and replaces the file by
 * renaming a finished copy over it. loadProfile can therefore read without the lock and sees
 * either the old file or the new one.
 */
#include "host/profile_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "host/descriptor.h"
#include "host/errors.h"

namespace os2host {

namespace {

const char kMagic[8] = {'O', 'S', '2', 'H', 'P', 'R', 'F', '1'};

// Writes four bytes, lowest first: 300 is 0x12C and becomes 2C 01 00 00.
void putLength(std::string& out, size_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putText(std::string& out, const std::string& text) {
  putLength(out, text.size());
  out += text;
}

// `at` never passes the end of the data, so data.size() - at cannot wrap around. Comparing sizes
// against that remainder also avoids an overflow that at + size could have. The string must
// outlive the reader, which holds only a reference.
struct Reader {
  const std::string& data;
  size_t at = 0;
  bool length(size_t& value) {
    if (data.size() - at < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<size_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
    at += 4;
    return true;
  }
  bool text(std::string& value) {
    size_t size = 0;
    if (!length(size) || data.size() - at < size) return false;
    value.assign(data, at, size);
    at += size;
    return true;
  }
};

// "/a/b" gives "/a", "/a" gives "/" and "a" gives ".". makeDirectories recurses through this and
// stops at the first directory that exists.
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

APIRET makeDirectories(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? NO_ERROR : ERROR_PATH_NOT_FOUND;
  APIRET rc = makeDirectories(directoryOf(dir));
  if (rc != NO_ERROR) return rc;
  // EEXIST is accepted because another process may have made the directory since the stat above.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return apiretFromErrno(errno);
  return NO_ERROR;
}

APIRET readFile(const std::string& path, std::string& data, bool& exists) {
  exists = false;
  data.clear();
  const ScopedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // A missing file is no error: `exists` stays false and the empty data decodes to an empty
  // profile.
  if (!file.valid()) return errno == ENOENT ? NO_ERROR : apiretFromErrno(errno);
  exists = true;
  return readAll(file.get(), data) ? NO_ERROR : apiretFromErrno(errno);
}

APIRET writeAtomically(const std::string& path, const std::string& data) {
  // The new file is made beside the old one because rename replaces a file atomically only within
  // one file system.
  std::string temporary = path + ".XXXXXX";
  ScopedDescriptor file(::mkostemp(&temporary[0], O_CLOEXEC));
  if (!file.valid()) return apiretFromErrno(errno);
  // A failure leaves the profile as it was and removes the new file.
  const auto discard = [&file, &temporary]() {
    // errno is saved first, since close and unlink may overwrite the cause of the failure.
    const int error = errno;
    file.close();
    ::unlink(temporary.c_str());
    return apiretFromErrno(error);
  };
  if (!writeAll(file.get(), data)) return discard();
  struct stat st;
  // mkostemp creates the file readable by its owner only, so the old profile's permissions are
  // carried over, or 0644 is used for a first one.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (::fchmod(file.get(), mode) != 0 || ::fsync(file.get()) != 0 || file.close() != 0) {
    return discard();
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) return discard();
  return NO_ERROR;
}

}  // namespace

const ProfileApplication* Profile::application(const std::string& name) const {
  for (const ProfileApplication& app : applications)
    if (app.name == name) return &app;
  return nullptr;
}

// A null result means there is no such key, while an empty value gives a pointer to an empty
// string. The pointer goes into the profile's own vectors, so it must not be used after a change
// to them.
const std::string* Profile::value(const std::string& app, const std::string& key) const {
  const ProfileApplication* found = application(app);
  if (!found) return nullptr;
  for (const ProfileKey& entry : found->keys)
    if (entry.name == key) return &entry.value;
  return nullptr;
}

void Profile::set(const std::string& app, const std::string& key, const std::string& value) {
  for (ProfileApplication& existing : applications) {
    if (existing.name != app) continue;
    for (ProfileKey& entry : existing.keys) {
      if (entry.name == key) {
        entry.value = value;
        return;
      }
    }
    existing.keys.push_back(ProfileKey{key, value});
    return;
  }
  applications.push_back(ProfileApplication{app, {ProfileKey{key, value}}});
}

bool Profile::removeKey(const std::string& app, const std::string& key) {
  for (size_t a = 0; a < applications.size(); ++a) {
    if (applications[a].name != app) continue;
    auto& keys = applications[a].keys;
    for (size_t k = 0; k < keys.size(); ++k) {
      if (keys[k].name != key) continue;
      keys.erase(keys.begin() + static_cast<long>(k));
      // An application goes with its last key. This destroys what `keys` refers to, so the method
      // returns right after it.
      if (keys.empty()) applications.erase(applications.begin() + static_cast<long>(a));
      return true;
    }
    return false;
  }
  return false;
}

bool Profile::removeApplication(const std::string& app) {
  for (size_t a = 0; a < applications.size(); ++a) {
    if (applications[a].name == app) {
      applications.erase(applications.begin() + static_cast<long>(a));
      return true;
    }
  }
  return false;
}

std::string encodeProfile(const Profile& profile) {
  std::string out(kMagic, sizeof kMagic);
  putLength(out, profile.applications.size());
  for (const ProfileApplication& app : profile.applications) {
    putText(out, app.name);
    putLength(out, app.keys.size());
    for (const ProfileKey& key : app.keys) {
      putText(out, key.name);
      putText(out, key.value);
    }
  }
  return out;
}

bool decodeProfile(const std::string& data, Profile& profile) {
  profile.applications.clear();
  if (data.empty()) return true;
  if (data.size() < sizeof kMagic || std::memcmp(data.data(), kMagic, sizeof kMagic) != 0) return false;
  Reader reader{data, sizeof kMagic};
  size_t appCount = 0;
  if (!reader.length(appCount)) return false;
  // Names are unique: a second copy of an application, or of a key within one, would come
  // to light only once the first is deleted. No writer makes such a file, so it is damaged.
  std::set<std::string> appNames;
  // The counts come from the file and are not used to reserve memory. One that is too large simply
  // runs the reader out of data, and decoding fails.
  for (size_t a = 0; a < appCount; ++a) {
    ProfileApplication app;
    size_t keyCount = 0;
    if (!reader.text(app.name) || !reader.length(keyCount)) return false;
    if (!appNames.insert(app.name).second) return false;
    std::set<std::string> keyNames;
    for (size_t k = 0; k < keyCount; ++k) {
      ProfileKey key;
      if (!reader.text(key.name) || !reader.text(key.value)) return false;
      if (!keyNames.insert(key.name).second) return false;
      app.keys.push_back(key);
    }
    profile.applications.push_back(app);
  }
  // Bytes left after the last application also make the file invalid.
  return reader.at == data.size();
}

APIRET loadProfile(const std::string& hostPath, Profile& profile, bool& exists) {
  std::string data;
  APIRET rc = readFile(hostPath, data, exists);
  if (rc != NO_ERROR) return rc;
  return decodeProfile(data, profile) ? NO_ERROR : ERROR_INVALID_DATA;
}

APIRET updateProfile(const std::string& hostPath, bool createParents,
                     const std::function<bool(Profile&)>& change) {
  std::string dir = directoryOf(hostPath);
  if (createParents) {
    APIRET rc = makeDirectories(dir);
    if (rc != NO_ERROR) return rc;
  }
  // Closing the directory's descriptor at the end of the scope releases the lock.
  const ScopedDescriptor directory(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.valid()) return apiretFromErrno(errno, ErrnoContext::kDirectory);
  while (::flock(directory.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  Profile profile;
  bool exists = false;
  APIRET rc = loadProfile(hostPath, profile, exists);
  // A file that cannot be read or decoded never reaches `change`, so it is not overwritten. If
  // `change` returns false, nothing is written and the result is still NO_ERROR.
  if (rc == NO_ERROR && change(profile)) rc = writeAtomically(hostPath, encodeProfile(profile));
  return rc;
}

}  // namespace os2host
