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

const char kFileAttributesClass[] = "com/tarnwick/util/FileAttributes";

APIRET ResetReadOnly(const char* path, bool* wasReadOnly) {
  *wasReadOnly = false;
  FILESTATUS3 status = {};
  APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  if (rc != NO_ERROR) {
    return rc;
  }
  if (status.attrFile & FILE_READONLY) {
    *wasReadOnly = true;
    status.attrFile &= ~static_cast<ULONG>(FILE_READONLY);
    return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
  }
  return NO_ERROR;
}

APIRET setReadOnly(const char* path, bool readOnly) {
  if (!readOnly) {
    return NO_ERROR;
  }
  FILESTATUS3 status = {};
  APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  if (rc != NO_ERROR) {
    return rc;
  }
  status.attrFile |= FILE_READONLY;
  return DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
}

void setAttributeFlag(JNIEnv* env, jclass attributesClass, jobject object, const char* name,
                      bool value) {
  PendingException earlier(env);
  jmethodID setState = env->GetMethodID(attributesClass, "setAttributeState", "(IZ)V");
  if (setState == nullptr) {
    throwServiceException(env, kFileAttributesFailed);
    return;
  }
  jfieldID field = env->GetStaticFieldID(attributesClass, name, "I");
  if (field == nullptr) {
    throwServiceException(env, kFileAttributesFailed);
    return;
  }
  const jint index = env->GetStaticIntField(attributesClass, field);
  env->CallVoidMethod(object, setState, index, static_cast<jboolean>(value));
  env->ExceptionCheck();  // an exception of the Java side stays pending for the caller
}

bool getAttributeFlag(JNIEnv* env, jclass attributesClass, jobject object, const char* name) {
  PendingException earlier(env);
  jmethodID getState = env->GetMethodID(attributesClass, "getAttributeState", "(I)Z");
  if (getState == nullptr) {
    throwServiceException(env, kFileAttributesFailed);
    return false;
  }
  jfieldID field = env->GetStaticFieldID(attributesClass, name, "I");
  if (field == nullptr) {
    throwServiceException(env, kFileAttributesFailed);
    return false;
  }
  const jint index = env->GetStaticIntField(attributesClass, field);
  const jboolean state = env->CallBooleanMethod(object, getState, index);
  return !env->ExceptionCheck() && state == JNI_TRUE;
}

// The two time-stamp exports differ only in the fields they write and in their texts.
struct TimeStampExport {
  bool creation;
  const char* entry;
  const char* clearingFailed;
  const char* setFailed;
  const char* resettingFailed;
  const char* exit;
};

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

