// Stands in for the Workplace Shell object calls (PMWP) and the anchor block calls (PMWIN).
//
// The simulated shell keeps its objects where OS/2 keeps them, in the user profile
// (workplace_records.h). Folders are file-system objects, directories with handles 0x3xxxx;
// program objects (WPProgram) and shadows (WPShadow) are abstract objects with handles
// 0x2xxxx. An object id ("<NAME>", from the setup string's OBJECTID) resolves through
// "PM_Workplace:Location"; "<WP_DESKTOP>" is the desktop folder, made on first use.
// WinCreateObject with an existing id (or, for a folder, an existing directory) fails,
// replaces or updates the object as the creation flag says.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "host/eaop.h"
#include "host/file_store.h"
#include "host/machine.h"
#include "host/path_mapper.h"
#include "host/profiles.h"
#include "host/uconv_internal.h"
#include "host/workplace_records.h"
#include "os2/os2.h"

using namespace os2host;

namespace {

// A handle is one of these bases plus a number from 1 to 0xFFFF. The high word tells the kind of
// object and the low word is its number, so 0x2001F is abstract object 0x1F.
const ULONG kAbstractBase = 0x20000;
const ULONG kFileSystemBase = 0x30000;
const char kDesktopId[] = "<WP_DESKTOP>";

std::mutex g_shellLock;  // one shell operation at a time in this process

// A low word of zero is refused, so the bare base 0x20000 is no object, and neither is the 0 that
// the shell calls return for failure.
bool isAbstractHandle(ULONG handle) { return (handle & 0xFFFF0000u) == kAbstractBase && (handle & 0xFFFF); }
bool isFileSystemHandle(ULONG handle) { return (handle & 0xFFFF0000u) == kFileSystemBase && (handle & 0xFFFF); }

// Key name of a file-system object in the profile: upper-case hexadecimal, so 0x30001 becomes
// "30001". handleOfPath turns it back into a number with strtoul in base 16.
std::string handleKey(ULONG handle) {
  char key[16];
  std::snprintf(key, sizeof key, "%05lX", static_cast<unsigned long>(handle));
  return key;
}

// Texts are stored in the profile with their terminating zero byte, and textOf cuts it off again.
// A value stored without one is taken whole.
std::string stringValue(const std::string& text) { return text + std::string(1, '\0'); }

std::string textOf(const std::string& value) {
  size_t end = value.find('\0');
  return end == std::string::npos ? value : value.substr(0, end);
}

struct SetupItem {
  std::string key;
  std::string value;
};

// "KEY=VALUE;KEY=VALUE;": keys compared without regard to case.
std::vector<SetupItem> parseSetup(const char* setup) {
  // Later settings win but keep the place of the first: "title=A;junk;TITLE=B" gives the single
  // item TITLE=B. Pieces without "=" or with nothing before it are skipped, and a null setup
  // string gives no items.
  std::vector<SetupItem> items;
  if (!setup) return items;
  std::string text = setup;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    // Only the first "=" divides key from value, so "PARAMETERS=a=b" keeps "a=b" as the value.
    size_t equals = item.find('=');
    if (equals != std::string::npos && equals > 0) {
      std::string key = item.substr(0, equals);
      for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      bool replaced = false;
      for (SetupItem& existing : items) {
        if (existing.key == key) {
          existing.value = item.substr(equals + 1);
          replaced = true;
        }
      }
      if (!replaced) items.push_back(SetupItem{key, item.substr(equals + 1)});
    }
    start = end + 1;
  }
  return items;
}

// The key must be given in upper case, as parseSetup stores it. A missing key and an empty value
// both come back as "".
std::string setupValue(const std::vector<SetupItem>& items, const char* key) {
  for (const SetupItem& item : items)
    if (item.key == key) return item.value;
  return "";
}

// Writes the form parseSetup reads. createAbstract depends on this when it parses a stored setup
// again to merge an update into it.
std::string formatSetup(const std::vector<SetupItem>& items) {
  std::string text;
  for (const SetupItem& item : items) text += item.key + "=" + item.value + ";";
  return text;
}

