// File attributes, time stamps and extended attributes: the exports of OS2FileServiceImpl
// that clear the read-only attribute, set a time stamp, and move a file's attribute set
// (its EAs included) to and from a Java FileAttributes object.
#include <cstring>
#include <initializer_list>
#include <jni.h>

#include "com_zyn_wizard_platform_os2_OS2FileServiceImpl.h"
#include "date_time_packing.h"
#include "ea_transfer.h"
#include "native_strings.h"
#include "os2/os2.h"
#include "service_exception.h"
#include "trace.h"

namespace velmor {

namespace {

// FindClass wants slashes instead of dots. Both attribute exports look the class up by this name.
const char kFileAttributesClass[] = "com/tarnwick/util/FileAttributes";

// Clears the bit by writing back the status just queried, so the time stamps and the other
// attribute bits return as they were read. When the bit is already clear nothing is written.
// `wasReadOnly` is set before the write and may be true although the write failed; callers use it
// only after NO_ERROR.
APIRET ResetReadOnly(const char* path, bool* wasReadOnly) {
  *wasReadOnly = false;
  FILESTATUS3 status = {};
  APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  if (rc != NO_ERROR) {
    return rc;
  }
  if (status.attrFile & FILE_READONLY) {
    *wasReadOnly = true;
    // Only this bit goes: 0x21 (read-only and archived) becomes 0x20.
    status.attrFile &= ~static_cast<ULONG>(FILE_READONLY);
    return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
  }
  return NO_ERROR;
}

// Undoes ResetReadOnly when given its `wasReadOnly`. False means leave the file alone, not clear
// the bit, so the caller can pass the value on without a test.
APIRET setReadOnly(const char* path, bool readOnly) {
  if (!readOnly) {
    return NO_ERROR;
  }
  // Queried afresh instead of reusing an earlier status: setTimeStamp has changed a stamp in
  // between, and writing old values back would undo it.
  FILESTATUS3 status = {};
  APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  if (rc != NO_ERROR) {
    return rc;
  }
  status.attrFile |= FILE_READONLY;
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
}

// Sets one flag of a FileAttributes object through setAttributeState and the index in the
// static field `name`.
JavaCall setAttributeFlag(JNIEnv* env, jclass attributesClass, jobject object, const char* name,
                          bool value) {
  jmethodID setState = env->GetMethodID(attributesClass, "setAttributeState", "(IZ)V");
  // The field is looked up only if the method was found, because a failed lookup leaves an
  // exception pending and no further lookup may run. One null test then covers both failures.
  jfieldID field = setState ? env->GetStaticFieldID(attributesClass, name, "I") : nullptr;
  if (field == nullptr) {
    env->ExceptionClear();
    return JavaCall::kMissing;
  }
  const jint index = env->GetStaticIntField(attributesClass, field);
  env->CallVoidMethod(object, setState, index, static_cast<jboolean>(value));
  return env->ExceptionCheck() ? JavaCall::kThrew : JavaCall::kDone;
}

// Reads one flag through getAttributeState into `state` (false unless it was done).
JavaCall getAttributeFlag(JNIEnv* env, jclass attributesClass, jobject object, const char* name,
                          bool* state) {
  *state = false;
  jmethodID getState = env->GetMethodID(attributesClass, "getAttributeState", "(I)Z");
  jfieldID field = getState ? env->GetStaticFieldID(attributesClass, name, "I") : nullptr;
  if (field == nullptr) {
    env->ExceptionClear();
    return JavaCall::kMissing;
  }
  const jint index = env->GetStaticIntField(attributesClass, field);
  const jboolean result = env->CallBooleanMethod(object, getState, index);
  // The value of a call that threw means nothing, so `state` keeps its false and the exception
  // stays pending.
  if (env->ExceptionCheck()) {
    return JavaCall::kThrew;
  }
  *state = result == JNI_TRUE;
  return JavaCall::kDone;
}

// The two time-stamp exports differ only in the fields they write and in their texts.
struct TimeStampExport {
  // True selects the creation date and time, false those of the last write.
  bool creation;
  const char* entry;
  // This text and the next two are used as formats with one int argument, so each must hold
  // exactly one %d. The entry and exit texts are written as they stand.
  const char* clearingFailed;
  const char* setFailed;
  const char* resettingFailed;
  const char* exit;
};

// The values go to the fields by position, and exchanged texts would still compile, so keep the
// order of the struct.
const TimeStampExport kSetCreated = {
    true,
    "<_OS2SetFileCreated\n",
    "setFileCreated: Error unsetting READONLY, rc = %d\n",
    "setFileCreated: Error, rc = %d\n",
    "setFileCreated: Error resetting READONLY, rc = %d\n",
    "_OS2SetFileCreated>\n"};
const TimeStampExport kSetModified = {
    false,
    "<_OS2SetFileModified\n",
    "setFileModified: Error unsetting READONLY, rc = %d\n",
    "setFileModified: Error, rc = %d\n",
    "setFileModified: Error resetting READONLY, rc = %d\n",
    "_OS2SetFileModified>\n"};

// Clears read-only, opens the file, replaces one date and time pair, closes it and puts read-only
// back. The order is needed: a read-only file cannot be opened for writing, and the attribute is
// restored by path only after the handle that denies all sharing is closed. Each failure is traced
// with the OS/2 code but raised as kTimeStampFailed; a missing or empty path raises
// kGeneralFailure before the file is touched.
void setTimeStamp(const TimeStampExport& which, JNIEnv* env, jstring jpath, jint day,
                  jint month, jint year, jint hours, jint minutes, jint twoSeconds) {
  writeTrace(which.entry);
  if (jpath == nullptr) {
    throwServiceException(env, kGeneralFailure);
    return;
  }
  char path[kNativeBuffer];
  if (!wholeArgument(env, jpath, path, sizeof path, kGeneralFailure)) {
    return;
  }
  if (path[0] == '\0') {
    throwServiceException(env, kGeneralFailure);
    return;
  }
  bool wasReadOnly = false;
  APIRET rc = ResetReadOnly(path, &wasReadOnly);
  if (rc != NO_ERROR) {
    traceFormat(which.clearingFailed, static_cast<int>(rc));
    throwServiceException(env, kTimeStampFailed);
    return;
  }
  HFILE file = 0;
  ULONG action = 0;
  // FAIL_IF_NEW keeps a path that does not exist from becoming a new, empty file.
  rc = DosOpen(path, &file, &action, 0, FILE_NORMAL,
               OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
               OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr);
  if (rc == NO_ERROR) {
    FILESTATUS3 status = {};
    // The full status is read first because the set call below writes all of it; the stamps not
    // meant here and the attribute word go back unchanged.
    rc = DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status);
    if (rc == NO_ERROR) {
      const std::uint16_t date = packDate(day, month, year);
      const std::uint16_t time = packTime(hours, minutes, twoSeconds);
      // Copies the packed 16-bit word over the date field as raw bytes, so packDate must deliver
      // the field's own bit layout; the same holds for packTime and the time field.
      std::memcpy(which.creation ? &status.fdateCreation : &status.fdateLastWrite, &date,
                  sizeof date);
      std::memcpy(which.creation ? &status.ftimeCreation : &status.ftimeLastWrite, &time,
                  sizeof time);
      rc = DosSetFileInfo(file, FIL_STANDARD, &status, sizeof status);
    }
    // Reached whether the query and the set worked or not, but only after a successful open. The
    // code of the close is not kept, so `rc` still tells of the earlier step.
    DosClose(file);
  }
  if (rc != NO_ERROR) {
    traceFormat(which.setFailed, static_cast<int>(rc));
    // A failed export leaves the file as it found it: read-only again if it was.
    setReadOnly(path, wasReadOnly);
    // The code of putting read-only back is not looked at on this path; the failure that came
    // first is the one reported.
    throwServiceException(env, kTimeStampFailed);
    return;
  }
  rc = setReadOnly(path, wasReadOnly);
  // At this point the new stamp is already on the file, so this exception means only that the
  // read-only attribute did not come back.
  if (rc != NO_ERROR) {
    traceFormat(which.resettingFailed, static_cast<int>(rc));
    throwServiceException(env, kTimeStampFailed);
    return;
  }
  writeTrace(which.exit);
}

}  // namespace

}  // namespace velmor

