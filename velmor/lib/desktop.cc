// Desktop objects: creating and destroying Workplace Shell objects, their paths and long
// names, and finding an icon by its title in a folder through the shell's bookkeeping in
// the user profile ("PM_Abstract:FldrContent" and "PM_Abstract:Objects").
#include <cstring>
#include <jni.h>
#include <memory>
#include <string>
#include <vector>

#include "com_zyn_wizard_platform_os2_OS2DesktopServiceImpl.h"
#include "com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl.h"
#include "desktop_records.h"
#include "native_strings.h"
#include "os2/os2.h"
#include "owned_buffer.h"
#include "service_exception.h"
#include "trace.h"

using namespace velmor;

namespace {

// The Prf calls get these as application names, so the spelling must match the profile's. Keys
// under this one come from folderContentKey, those under kObjects from objectKey.
const char kFolderContent[] = "PM_Abstract:FldrContent";
const char kObjects[] = "PM_Abstract:Objects";

// Reads a profile value of `size` bytes through both profiles into `buffer` (size + 1
// bytes, zero-filled): the call terminates what it copies within its limit, and the value's
// own last byte is kept.
bool readBothProfiles(const char* application, const char* key, unsigned char* buffer,
                      ULONG size) {
  // The limit of size + 1 obliges callers to allocate that many bytes. A result of 0 counts as
  // failure, which is why removeIcon skips this call for an empty value.
  return PrfQueryProfileString(HINI_PROFILE, application, key, nullptr, buffer, size + 1) != 0;
}

// Asks for the record's size, reads the record into a buffer of that size and lets objectTitle
// parse it. On each false return *title is empty, because it is cleared here and objectTitle
// assigns it only just before returning true. A true return can still carry an empty title.
bool getTitleofObject(const std::string& key, std::string* title) {
  writeTrace("<_getTitleofObject\n");
  title->clear();
  ULONG size = 0;
  if (!PrfQueryProfileSize(HINI_USERPROFILE, kObjects, key.c_str(), &size)) {
    writeTrace("PrfQueryProfileSize failed\n");
    return false;
  }
  // The extra byte is room for the terminator, and it keeps the request above zero bytes when the
  // value is empty.
  const std::unique_ptr<unsigned char[]> record =
      newBuffer<unsigned char>(static_cast<std::size_t>(size) + 1);
  if (record == nullptr) {
    writeTrace("Error allocating memory\n");
    return false;
  }
  if (!readBothProfiles(kObjects, key.c_str(), record.get(), size)) {
    writeTrace("Error querying Profile \n");
    return false;
  }
  // Passes size without the extra byte, so the terminator added by the profile call can't pass for
  // the end of a title that was cut.
  if (!objectTitle(record.get(), size, title)) {
    return false;
  }
  traceFormat("Title of Object is %s\n", title->c_str());
  writeTrace("_getTitleofObject>\n");
  return true;
}

// An EA text of up to 260 characters and its terminator: the value room of the FEA2LIST
// below less the EA's type and length words.
constexpr std::size_t kEaText = 261;

// The text of an EAT_ASCII extended attribute `name` of `path` into `text` (kEaText bytes).
bool readAsciiEA(const char* path, const char* name, char* text) {
  // Callers get an empty text on failure, whichever step fails.
  text[0] = '\0';
  const std::size_t n = std::strlen(name);
  // The request needs n + 10 bytes: 4 for cbList, 4 for oNextEntryOffset, 1 for the name length,
  // then the name and its zero. For ".LONGNAME" n is 9, so this buffer has 20 bytes and the reply
  // buffer 288.
  const std::size_t geaSize = n + 11;
  const std::size_t feaSize = n + 279;
  const std::unique_ptr<unsigned char[]> geaBuffer = newBuffer<unsigned char>(geaSize);
  const std::unique_ptr<unsigned char[]> feaBuffer = newBuffer<unsigned char>(feaSize);
  unsigned char* gea = geaBuffer.get();
  unsigned char* fea = feaBuffer.get();
  bool found = false;
  if (gea != nullptr && fea != nullptr) {
    const ULONG geaList = static_cast<ULONG>(geaSize);
    std::memcpy(gea, &geaList, sizeof geaList);  // cbList; oNextEntryOffset stays 0
    // The length byte leaves out the terminator, though the copy below includes it. The name must
    // therefore be at most 255 characters long.
    gea[8] = static_cast<unsigned char>(n);
    std::memcpy(gea + 9, name, n + 1);
    // On input cbList tells the system how large the reply buffer is, so it must be set before the
    // call.
    const ULONG feaList = static_cast<ULONG>(feaSize);
    std::memcpy(fea, &feaList, sizeof feaList);
    // The first list names the attribute wanted, the second receives its value. Both point into
    // buffers owned by this function, so nothing in the structure outlives it.
    EAOP2 operation = {};
    operation.fpGEA2List = reinterpret_cast<PGEA2LIST>(gea);
    operation.fpFEA2List = reinterpret_cast<PFEA2LIST>(fea);
    if (DosQueryPathInfo(path, FIL_QUERYEASFROMLIST, &operation, sizeof operation) == NO_ERROR) {
      // The value size sits after cbList (4 bytes), oNextEntryOffset (4), the flag byte and the
      // name length byte. memcpy is used because the address need not be aligned for a USHORT.
      USHORT valueSize = 0;
      std::memcpy(&valueSize, fea + 4 + 6, sizeof valueSize);
      // The value follows the 12 header bytes, the name and its zero, hence n + 13. That leaves
      // 266 bytes of the buffer for it, whatever the length of the name.
      const std::size_t valueStart = n + 13;
      // The value is read only within the list's buffer.
      std::size_t available = valueStart < feaSize ? feaSize - valueStart : 0;
      std::size_t size = valueSize < available ? valueSize : available;
      // Type and length words take the first 4 bytes. A shorter value, including one of size 0,
      // leaves found false, and the check also keeps size - 4 below from wrapping.
      if (size >= 4) {
        const unsigned char* value = fea + valueStart;
        // Both words are stored low byte first and are put together byte by byte.
        const unsigned type = static_cast<unsigned>(value[0] | value[1] << 8);
        std::size_t length = static_cast<std::size_t>(value[2] | value[3] << 8);
        // Another attribute type is treated like a missing attribute: found stays false and text
        // stays empty.
        if (type == EAT_ASCII) {
          // Two limits apply in turn: what the value holds, then what text can take with its
          // terminator. A claimed length of 300 in a full 266-byte value drops to 262, then to
          // 260.
          if (length > size - 4) {
            length = size - 4;
          }
          if (length > kEaText - 1) {
            length = kEaText - 1;
          }
          std::memcpy(text, value + 4, length);
          text[length] = '\0';
          found = true;
        }
      }
    }
  }
  return found;
}

}  // namespace