void setTimeStamp(const TimeStampExport& which, JNIEnv* env, jstring jpath, jint day,
                  jint month, jint year, jint hours, jint minutes, jint twoSeconds) {
  writeTrace(which.entry);
  if (jpath == nullptr) {
    throwServiceException(env, kGeneralFailure);
    return;
  }
  char path[kNativeBuffer];
  jstringToNative(env, jpath, path, sizeof path);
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
  rc = DosOpen(path, &file, &action, 0, FILE_NORMAL,
               OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
               OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE, nullptr);
  if (rc == NO_ERROR) {
    FILESTATUS3 status = {};
    rc = DosQueryFileInfo(file, FIL_STANDARD, &status, sizeof status);
    if (rc == NO_ERROR) {
      const std::uint16_t date = packDate(day, month, year);
      const std::uint16_t time = packTime(hours, minutes, twoSeconds);
      std::memcpy(which.creation ? &status.fdateCreation : &status.fdateLastWrite, &date,
                  sizeof date);
      std::memcpy(which.creation ? &status.ftimeCreation : &status.ftimeLastWrite, &time,
                  sizeof time);
      rc = DosSetFileInfo(file, FIL_STANDARD, &status, sizeof status);
    }
    DosClose(file);
  }
  if (rc != NO_ERROR) {
    traceFormat(which.setFailed, static_cast<int>(rc));
    // A failed export leaves the file as it found it: read-only again if it was.
    setReadOnly(path, wasReadOnly);
    throwServiceException(env, kTimeStampFailed);
    return;
  }
  rc = setReadOnly(path, wasReadOnly);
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

JNIEXPORT jboolean JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_unsetFileReadOnly(
    JNIEnv* env, jobject, jstring jpath) {
  writeTrace("<_unsetFileReadOnly\n");
  char path[kNativeBuffer] = {};
  if (jpath != nullptr) {
    jstringToNative(env, jpath, path, sizeof path);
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

JNIEXPORT jobject JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_getFileAttributes(
    JNIEnv* env, jobject, jstring jpath) {
  writeTrace("<_getFileAttributes\n");
  char path[kNativeBuffer] = {};
  if (jpath != nullptr) {
    jstringToNative(env, jpath, path, sizeof path);
  }
  if (path[0] == '\0') {
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  traceFormat("file = %s\n", path);
  FILESTATUS4 status = {};
  jint code = static_cast<jint>(DosQueryPathInfo(path, FIL_QUERYEASIZE, &status, sizeof status));
  jobject object = nullptr;
  if (code == 0) {
    jclass attributesClass = env->FindClass(kFileAttributesClass);
    jmethodID constructor =
        attributesClass ? env->GetMethodID(attributesClass, "<init>", "()V") : nullptr;
    object = constructor ? env->NewObject(attributesClass, constructor) : nullptr;
    if (object == nullptr) {
      throwServiceException(env, kFileAttributesFailed);
      return nullptr;
    }
    static const char* const kAlways[] = {"OWNER_READABLE", "GROUP_READABLE", "WORLD_READABLE"};
    static const char* const kWriteable[] = {"OWNER_WRITEABLE", "GROUP_WRITEABLE",
                                             "WORLD_WRITEABLE"};
    static const char* const kExecutable[] = {"OWNER_EXECUTABLE", "GROUP_EXECUTABLE",
                                              "WORLD_EXECUTABLE"};
    for (const char* name : kAlways) {
      setAttributeFlag(env, attributesClass, object, name, true);
    }
    if (!(status.attrFile & FILE_READONLY)) {
      for (const char* name : kWriteable) {
        setAttributeFlag(env, attributesClass, object, name, true);
      }
    }
    if (status.attrFile & FILE_DIRECTORY) {
      for (const char* name : kExecutable) {
        setAttributeFlag(env, attributesClass, object, name, true);
      }
    }
    if (status.attrFile & FILE_HIDDEN) {
      setAttributeFlag(env, attributesClass, object, "HIDDEN", true);
    }
    if (status.attrFile & FILE_SYSTEM) {
      setAttributeFlag(env, attributesClass, object, "SYSTEM", true);
    }
    if (status.attrFile & FILE_ARCHIVED) {
      setAttributeFlag(env, attributesClass, object, "ARCHIVE", true);
    }
    if (status.cbList > 4) {
      PendingException earlier(env);
      code = SetExtendedAttributes(env, attributesClass, object, path);
    }
  }
  if (code != 0) {
    traceFormat("getFileAttributes: Error, rc = %d\n", static_cast<int>(code));
    throwServiceException(env, kFileAttributesFailed);
    return nullptr;
  }
  writeTrace("_getFileAttributes>\n");
  return object;
}

JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_setFileAttributes(
    JNIEnv* env, jobject, jstring jpath, jobject attributes) {
  char path[kNativeBuffer] = {};
  if (jpath != nullptr) {
    jstringToNative(env, jpath, path, sizeof path);
  }
  writeTrace("<_setFileAttributes\n");
  // Neither argument can be done without: raise the general code as for any missing one.
  if (jpath == nullptr || attributes == nullptr) {
    throwServiceException(env, kGeneralFailure);
    return;
  }
  FILESTATUS3 status = {};
  APIRET rc = DosQueryPathInfo(path, FIL_STANDARD, &status, sizeof status);
  if (rc == NO_ERROR) {
    jclass attributesClass = env->FindClass(kFileAttributesClass);
    if (attributesClass == nullptr) {
      throwServiceException(env, kFileAttributesFailed);
      return;
    }
    ULONG word = FILE_READONLY;
    for (const char* name : {"OWNER_WRITEABLE", "GROUP_WRITEABLE", "WORLD_WRITEABLE"}) {
      if (getAttributeFlag(env, attributesClass, attributes, name)) {
        word = 0;
        break;
      }
    }
    if (getAttributeFlag(env, attributesClass, attributes, "HIDDEN")) {
      word |= FILE_HIDDEN;
    }
    if (getAttributeFlag(env, attributesClass, attributes, "ARCHIVE")) {
      word |= FILE_ARCHIVED;
    }
    if (getAttributeFlag(env, attributesClass, attributes, "SYSTEM")) {
      word |= FILE_SYSTEM;
    }
    status.attrFile = word;
    rc = DosSetPathInfo(path, FIL_STANDARD, &status, sizeof status, 0);
    if (rc == NO_ERROR) {
      PendingException earlier(env);
      GetJavaExtendedAttributes(env, attributesClass, attributes, path);
    }
  }
  if (rc != NO_ERROR) {
    traceFormat("setFileAttributes: Error, rc = %d\n", static_cast<int>(rc));
    throwServiceException(env, kSetFileAttributesFailed);
  }
  writeTrace("_setFileAttributes>\n");
}

}  // extern "C"