using namespace velmor;

extern "C" {

// Clears the read-only attribute and tells whether it had been set, so a caller can restore it
// later. JNI_FALSE from the early returns carries no such meaning, as the call did not complete.
JNIEXPORT jboolean JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_unsetFileReadOnly(
    JNIEnv* env, jobject, jstring jpath) {
  writeTrace("<_unsetFileReadOnly\n");
  // Zero-filled so that a null `jpath`, which skips the conversion, ends in the same empty-name
  // test as an empty string.
  char path[kNativeBuffer] = {};
  if (jpath != nullptr && !wholeArgument(env, jpath, path, sizeof path, kGeneralFailure)) {
    return JNI_FALSE;
  }
  if (path[0] == '\0') {
    throwServiceException(env, kGeneralFailure);
    return JNI_FALSE;
  }
  bool wasReadOnly = false;
  const APIRET rc = ResetReadOnly(path, &wasReadOnly);
  if (rc != NO_ERROR) {
    traceFormat("%d: ResetReadOnly rc = %u\n", 248, static_cast<unsigned>(rc));
    throwServiceException(env, kGeneralFailure);
    return JNI_FALSE;
  }
  writeTrace(wasReadOnly ? " returning TRUE\n" : " returning FALSE\n");
  writeTrace("_unsetFileReadOnly>\n");
  return wasReadOnly ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_OS2SetFileCreated(
    JNIEnv* env, jobject, jstring jpath, jint day, jint month, jint year, jint hours,
    jint minutes, jint twoSeconds) {
  setTimeStamp(kSetCreated, env, jpath, day, month, year, hours, minutes, twoSeconds);
}

JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_OS2SetFileModified(
    JNIEnv* env, jobject, jstring jpath, jint day, jint month, jint year, jint hours,
    jint minutes, jint twoSeconds) {
  setTimeStamp(kSetModified, env, jpath, day, month, year, hours, minutes, twoSeconds);
}

// Queries the file, builds a FileAttributes object, sets its flags and then hands it the EAs. An
// exception thrown by Java code on the way ends the export at once with null and reaches the
// caller as it is.
JNIEXPORT jobject JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_getFileAttributes(
    JNIEnv* env, jobject, jstring jpath) {
  writeTrace("<_getFileAttributes\n");
  char path[kNativeBuffer] = {};
  if (jpath != nullptr && !wholeArgument(env, jpath, path, sizeof path, kGeneralFailure)) {
    return nullptr;
  }
  if (path[0] == '\0') {
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  traceFormat("file = %s\n", path);
  FILESTATUS4 status = {};
  // This level fills the standard fields and also cbList, the size of the EAs, so one query serves
  // both the flags and the EA test below. On failure the object is not built and the common error
  // exit is taken.
  jint code = static_cast<jint>(DosQueryPathInfo(path, FIL_QUERYEASIZE, &status, sizeof status));
  jobject object = nullptr;
  // A flag that cannot be set raises -30000, as the whole object failing does; the export
  // goes on with the others.
  bool flagMissing = false;
  if (code == 0) {
    jclass attributesClass = env->FindClass(kFileAttributesClass);
    jmethodID constructor =
        attributesClass ? env->GetMethodID(attributesClass, "<init>", "()V") : nullptr;
    if (constructor == nullptr) {
      throwServiceException(env, kFileAttributesFailed);
      return nullptr;
    }
    object = env->NewObject(attributesClass, constructor);
    if (object == nullptr) {
      // The constructor threw, or there was no memory for the object: that error goes to
      // the caller as it is.
      if (!env->ExceptionCheck()) {
        throwServiceException(env, kFileAttributesFailed);
      }
      return nullptr;
    }
    // The flags in their order, each set when its bit of the attribute word is as `whenSet`
    // says (no bit: always).
    static const struct {
      const char* name;
      ULONG bit;
      // True wants the bit present, false wants it absent.
      bool whenSet;
    } kFlags[] = {
        {"OWNER_READABLE", 0, false},
        {"GROUP_READABLE", 0, false},
        {"WORLD_READABLE", 0, false},
        {"OWNER_WRITEABLE", FILE_READONLY, false},
        {"GROUP_WRITEABLE", FILE_READONLY, false},
        {"WORLD_WRITEABLE", FILE_READONLY, false},
        {"OWNER_EXECUTABLE", FILE_DIRECTORY, true},
        {"GROUP_EXECUTABLE", FILE_DIRECTORY, true},
        {"WORLD_EXECUTABLE", FILE_DIRECTORY, true},
        {"HIDDEN", FILE_HIDDEN, true},
        {"SYSTEM", FILE_SYSTEM, true},
        {"ARCHIVE", FILE_ARCHIVED, true},
    };
    for (const auto& flag : kFlags) {
      // With bit 0 the masked value is 0 and equals a false `whenSet`, so the readable rows always
      // pass. For a read-only file the writeable rows compare true with false and are skipped; for
      // a directory the executable rows compare true with true and are set.
      if (((status.attrFile & flag.bit) != 0) != flag.whenSet) {
        continue;
      }
      // Only true is ever passed; a skipped flag keeps what the constructor gave it.
      const JavaCall set = setAttributeFlag(env, attributesClass, object, flag.name, true);
      if (set == JavaCall::kThrew) {
        return nullptr;
      }
      flagMissing = flagMissing || set == JavaCall::kMissing;
    }
    // An EA list counts its own 4-byte length field, so a size of 4 or less holds no attributes
    // and needs neither hold file nor EAUTIL.
    if (status.cbList > 4) {
      const JavaCall transferred = SetExtendedAttributes(env, attributesClass, object, path);
      if (transferred == JavaCall::kThrew) {
        return nullptr;
      }
      if (transferred == JavaCall::kMissing) {
        // Stricter than a missing flag: the whole call now fails and no object is returned.
        code = kFileAttributesFailed;
      }
    }
  }
  if (code != 0) {
    traceFormat("getFileAttributes: Error, rc = %d\n", static_cast<int>(code));
    throwServiceException(env, kFileAttributesFailed);
    return nullptr;
  }
  // Raised only now because the flag and EA calls above could not run with an exception pending.
  if (flagMissing) {
    throwServiceException(env, kFileAttributesFailed);
  }
  writeTrace("_getFileAttributes>\n");
  return object;
}

// Reads all flags from the object, writes the attribute word in one call and then transfers the
// EAs. The steps are not undone: when the EA part fails, the new attributes stay on the file.
JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_setFileAttributes(
    JNIEnv* env, jobject, jstring jpath, jobject attributes) {
  writeTrace("<_setFileAttributes\n");
  // Neither argument can be done without: raise the general code as for any missing one.
  if (jpath == nullptr || attributes == nullptr) {
    throwServiceException(env, kGeneralFailure);
    return;
  }
  char path[kNativeBuffer] = {};
  if (!wholeArgument(env, jpath, path, sizeof path, kGeneralFailure)) {
    return;
  }
  // A flag or an EA method that cannot be had raises -30000 and counts as false; the export
  // goes on, and a later failure raises -30001 instead, which the caller then sees.
  bool javaMissing = false;
  FILESTATUS3 status = {};
  APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  if (rc == NO_ERROR) {
    jclass attributesClass = env->FindClass(kFileAttributesClass);
    if (attributesClass == nullptr) {
      throwServiceException(env, kFileAttributesFailed);
      return;
    }
    // Every flag is read before the file is touched: a getAttributeState that throws leaves
    // the file as it was.
    auto flag = [&](const char* name, bool* state) {
      // The lambda returns false only when Java threw, which ends the export. A missing flag
      // leaves `state` false, is remembered in `javaMissing` and lets the loops go on.
      const JavaCall read = getAttributeFlag(env, attributesClass, attributes, name, state);
      javaMissing = javaMissing || read == JavaCall::kMissing;
      return read != JavaCall::kThrew;
    };
    // The file is read-only unless at least one of the three writeable flags is true. With owner
    // false and group true the word becomes 0, and the world flag is not asked for.
    ULONG word = FILE_READONLY;
    bool state = false;
    for (const char* name : {"OWNER_WRITEABLE", "GROUP_WRITEABLE", "WORLD_WRITEABLE"}) {
      if (!flag(name, &state)) {
        return;
      }
      if (state) {
        word = 0;
        break;
      }
    }
    static const struct {
      const char* name;
      ULONG bit;
    } kOthers[] = {{"HIDDEN", FILE_HIDDEN}, {"ARCHIVE", FILE_ARCHIVED}, {"SYSTEM", FILE_SYSTEM}};
    // `state` can be reused because getAttributeFlag resets it first, so a true from an earlier
    // flag does not carry over. With no writeable flag but HIDDEN and ARCHIVE, the word is 0x01 |
    // 0x02 | 0x20 = 0x23.
    for (const auto& other : kOthers) {
      if (!flag(other.name, &state)) {
        return;
      }
      if (state) {
        word |= other.bit;
      }
    }
    // The word replaces the old one and is not merged with it: a file that was hidden loses that
    // bit unless the object has HIDDEN. The queried time stamps are written back as they were.
    status.attrFile = word;
    rc = DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
    if (rc == NO_ERROR) {
      const JavaCall transferred =
          GetJavaExtendedAttributes(env, attributesClass, attributes, path);
      if (transferred == JavaCall::kThrew) {
        return;  // the attributes are set; the EAs are not
      }
      javaMissing = javaMissing || transferred == JavaCall::kMissing;
    }
  }
  // An OS/2 failure takes precedence over a missing Java member, so one exception at most is
  // raised here.
  if (rc != NO_ERROR) {
    traceFormat("setFileAttributes: Error, rc = %d\n", static_cast<int>(rc));
    throwServiceException(env, kSetFileAttributesFailed);
  } else if (javaMissing) {
    throwServiceException(env, kFileAttributesFailed);
  }
  writeTrace("_setFileAttributes>\n");
}

}  // extern "C"