// The shell's view of the user profile during one operation.
struct Shell {
  // The methods work on this copy of the profile and set `dirty` when they change it. runShell
  // decides afterwards whether the copy is written back, so a method may give up halfway without
  // undoing its profile changes.
  std::shared_ptr<const MachineConfig> machine;
  Profile profile;
  bool dirty = false;

  // --- file-system objects ---
  std::string pathOf(ULONG handle) const {
    const std::string* value = profile.value(kFileSystemObjectsApp, handleKey(handle));
    return value ? textOf(*value) : "";
  }

  // Looks a path up and, if it has no handle yet, gives it the lowest free one, so even a query
  // can change the profile. The comparison is byte for byte, which is why callers pass the
  // canonical path from resolvePath. Returns 0 when all 0xFFFF numbers are taken.
  ULONG handleOfPath(const std::string& os2Path) {
    if (const ProfileApplication* app = profile.application(kFileSystemObjectsApp)) {
      for (const ProfileKey& key : app->keys)
        if (textOf(key.value) == os2Path) return std::strtoul(key.name.c_str(), nullptr, 16);
    }
    for (ULONG n = 1; n <= 0xFFFF; ++n) {
      ULONG handle = kFileSystemBase + n;
      if (!profile.value(kFileSystemObjectsApp, handleKey(handle))) {
        profile.set(kFileSystemObjectsApp, handleKey(handle), stringValue(os2Path));
        dirty = true;
        return handle;
      }
    }
    return 0;
  }

  // The canonical OS/2 path of an existing object, "" when it does not exist.
  std::string existingPath(const std::string& os2Path) const {
    ResolvedPath path = resolvePath(*machine, os2Path.c_str());
    return path.rc == NO_ERROR && path.exists ? path.os2Path : "";
  }