extern "C" {

// Converts the Java strings, maps flag to an OS/2 creation mode and returns the new object's
// handle, or 0 on failure. Only jsetup may be null.
JNIEXPORT jint JNICALL Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_createObject(
    JNIEnv* env, jobject, jstring jclassName, jstring jtitle, jstring jsetup, jstring jlocation,
    jint flag) {
  writeTrace("<_createObject\n");
  if (jclassName == nullptr || jtitle == nullptr || jlocation == nullptr) {
    writeTrace("invalid parameter, classname, title, and location cannot be NULL\n");
    throwServiceException(env, kGeneralFailure);
    return 0;
  }
  // The class, the title and the place choose the object; a cut one would be another.
  char className[kNativeBuffer];
  char title[kNativeBuffer];
  char location[kNativeBuffer];
  // The checks stop at the first argument that fails. Nothing is thrown here because wholeArgument
  // is handed the error code itself.
  if (!wholeArgument(env, jclassName, className, sizeof className, kGeneralFailure) ||
      !wholeArgument(env, jtitle, title, sizeof title, kGeneralFailure) ||
      !wholeArgument(env, jlocation, location, sizeof location, kGeneralFailure)) {
    return 0;
  }
  // Stays null when no setup string was given, and that null is what WinCreateObject then
  // receives.
  std::unique_ptr<char[]> setupBuffer;
  if (jsetup != nullptr) {
    // Sized from the string itself, not from kNativeBuffer: two bytes for each UTF-16 unit plus 2
    // spare. A setup string of 5 units gets 12 bytes.
    const std::size_t capacity = 2 * static_cast<std::size_t>(env->GetStringLength(jsetup)) + 2;
    setupBuffer = newBuffer<char>(capacity);
    if (setupBuffer == nullptr) {
      writeTrace("malloc failed\n");
      throwServiceException(env, kGeneralFailure);
      return 0;
    }
    if (!wholeArgument(env, jsetup, setupBuffer.get(), capacity, kGeneralFailure)) {
      return 0;
    }
  }
  const char* setup = setupBuffer.get();
  // The two mode constants are read from the Java class at run time, so flag is compared with the
  // values Java callers use and no copy of them has to be kept in step here.
  jclass service = env->FindClass("com/zyn/wizard/platform/os2/OS2PlatformPackService");
  if (service == nullptr) {
    writeTrace(" class com/zyn/wizard/platform/os2/OS2PlatformPackService not found\n");
    throwServiceException(env, kGeneralFailure);
    return 0;
  }
  jfieldID failField = env->GetStaticFieldID(service, "CO_FAILIFEXISTS", "I");
  if (failField == nullptr) {
    writeTrace(" field ID for CO_FAILIFEXISTS not found\n");
    throwServiceException(env, kGeneralFailure);
    return 0;
  }
  const jint failValue = env->GetStaticIntField(service, failField);
  jfieldID replaceField = env->GetStaticFieldID(service, "CO_REPLACEIFEXISTS", "I");
  if (replaceField == nullptr) {
    writeTrace(" field ID for CO_REPLACEIFEXISTS not found\n");
    throwServiceException(env, kGeneralFailure);
    return 0;
  }
  const jint replaceValue = env->GetStaticIntField(service, replaceField);
  // A flag that equals neither constant selects the update mode; no value is rejected.
  const ULONG mode = flag == failValue      ? CO_FAILIFEXISTS
                     : flag == replaceValue ? CO_REPLACEIFEXISTS
                                            : CO_UPDATEIFEXISTS;
  traceFormat(" pszSetupString = %s\n", orNull(setup));
  traceFormat("about to call WinCreateObject(%s, %s, %s, %s, %u)\n", className, title,
              orNull(setup), location, static_cast<unsigned>(mode));
  // setup points into setupBuffer, which has to live until this call returns.
  const HOBJECT handle = WinCreateObject(className, title, setup, location, mode);
  if (handle == 0) {
    traceFormat("WinCreateObject(%s, %s, %s, %s, %u) failed\n", className, title, orNull(setup),
                location, static_cast<unsigned>(mode));
    throwServiceException(env, kGeneralFailure);
  }
  writeTrace("_createObject>\n");
  // After a failure this returns 0 along with the reported error. A valid handle goes to Java as a
  // jint, and queryObjectPath casts such a value back to HOBJECT.
  return static_cast<jint>(handle);
}

// Resolves the ID to a handle and destroys that object. A null or empty ID, an unknown ID and a
// failed destroy all report kGeneralFailure; only the trace text tells the last two apart.
JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_destroyObject(
    JNIEnv* env, jobject, jstring jid) {
  writeTrace("<_destroyObject\n");
  if (jid == nullptr) {
    writeTrace("ObjectID cannot be NULL.\n");
    throwServiceException(env, kGeneralFailure);
    return;
  }
  char id[kNativeBuffer];
  if (!wholeArgument(env, jid, id, sizeof id, kGeneralFailure)) {
    return;
  }
  // An empty ID is refused before WinQueryObject is asked about it.
  if (id[0] == '\0') {
    throwServiceException(env, kGeneralFailure);
  } else {
    const HOBJECT handle = WinQueryObject(id);
    if (handle == 0) {
      traceFormat(" There is no such object with ID: %s  to delete\n", id);
      throwServiceException(env, kGeneralFailure);
    } else if (!WinDestroyObject(handle)) {
      traceFormat(" Error deleting object with ID:  %s \n", id);
      throwServiceException(env, kGeneralFailure);
    }
  }
  writeTrace("_destroyObject>\n");
}

// Takes the numeric handle, not an object ID, and returns the path as a Java string, or null after
// reporting a failure.
JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_queryObjectPath(JNIEnv* env, jobject,
                                                                            jint jhandle) {
  writeTrace("<_queryObjectPath\n");
  char path[kNativeBuffer] = {};
  const HOBJECT handle = static_cast<HOBJECT>(jhandle);
  if (!WinQueryObjectPath(handle, path, sizeof path)) {
    traceFormat("%d: WinQueryObjectPath failed, hObject = %u.\n", 635,
                static_cast<unsigned>(handle));
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  // Forces a terminator into the last byte, so the conversion below stops inside the buffer even
  // if the call filled it completely.
  path[sizeof path - 1] = '\0';
  writeTrace("_queryObjectPath>\n");
  return nativeToJstring(env, path);
}

// Returns the text of the file's .LONGNAME attribute. A file without a readable ASCII value there
// is reported as an error, while a value of length 0 comes back as an empty string.
JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_readLongNameEA(JNIEnv* env, jobject,
                                                                           jstring jpath) {
  writeTrace("<_readLongNameEA\n");
  if (jpath == nullptr) {
    writeTrace("jsFileName cannot be NULL\n");
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  char path[kNativeBuffer];
  if (!wholeArgument(env, jpath, path, sizeof path, kGeneralFailure)) {
    return nullptr;
  }
  // readAsciiEA takes no size argument and relies on kEaText bytes being here.
  char text[kEaText];
  if (!readAsciiEA(path, ".LONGNAME", text)) {
    traceFormat("Error retrieving LongName for %s\n", path);
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  writeTrace("_readLongNameEA>\n");
  return nativeToJstring(env, text);
}

// Works like destroyObject but reports kFolderFailed, the code that the other folder methods here
// use for bad arguments.
JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_OS2DesktopServiceImpl_removeFolder(
    JNIEnv* env, jobject, jstring jid) {
  writeTrace("<_removeFolder\n");
  if (jid == nullptr) {
    writeTrace("Error: folderName cannot be NULL\n");
    throwServiceException(env, kFolderFailed);
    return;
  }
  char id[kNativeBuffer];
  if (!wholeArgument(env, jid, id, sizeof id, kFolderFailed)) {
    return;
  }
  // An ID that can't be resolved gives handle 0, which is passed straight on; the result of
  // WinDestroyObject is the only one checked.
  if (!WinDestroyObject(WinQueryObject(id))) {
    writeTrace("Error: Could not destroy folder\n");
    throwServiceException(env, kFolderFailed);
  }
  writeTrace("_removeFolder>\n");
}

// Returns the desktop's path converted to Unicode, or reports kNoActiveDesktop when the system
// can't name one.
JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2DesktopServiceImpl_getActiveDesktop(JNIEnv* env, jobject) {
  writeTrace("<_getActiveDesktop\n");
  char path[kNativeBuffer + 1] = {};
  if (!WinQueryActiveDesktopPathname(path, sizeof path)) {
    writeTrace("Error -- Active Desktop could not be determined\n");
    // The string is created before the error is raised, since JNI forbids calls such as NewString
    // while an exception is pending.
    jstring empty = env->NewString(nullptr, 0);
    throwServiceException(env, kNoActiveDesktop);
    return empty;
  }
  path[sizeof path - 1] = '\0';
  writeTrace(path);
  // Has as many units as path has bytes, terminator included.
  UniChar ucs[kNativeBuffer + 1];
  toUnicode(path, ucs, kNativeBuffer + 1);
  writeTrace("_getActiveDesktop>\n");
  // The length is taken from the converted text, because a multibyte character can make the count
  // of units smaller than the count of bytes in path.
  return env->NewString(reinterpret_cast<const jchar*>(ucs), static_cast<jsize>(UniStrlen(ucs)));
}

// Answers from the profile alone: the folder counts as filled when a content value exists under
// its key. The record is not read and no title is compared.
JNIEXPORT jboolean JNICALL Java_com_zyn_wizard_platform_os2_OS2DesktopServiceImpl_isIconInFolder(
    JNIEnv* env, jobject, jstring jid) {
  writeTrace("<_isIconInFolder\n");
  if (jid == nullptr) {
    writeTrace("Error: folderName and title cannot be NULL\n");
    throwServiceException(env, kFolderFailed);
    return JNI_FALSE;
  }
  char id[kNativeBuffer];
  if (!wholeArgument(env, jid, id, sizeof id, kFolderFailed)) {
    return JNI_FALSE;
  }
  traceFormat("Foldername : %s\n", id);
  const HOBJECT folder = WinQueryObject(id);
  if (folder == 0) {
    writeTrace("Null handle querying Folder object handle\n");
    throwServiceException(env, kFolderNotFound);
    return JNI_FALSE;
  }
  ULONG size = 0;
  // A failed size query is taken as the answer "no objects" and is not reported as an error.
  if (PrfQueryProfileSize(HINI_USERPROFILE, kFolderContent, folderContentKey(folder).c_str(),
                          &size)) {
    writeTrace("This folder contains some objects\n");
    return JNI_TRUE;
  }
  writeTrace("This Folder contains no objects\n");
  return JNI_FALSE;
}

// Finds an icon by title and destroys it. The folder's handle gives a profile key, the record
// under that key gives the entries, and each entry gives both the key for its title and the handle
// to destroy. JNI_TRUE is returned only after a successful destroy.
JNIEXPORT jboolean JNICALL Java_com_zyn_wizard_platform_os2_OS2DesktopServiceImpl_removeIcon(
    JNIEnv* env, jobject, jstring jfolder, jstring jtitle) {
  writeTrace("<_removeIcon\n");
  if (jfolder == nullptr || jtitle == nullptr) {
    writeTrace("Error: folderName and title cannot be NULL\n");
    throwServiceException(env, kFolderFailed);
    return JNI_FALSE;
  }
  // Refused as a missing one is: a cut title could match another icon.
  char folderId[kNativeBuffer];
  char title[kNativeBuffer];
  if (!wholeArgument(env, jfolder, folderId, sizeof folderId, kFolderFailed) ||
      !wholeArgument(env, jtitle, title, sizeof title, kFolderFailed)) {
    return JNI_FALSE;
  }
  // An object's stored title can be empty, so an empty search title could otherwise match such an
  // object and destroy it.
  if (title[0] == '\0') {
    writeTrace("Icon Title is null\n");
    throwServiceException(env, kGeneralFailure);
    return JNI_FALSE;
  }
  const HOBJECT folder = WinQueryObject(folderId);
  if (folder == 0) {
    writeTrace("Null handle querying Folder object handle\n");
    throwServiceException(env, kFolderNotFound);
    return JNI_FALSE;
  }
  const std::string folderKey = folderContentKey(folder);
  ULONG size = 0;
  // Here a folder without a content value is an error, whereas isIconInFolder reads the same
  // result as an empty folder.
  if (!PrfQueryProfileSize(HINI_USERPROFILE, kFolderContent, folderKey.c_str(), &size)) {
    writeTrace("PrfQueryProfileSize failed\n");
    throwServiceException(env, kGeneralFailure);
    return JNI_FALSE;
  }
  std::vector<FolderEntry> entries;
  {
    // The raw record lives only in this inner block and is freed before the search, which
    // allocates a further buffer for each title it reads.
    const std::unique_ptr<unsigned char[]> content =
        newBuffer<unsigned char>(static_cast<std::size_t>(size) + 1);
    if (content == nullptr) {
      writeTrace("Error : Could not allocate memory\n");
      throwServiceException(env, kGeneralFailure);
      return JNI_FALSE;
    }
    // An empty value holds no entries; the call would have nothing to copy.
    if (size > 0 && !readBothProfiles(kFolderContent, folderKey.c_str(), content.get(), size)) {
      writeTrace("Error Querying Folder Profile\n");
      throwServiceException(env, kFolderContentFailed);
      return JNI_FALSE;
    }
    entries = folderEntries(content.get(), size);  // they hold what the search needs
  }
  traceFormat("Number of Objects in Folder is %d\n", static_cast<int>(entries.size()));
  // Points into entries, so the vector must not be changed between the search and the destroy
  // call.
  const FolderEntry* match = nullptr;
  // Entries are tried in record order and the first match wins; a second icon with the same title
  // stays.
  for (const FolderEntry& entry : entries) {
    std::string objectTitleText;
    // One unreadable title ends the whole search with an error, even if a later entry would match.
    // For an entry with low 0x2A and high 0x01 the key looked up is "12A".
    if (!getTitleofObject(objectKey(entry), &objectTitleText)) {
      writeTrace("Could not get Object Title\n");
      throwServiceException(env, kGeneralFailure);
      return JNI_FALSE;
    }
    // The comparison is exact, including case. objectTitle keeps at most 259 bytes of a title, so
    // a longer search title finds nothing.
    if (objectTitleText == title) {
      traceFormat("Found Object with title %s\n", title);
      match = &entry;
      break;
    }
  }
  if (match == nullptr) {
    traceFormat("Icon %s not found in folder Desktop\\ %s\n", title, folderId);
    throwServiceException(env, kIconFailed);
    writeTrace("_removeicon>\n");
    return JNI_FALSE;
  }
  traceFormat("Destroying icon %s\n", title);
  bool removed = true;
  // The handle is rebuilt from the same two bytes as the key: key "12A" belongs to handle 0x2012A.
  if (!WinDestroyObject(match->handle())) {
    traceFormat("Icon %s could not be removed from %s\n", title, folderId);
    throwServiceException(env, kIconFailed);
    removed = false;
  }
  writeTrace("Freeing up szFolderContent\n");
  writeTrace("_removeIcon>\n");
  return removed ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
