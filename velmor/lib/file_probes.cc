// File locks, directory writability and the temporary directory: whether another process
// holds a file open, whether files can be created in a directory (a probe file is created
// and deleted), and which directory serves for temporary files.
#include <cstring>
#include <jni.h>
#include <memory>
#include <string>
#include <vector>

#include "com_zyn_wizard_platform_os2_OS2FileServiceImpl.h"
#include "drives.h"
#include "native_strings.h"
#include "os2/os2.h"
#include "owned_buffer.h"
#include "probe_names.h"
#include "service_exception.h"
#include "trace.h"

using namespace velmor;

namespace {

// kDiskFull is kept apart from kNotWritable because isDirectoryWritable answers true for the one
// and false for the other.
enum ProbeOutcome { kWritable = 1, kNotWritable = 2, kInvalidPath = 3, kDiskFull = 112 };

// Appends the first free probe name to `directory` (which ends in a backslash).
bool findFreeProbeName(char* directory) {
  // Each candidate is built from this copy of the plain directory. `directory` itself is
  // overwritten only on success, when it becomes the full name of the probe file; on false it is
  // unchanged.
  const std::string base(directory);
  for (unsigned counter = 0; counter < kProbeNameCount; ++counter) {
    const std::string candidate = probeName(base, counter);
    // 259 bytes still fit with their terminator, 260 do not, so the memcpy below cannot run past a
    // buffer of kNativeBuffer bytes.
    if (candidate.size() >= kNativeBuffer) {
      return false;
    }
    FILESTATUS3 status = {};
    const APIRET rc = DosQueryPathInfo(candidate.c_str(), FIL_STANDARD, &status, sizeof status);
    // Only "file not found" shows that the name is free. Success means that the name is taken, and
    // it and other errors lead on to the next counter.
    if (rc == ERROR_FILE_NOT_FOUND) {
      std::memcpy(directory, candidate.c_str(), candidate.size() + 1);
      return true;
    }
    // A drive without a ready medium would answer the same for each further name, so the search
    // ends here.
    if (rc == ERROR_NOT_READY || rc == ERROR_DISK_CHANGE) {
      return false;
    }
  }
  return false;
}

// Works in a fixed order: shape the path, check that it is a directory, add the final backslash,
// pick a free name, then create and delete that file. The outcome is returned as a ProbeOutcome,
// and raising exceptions is left to the caller.
int probeDirectory(const char* directory) {
  if (directory == nullptr || directory[0] == '\0') {
    return kInvalidPath;
  }
  // Shaped in UCS-2: in a double-byte code page the second byte of the last character may
  // be 0x5C, which is no final backslash to drop.
  UniChar ucs[2 * kNativeBuffer];
  toUnicode(directory, ucs, 2 * kNativeBuffer);
  std::u16string wide(ucs, ucs + UniStrlen(ucs));
  const BasicProbeDirectory<char16_t> shaped = shapeProbeDirectory(wide.c_str());
  if (!shaped.valid) {
    return kInvalidPath;
  }
  // fromUnicode finds the end of its input by the zero character, which the shaped path does not
  // carry in its range, so it is added here.
  std::vector<UniChar> shapedUcs(shaped.path.begin(), shaped.path.end());
  shapedUcs.push_back(0);
  char path[kNativeBuffer];
  fromUnicode(shapedUcs.data(), path, sizeof path);
  // A root skips this query. For other paths the attributes count only if the query succeeded, and
  // a plain file is refused as an invalid path.
  if (!shaped.isRoot) {
    FILESTATUS3 status = {};
    if (DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) != NO_ERROR ||
        !(status.attrFile & FILE_DIRECTORY)) {
      return kInvalidPath;
    }
  }
  // Must come before the search, since findFreeProbeName puts its names directly behind the text
  // it is given.
  appendBackslash(path);
  if (!findFreeProbeName(path)) {
    return kNotWritable;
  }
  HFILE file = 0;
  ULONG action = 0;
  // OPEN_FLAGS_FAIL_ON_ERROR has media errors come back as return codes instead of going to the
  // system's critical-error handler, so the code below can judge them.
  const APIRET rc =
      DosOpen(path, &file, &action, 0, FILE_NORMAL,
              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
              OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE,
              nullptr);
  if (rc == NO_ERROR) {
    // The file is open with all sharing denied, so the handle has to be closed before the delete
    // can succeed. DosForceDelete removes the file without keeping it for undelete.
    DosClose(file);
    DosForceDelete(path);
    return kWritable;
  }
  return rc == ERROR_DISK_FULL ? kDiskFull : kNotWritable;
}