  bool isDirectory(const std::string& os2Path) const {
    ResolvedPath path = resolvePath(*machine, os2Path.c_str());
    struct stat st;
    return path.rc == NO_ERROR && path.exists && ::stat(path.hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  // Returns the desktop's canonical path and makes the directory if it is missing. The path is
  // resolved again after createDirectories because a ResolvedPath describes the disk only as it
  // was at the call. The result is "" if the directory cannot be made or the name belongs to
  // something other than a directory.
  std::string desktopPath() {
    std::string desktop = machine->desktopPath();
    ResolvedPath path = resolvePath(*machine, desktop.c_str());
    if (path.rc == ERROR_PATH_NOT_FOUND) {
      createDirectories(*machine, desktop);
      path = resolvePath(*machine, desktop.c_str());
    }
    if (path.rc != NO_ERROR) return "";
    if (!path.exists && (path.drive->readOnly || ::mkdir(path.hostPath.c_str(), 0777) != 0)) return "";
    return isDirectory(path.os2Path) ? path.os2Path : "";
  }

  // --- abstract objects ---
  bool abstractExists(ULONG handle) const {
    return isAbstractHandle(handle) && profile.value(kObjectsApp, objectKey(static_cast<USHORT>(handle & 0xFFFF)));
  }

  // A profile entry alone does not prove that a folder exists, since its directory may have been
  // removed outside the shell. The disk is therefore asked as well. Abstract objects live only in
  // the profile.
  bool liveObject(ULONG handle) const {
    if (isAbstractHandle(handle)) return abstractExists(handle);
    if (isFileSystemHandle(handle)) {
      std::string path = pathOf(handle);
      return !path.empty() && !existingPath(path).empty();
    }
    return false;
  }

  // --- object ids ---
  ULONG handleOfId(const std::string& id) {
    // The desktop is found through the machine's configuration and not through a stored location.
    // Its id is registered on the way, which changes nothing when the same handle is already
    // there.
    if (id == kDesktopId || sameNameIgnoringCase(*machine, id, kDesktopId)) {
      std::string desktop = desktopPath();
      if (desktop.empty()) return 0;
      ULONG handle = handleOfPath(desktop);
      registerId(kDesktopId, handle);
      return handle;
    }
    const std::string* value = profile.value(kLocationApp, id);
    ULONG handle = 0;
    // An id whose object is gone counts as unknown, so a new object can be created under it;
    // registerId then overwrites the old entry.
    if (!value || !handleFromValue(*value, handle) || !liveObject(handle)) return 0;
    return handle;
  }

  void registerId(const std::string& id, ULONG handle) {
    const std::string* value = profile.value(kLocationApp, id);
    // Leaving an equal entry alone keeps `dirty` unset. A plain lookup then causes no write, and
    // it still succeeds when the profile cannot be written, where runShell fails any operation
    // that changed something.
    if (value && *value == handleValue(handle)) return;
    profile.set(kLocationApp, id, handleValue(handle));
    dirty = true;
  }

  void forgetHandle(ULONG handle) {
    // Several ids may name one handle. They are collected first, because removeKey would change
    // the key list while the loop walks it.
    std::vector<std::string> ids;
    if (const ProfileApplication* app = profile.application(kLocationApp)) {
      for (const ProfileKey& key : app->keys) {
        ULONG stored = 0;
        if (handleFromValue(key.value, stored) && stored == handle) ids.push_back(key.name);
      }
    }
    for (const std::string& id : ids) profile.removeKey(kLocationApp, id);
    dirty = true;
  }

  // Accepts an object id, known by its leading "<", or the path of an existing file-system object.
  // A path seen for the first time receives a handle here.
  ULONG query(const char* id) {
    if (!id || !*id) return 0;
    if (id[0] == '<') return handleOfId(id);
    std::string path = existingPath(id);
    return path.empty() ? 0 : handleOfPath(path);
  }

  // --- folder content ---
  void addToFolder(ULONG folder, USHORT number) {
    // A folder's content is a row of four-byte entries: the object number with its low byte first,
    // then two zero bytes. Object 0x0102 is stored as 02 01 00 00.
    std::string key = folderContentKey(folder);
    const std::string* value = profile.value(kFolderContentApp, key);
    std::string content = value ? *value : "";
    content += static_cast<char>(number & 0xFF);
    content += static_cast<char>(number >> 8);
    content.append(2, '\0');
    profile.set(kFolderContentApp, key, content);
    dirty = true;
  }

  void removeFromFolders(USHORT number) {
    // The shortened contents are gathered before any is stored, since removing a key while walking
    // the application's keys would invalidate the loop.
    std::vector<std::pair<std::string, std::string>> updates;
    if (const ProfileApplication* app = profile.application(kFolderContentApp)) {
      for (const ProfileKey& key : app->keys) {
        std::string kept;
        for (size_t at = 0; at + 4 <= key.value.size(); at += 4) {
          USHORT entry = static_cast<USHORT>(static_cast<unsigned char>(key.value[at]) |
                                             static_cast<unsigned char>(key.value[at + 1]) << 8);
          if (entry != number) kept += key.value.substr(at, 4);
        }
        if (kept.size() != key.value.size()) updates.push_back({key.name, kept});
      }
    }
    for (const auto& update : updates) {
      if (update.second.empty()) {
        profile.removeKey(kFolderContentApp, update.first);  // an empty folder has no entry
      } else {
        profile.set(kFolderContentApp, update.first, update.second);
      }
      dirty = true;
    }
  }

  // --- destruction ---
  bool destroyAbstract(ULONG handle) {
    if (!abstractExists(handle)) return false;
    // The record, the folder entries and the ids must all go together. createAbstract hands out
    // the lowest free number, so anything left behind would soon point to an unrelated new object.
    USHORT number = static_cast<USHORT>(handle & 0xFFFF);
    profile.removeKey(kObjectsApp, objectKey(number));
    removeFromFolders(number);
    forgetHandle(handle);
    dirty = true;
    return true;
  }

  bool destroyFileSystem(ULONG handle) {
    std::string os2Path = pathOf(handle);
    if (os2Path.empty()) return false;
    ResolvedPath path = resolvePath(*machine, os2Path.c_str());
    if (path.rc != NO_ERROR || !path.exists || path.isRoot || path.drive->readOnly) return false;
    // The configured desktop path is resolved first so that both sides of the comparison are in
    // canonical form.
    std::string desktop = resolvePath(*machine, machine->desktopPath().c_str()).os2Path;
    if (sameNameIgnoringCase(*machine, path.os2Path, desktop)) return false;  // the desktop stays
    // Objects inside the folder, and inside its folders, go with it.
    std::vector<ULONG> inside;
    // The added backslash keeps neighbours out: for "C:\WORK" the prefix matches "C:\WORK\A" but
    // not "C:\WORK2". The folder itself is matched by the equality test.
    std::string prefix = path.os2Path + "\\";
    if (const ProfileApplication* app = profile.application(kFileSystemObjectsApp)) {
      for (const ProfileKey& key : app->keys) {
        std::string stored = textOf(key.value);
        if (stored == path.os2Path || stored.compare(0, prefix.size(), prefix) == 0)
          inside.push_back(std::strtoul(key.name.c_str(), nullptr, 16));
      }
    }
    for (ULONG folder : inside) {
      const std::string* content = profile.value(kFolderContentApp, folderContentKey(folder));
      // This has to be a copy. destroyAbstract rewrites or removes this very content entry through
      // removeFromFolders, which would leave the pointer dangling.
      std::string entries = content ? *content : "";
      for (size_t at = 0; at + 4 <= entries.size(); at += 4) {
        USHORT number = static_cast<USHORT>(static_cast<unsigned char>(entries[at]) |
                                            static_cast<unsigned char>(entries[at + 1]) << 8);
        destroyAbstract(kAbstractBase + number);
      }
    }
    // The profile has already lost the abstract objects at this point, but only in the working
    // copy. Returning false makes the whole operation fail, and runShell then stores none of it.
    if (!removeTree(path.hostPath)) return false;
    for (ULONG folder : inside) {
      // Done only once the directory is gone. The handles become free for reuse by handleOfPath,
      // so their contents and ids are cleared along with them.
      profile.removeKey(kFileSystemObjectsApp, handleKey(folder));
      profile.removeKey(kFolderContentApp, folderContentKey(folder));
      forgetHandle(folder);
    }
    dirty = true;
    return true;
  }

  static bool removeTree(const std::string& hostPath) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link to a directory is unlinked as a link and
    // its target is left alone.
    if (::lstat(hostPath.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return ::unlink(hostPath.c_str()) == 0;
    // Depth first, never following links out of the tree.
    return ::nftw(hostPath.c_str(),
                  [](const char* entry, const struct stat*, int, struct FTW*) {
                    // A nonzero return stops the walk and makes nftw report failure. Because a
                    // directory is visited after its content, remove finds it empty.
                    return ::remove(entry) == 0 ? 0 : -1;
                  },
                  16, FTW_DEPTH | FTW_PHYS) == 0;
  }

  bool destroy(ULONG handle) {
    if (isAbstractHandle(handle)) return destroyAbstract(handle);
    if (isFileSystemHandle(handle)) return destroyFileSystem(handle);
    return false;
  }
};

enum class ObjectKind { kFolder, kAbstract, kUnknown };

// Class names are matched exactly, case included. WinCreateObject refuses whatever comes out as
// kUnknown.
ObjectKind kindOfClass(const std::string& className) {
  if (className == "WPFolder") return ObjectKind::kFolder;
  if (className == "WPProgram" || className == "WPShadow") return ObjectKind::kAbstract;
  return ObjectKind::kUnknown;
}

// A directory name for a title: characters a file name cannot hold become "!", the "^" that
// breaks title lines a blank.
// The trail byte of a double-byte character stays as it is.
std::string directoryNameFor(const MachineConfig& machine, const std::string& title) {
  std::string name;
  for (std::size_t at = 0; at < title.size();) {
    // Characters are walked by their size in the machine's code page, because a trail byte can
    // have the same value as "\" or "|" and must not be replaced.
    const std::size_t size = characterSize(machine.codePage, title, at);
    const unsigned char c = static_cast<unsigned char>(title[at]);
    if (size == 2) {
      name.append(title, at, 2);
    } else if (c == '^') {
      name += ' ';
    } else if (c < 0x20 || std::strchr("\\/:*?\"<>|", c)) {
      name += '!';
    } else {
      name += static_cast<char>(c);
    }
    at += size;
  }
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  // Blanks and dots at the end have been cut: the title "a/b^c." becomes "a!b c". A title made
  // only of such characters gives "", which createFolder refuses.
  return name;
}

// Whether `path` ends in a backslash of its own, not in the second byte of a double-byte
// character.
bool endsInBackslash(const MachineConfig& machine, const std::string& path) {
  // `last` is where the final character starts. For "C:\" the loop ends with at 3 and last 2, a
  // single-byte backslash. If the final character has two bytes, the difference is 2 and the
  // answer is false.
  std::size_t at = 0;
  std::size_t last = 0;
  while (at < path.size()) {
    last = at;
    at += characterSize(machine.codePage, path, at);
  }
  return !path.empty() && at - last == 1 && path[last] == '\\';
}

bool setLongName(const MachineConfig& machine, const std::string& hostPath, const std::string& title) {
  ExtendedAttribute ea;
  // The value starts with the type EAT_ASCII and the text length, both as 16-bit numbers with the
  // low byte first. A title of 5 bytes therefore has the length bytes 05 00 before its text.
  ea.name = ".LONGNAME";
  std::string value;
  value += static_cast<char>(EAT_ASCII & 0xFF);
  value += static_cast<char>(EAT_ASCII >> 8);
  value += static_cast<char>(title.size() & 0xFF);
  value += static_cast<char>(title.size() >> 8);
  value += title;
  ea.value = value;
  (void)machine;
  return writeExtendedAttribute(HostFile{-1, hostPath}, ea) == NO_ERROR;
}

ULONG createFolder(Shell& shell, const std::string& title, ULONG folder, const std::string& folderPath,
                   ULONG mode, const std::string& id) {
  std::string name = directoryNameFor(*shell.machine, title);
  if (name.empty()) return 0;
  // A folder path such as a drive's root already ends in a backslash, and a second one must not be
  // added.
  std::string os2Path = folderPath + (endsInBackslash(*shell.machine, folderPath) ? "" : "\\") + name;
  ResolvedPath path = resolvePath(*shell.machine, os2Path.c_str());
  if (path.rc != NO_ERROR) return 0;
  if (path.exists) {
    if (mode == CO_FAILIFEXISTS) return 0;
    if (mode == CO_REPLACEIFEXISTS) {
      // destroy works on handles, so a directory the shell has not met before is given one just to
      // be removed. The path is then resolved again, since `exists` still describes the old
      // directory.
      if (!shell.destroy(shell.handleOfPath(path.os2Path))) return 0;
      path = resolvePath(*shell.machine, os2Path.c_str());
    } else if (!shell.isDirectory(path.os2Path)) {
      return 0;
    }
  }
  if (!path.exists) {
    if (path.drive->readOnly || ::mkdir(path.hostPath.c_str(), 0777) != 0) return 0;
    path = resolvePath(*shell.machine, os2Path.c_str());
    // The title is kept as an extended attribute only when the directory name could not hold it
    // unchanged.
    if (name != title) setLongName(*shell.machine, path.hostPath, title);
  }
  (void)folder;
  // Reached for a new directory and also for an existing one under CO_UPDATEIFEXISTS, which is
  // taken over with its content as it is.
  ULONG handle = shell.handleOfPath(path.os2Path);
  if (handle && !id.empty()) shell.registerId(id, handle);
  return handle;
}

bool writeAbstract(Shell& shell, USHORT number, const std::string& className, const std::string& title,
                   const std::vector<SetupItem>& setup) {
  AbstractRecord record;
  record.className = className;
  // The full setup text is kept in this block, although some values appear again below, because an
  // update reads it back to learn the earlier settings.
  record.blocks.push_back(ClassDataBlock{"WPObject", stringValue(formatSetup(setup))});
  record.blocks.push_back(abstractBlock(title));
  if (className == "WPProgram") {
    // Three zero-terminated strings in fixed order. A missing setting still takes up its place as
    // an empty string, so EXENAME=E.EXE alone gives "E.EXE" followed by three zero bytes.
    std::string program = setupValue(setup, "EXENAME") + '\0' + setupValue(setup, "PARAMETERS") + '\0' +
                          setupValue(setup, "STARTUPDIR") + '\0';
    record.blocks.push_back(ClassDataBlock{"WPProgramRef", program});
  } else if (className == "WPShadow") {
    record.blocks.push_back(ClassDataBlock{"WPShadow", stringValue(setupValue(setup, "SHADOWID"))});
  }
  std::string data;
  if (!encodeAbstractRecord(record, data)) return false;
  shell.profile.set(kObjectsApp, objectKey(number), data);
  shell.dirty = true;
  return true;
}

ULONG createAbstract(Shell& shell, const std::string& className, const std::string& title,
                     std::vector<SetupItem> setup, ULONG folder, ULONG mode, const std::string& id) {
  if (className == "WPShadow") {
    std::string target = setupValue(setup, "SHADOWID");
    if (target.empty() || !shell.query(target.c_str())) return 0;  // a shadow needs its original
  }
  // An id that is known but whose object no longer exists gives 0 here, and creation goes on as if
  // the id were new.
  ULONG existing = id.empty() ? 0 : shell.handleOfId(id);
  if (existing) {
    if (mode == CO_FAILIFEXISTS) return 0;
    if (mode == CO_UPDATEIFEXISTS && isAbstractHandle(existing)) {
      USHORT number = static_cast<USHORT>(existing & 0xFFFF);
      AbstractRecord old;
      const std::string* stored = shell.profile.value(kObjectsApp, objectKey(number));
      // An update in place needs a readable record of the same class. The object then keeps its
      // number, and with it its handle, its ids and its folder entry.
      if (stored && decodeAbstractRecord(*stored, old) && old.className == className) {
        std::vector<SetupItem> merged;
        for (const ClassDataBlock& block : old.blocks)
          if (block.name == "WPObject") merged = parseSetup(textOf(block.data).c_str());
        // New settings override stored ones and the rest stay. Stored
        // "EXENAME=A.EXE;PARAMETERS=/q;" updated with "PARAMETERS=/v" becomes
        // "EXENAME=A.EXE;PARAMETERS=/v;".
        for (const SetupItem& item : setup) {
          bool replaced = false;
          for (SetupItem& m : merged)
            if (m.key == item.key) {
              m.value = item.value;
              replaced = true;
            }
          if (!replaced) merged.push_back(item);
        }
        return writeAbstract(shell, number, className, title, merged) ? existing : 0;
      }
    }
    // Reached when replacing, and also for an update that could not be done in place, for example
    // because the id belongs to another class. The old object goes and a new one is made.
    if (!shell.destroy(existing)) return 0;
  }
  // The counter is a ULONG because a USHORT could never exceed 0xFFFF and the loop would not end
  // when every number is taken.
  for (ULONG n = 1; n <= 0xFFFF; ++n) {
    USHORT number = static_cast<USHORT>(n);
    if (shell.profile.value(kObjectsApp, objectKey(number))) continue;
    if (!writeAbstract(shell, number, className, title, setup)) return 0;
    shell.addToFolder(folder, number);
    ULONG handle = kAbstractBase + n;
    if (!id.empty()) shell.registerId(id, handle);
    return handle;
  }
  return 0;
}

// Runs one shell operation on the user profile: read, changed and written back as one step
// under the profile's lock, so that shells in other processes neither see half of it nor
// lose it. `failed` is the operation's failure result; a failed operation writes nothing.
// When the profile cannot be written (a write-protected drive, a file that is not a
// profile) the operation runs on what can be read and fails if it needed to change it.
template <typename Result>
Result runShell(Result failed, const std::function<Result(Shell&)>& operation) {
  // The shell's methods do not take this lock themselves. It is not recursive, so an operation
  // must not call runShell again.
  std::lock_guard<std::mutex> lock(g_shellLock);
  auto machine = currentMachine();
  Result result = failed;
  bool ran = false, wantsWrite = false;
  bool written = modifyProfile(*machine, machine->userProfilePath(), true, [&](Profile& stored) {
    Shell shell{machine, stored};
    result = operation(shell);
    ran = true;
    // Both conditions matter: an unchanged profile needs no write, and a failed operation may have
    // left the copy half changed.
    wantsWrite = shell.dirty && result != failed;
    if (wantsWrite) stored = shell.profile;
    return wantsWrite;
  });
  // The callback ran, so its result stands unless a write was wanted and did not succeed. Only
  // when the callback was not called does the operation run below on a profile that is read but
  // not stored.
  if (ran) return wantsWrite && !written ? failed : result;
  Shell shell{machine, Profile{}};
  readProfile(*machine, machine->userProfilePath(), shell.profile);
  result = operation(shell);
  return shell.dirty ? failed : result;
}

// Numbering starts at 1 because WinInitialize returns 0 for failure.
std::atomic<ULONG> g_nextAnchor{1};

}  // namespace

extern "C" {

HOBJECT APIENTRY WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString,
                                 PCSZ pszLocation, ULONG ulFlags) {
  // The flag test relies on CO_UPDATEIFEXISTS being the largest of the three creation flags, which
  // start at 0.
  if (!pszClassName || !pszTitle || !*pszTitle || !pszLocation || ulFlags > CO_UPDATEIFEXISTS) return 0;
  ObjectKind kind = kindOfClass(pszClassName);
  if (kind == ObjectKind::kUnknown) return 0;
  std::vector<SetupItem> setup = parseSetup(pszSetupString);
  std::string id = setupValue(setup, "OBJECTID");
  if (!id.empty() && (id.front() != '<' || id.back() != '>')) return 0;
  if (id == kDesktopId) return 0;

  return runShell<HOBJECT>(0, [&](Shell& shell) -> HOBJECT {
    // The location may be an id or a path, but it has to lead to an existing directory. A program
    // or shadow as location gives an empty folderPath and the call fails.
    ULONG folder = shell.query(pszLocation);
    std::string folderPath = isFileSystemHandle(folder) ? shell.pathOf(folder) : "";
    if (folderPath.empty() || !shell.isDirectory(folderPath)) return 0;
    ULONG handle = 0;
    if (kind == ObjectKind::kFolder) {
      // Folders are checked for a known id here, while createAbstract does this for itself. With
      // CO_UPDATEIFEXISTS the existing object's handle is returned and createFolder is not called,
      // so title and location have no effect.
      ULONG existing = id.empty() ? 0 : shell.handleOfId(id);
      if (existing) {
        if (ulFlags == CO_FAILIFEXISTS) return 0;
        if (ulFlags == CO_UPDATEIFEXISTS) {
          handle = existing;
        } else if (!shell.destroy(existing)) {
          return 0;
        }
      }
      if (!handle) handle = createFolder(shell, pszTitle, folder, folderPath, ulFlags, id);
    } else {
      handle = createAbstract(shell, pszClassName, pszTitle, setup, folder, ulFlags, id);
    }
    return handle;
  });
}

HOBJECT APIENTRY WinQueryObject(PCSZ pszObjectID) {
  return runShell<HOBJECT>(0, [&](Shell& shell) -> HOBJECT { return shell.query(pszObjectID); });
}

BOOL APIENTRY WinDestroyObject(HOBJECT hObject) {
  return runShell<BOOL>(FALSE, [&](Shell& shell) -> BOOL { return shell.destroy(hObject) ? TRUE : FALSE; });
}

BOOL APIENTRY WinQueryObjectPath(HOBJECT hobject, PSZ pszPathName, ULONG ulSize) {
  if (!pszPathName || !isFileSystemHandle(hobject)) return FALSE;
  return runShell<BOOL>(FALSE, [&](Shell& shell) -> BOOL {
    std::string path = shell.pathOf(hobject);
    // The buffer must also hold the terminating zero: a path of 10 bytes needs ulSize of at least
    // 11. If it is too small, nothing is copied.
    if (path.empty() || shell.existingPath(path).empty() || path.size() + 1 > ulSize) return FALSE;
    std::memcpy(pszPathName, path.c_str(), path.size() + 1);
    return TRUE;
  });
}

BOOL APIENTRY WinQueryActiveDesktopPathname(PSZ pszPathName, ULONG ulSize) {
  if (!pszPathName) return FALSE;
  return runShell<BOOL>(FALSE, [&](Shell& shell) -> BOOL {
    std::string desktop = shell.desktopPath();
    if (desktop.empty() || desktop.size() + 1 > ulSize) return FALSE;
    std::memcpy(pszPathName, desktop.c_str(), desktop.size() + 1);
    return TRUE;
  });
}

HAB APIENTRY WinInitialize(ULONG flOptions) {
  if (flOptions != 0) return 0;
  return g_nextAnchor.fetch_add(1);
}

// An anchor is known if its number has been handed out. After two WinInitialize calls, 1 and 2 are
// accepted and 3 is not.
BOOL APIENTRY WinTerminate(HAB hab) { return hab != 0 && hab < g_nextAnchor.load() ? TRUE : FALSE; }

}  // extern "C"