// The attribute mask lets directories, hidden, system and read-only entries match too, so a name
// counts as taken whatever kind of entry holds it.
bool fileExists(const char* spec) {
  writeTrace("<_fileExists\n");
  HDIR directory = HDIR_SYSTEM;
  FILEFINDBUF3 found = {};
  ULONG count = 1;
  const APIRET rc = DosFindFirst(
      spec, &directory, FILE_ARCHIVED | FILE_DIRECTORY | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY,
      &found, sizeof found, &count, FIL_STANDARD);
  // These two codes only say that nothing matched. Other failures are traced, but the result is
  // false for them as well, and createTempDir then goes on to try creating the directory.
  if (rc != NO_ERROR && rc != ERROR_FILE_NOT_FOUND && rc != ERROR_NO_MORE_FILES) {
    traceFormat("DosFindFirst failed: rc= %d\n", static_cast<int>(rc));
  }
  DosFindClose(directory);
  traceFormat("_fileExists> returning: %d\n", rc == NO_ERROR ? 1 : 0);
  return rc == NO_ERROR;
}

// The attributes are read only after a successful query, so a missing path and a plain file both
// give false.
bool validatePath(const char* path) {
  writeTrace("<_validatePath");
  FILESTATUS3 status = {};
  const bool isDirectory =
      DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status) == NO_ERROR &&
      (status.attrFile & FILE_DIRECTORY);
  traceFormat(isDirectory ? "Path [%s] is a directory, use it...\n"
                          : "Path [%s] is not a directory...\n",
              path);
  writeTrace("_validatePath>");
  return isDirectory;
}

// The directory found or created, or null.
std::unique_ptr<char[]> createTempDir() {
  writeTrace("<_createTempDir\n");
  std::unique_ptr<char[]> result;
  char boot[2] = {0, 0};
  if (queryBootDrive(boot) != NO_ERROR) {
    writeTrace("getBootPartition failed... \n");
  } else {
    std::string candidate = tempDirectoryCandidate(boot[0], 0);
    // Pass n examines candidate n - 1: the first pass looks at candidate 0, the last at
    // kTempCandidateCount - 1. The check at the end of the loop stops before one more name is
    // built.
    for (int counter = 1; counter <= kTempCandidateCount; ++counter) {
      if (!fileExists(candidate.c_str())) {
        traceFormat("There is no TMP dir, Create dir: %s\n", candidate.c_str());
        const APIRET rc = DosCreateDir(candidate.c_str(), nullptr);
        if (rc != NO_ERROR) {
          traceFormat("DosCreateDir failed: %d\n", static_cast<int>(rc));
        } else {
          result = newTextCopy(candidate.c_str());
        }
        // Ends the search after a failed creation too: the result then stays null and later
        // candidates are not tried.
        break;
      }
      if (validatePath(candidate.c_str())) {
        traceFormat("TMP dir exists, use it...dir: %s\n", candidate.c_str());
        result = newTextCopy(candidate.c_str());
        break;
      }
      traceFormat("TMP file exists, increment it...dir: %s\n", candidate.c_str());
      if (counter == kTempCandidateCount) {
        break;  // every candidate is taken by a file
      }
      candidate = tempDirectoryCandidate(boot[0], counter);
    }
  }
  traceFormat("_createTempDir>exiting: %s\n", orNull(result.get()));
  return result;
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_isFileLocked(
    JNIEnv* env, jobject, jstring jpath) {
  writeTrace("<_isFileLocked\n");
  // A missing path cannot be probed: raise the general code as for any missing argument.
  if (jpath == nullptr) {
    throwServiceException(env, kGeneralFailure);
    return JNI_FALSE;
  }
  char path[kNativeBuffer];
  if (!wholeArgument(env, jpath, path, sizeof path, kGeneralFailure)) {
    return JNI_FALSE;
  }
  // The open asks to deny others all access, which the system refuses while another process holds
  // the file open. The return code is therefore the answer.
  HFILE file = 0;
  ULONG action = 0;
  const APIRET rc = DosOpen(path, &file, &action, 0, FILE_NORMAL,
                            OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
                            OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READONLY, nullptr);
  bool locked = false;
  if (rc == NO_ERROR) {
    // Closed at once, because this handle would itself lock the file against others.
    DosClose(file);
  } else if (rc == ERROR_SHARING_VIOLATION) {
    traceFormat("%d:File (%s) is Locked because :%s  \n", 2204, path, "ERROR_SHARING_VIOLATION");
    locked = true;
  } else if (rc == ERROR_ACCESS_DENIED) {
    // Access denied is reported like a sharing violation; only the trace tells the two apart.
    traceFormat("%d:File (%s) is Locked because :%s  \n", 2206, path, "ERROR_ACCESS_DENIED");
    locked = true;
  } else {
    traceFormat("%d:isFileLocked(%s): Error, rc = %d\n", 2215, path, static_cast<int>(rc));
    // The function still runs on to its end and returns JNI_FALSE, but Java sees the pending
    // exception and not that value.
    throwServiceException(env, kGeneralFailure);
  }
  if (rc == NO_ERROR || locked) {
    traceFormat("%d:isFileLocked(%s) returns %s \n", 2221, path, locked ? "TRUE" : "FALSE");
  }
  writeTrace("_isFileLocked>\n");
  return locked ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jboolean JNICALL
Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_isDirectoryWritable(JNIEnv* env, jobject,
                                                                        jstring jdirectory) {
  writeTrace("<_isDirectoryWritable\n");
  if (jdirectory == nullptr) {
    throwServiceException(env, kGeneralFailure);
    return JNI_FALSE;
  }
  char directory[kNativeBuffer];
  if (!wholeArgument(env, jdirectory, directory, sizeof directory, kGeneralFailure)) {
    return JNI_FALSE;
  }
  // Comes before the probe because it also upper-cases a valid drive letter in place, so the probe
  // works with "C:\dir" for "c:\dir".
  if (!checkDrive(directory)) {
    throwServiceException(env, kGeneralFailure);
    return JNI_FALSE;
  }
  bool writable = false;
  switch (probeDirectory(directory)) {
    case kWritable:
    case kDiskFull:  // a full disk still takes directory entries
      writable = true;
      break;
    case kInvalidPath:
      throwServiceException(env, kGeneralFailure);
      break;
    // kNotWritable is an ordinary answer: false, with no exception.
    default:
      break;
  }
  writeTrace("_isDirectoryWritable>\n");
  return writable ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_getTempDirectory(JNIEnv* env, jobject) {
  // The order counts: TEMP is consulted only when TMP is unset or does not name a directory.
  static const struct {
    const char* name;
    const char* found;
  } kVariables[] = {{"TMP", "Found TMP: %s\n"}, {"TEMP", "Found TEMP: %s\n"}};
  for (const auto& variable : kVariables) {
    PCSZ value = nullptr;
    if (DosScanEnv(variable.name, &value) == NO_ERROR && value != nullptr) {
      traceFormat(variable.found, value);
      if (validatePath(value)) {
        return nativeToJstring(env, value);
      }
    }
  }
  writeTrace("Did not find a valid TMP or TEMP dir, trying to create one....\n");
  const std::unique_ptr<char[]> created = createTempDir();
  traceFormat("getTempDirectory: pszTempDir= %s\n", orNull(created.get()));
  jstring result = nullptr;
  // Failure is reported to Java as a null string; no exception is raised here.
  if (created == nullptr || created[0] == '\0') {
    writeTrace("createTempDir failed....\n");
  } else {
    result = nativeToJstring(env, created.get());
  }
  writeTrace("_getempDirectory>\n");
  return result;
}

}  // extern "C"
