#include "ea_transfer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eautil_arguments.h"
#include "native_strings.h"
#include "service_exception.h"
#include "trace.h"

namespace velmor {

jint getJavaTempFile(JNIEnv* env, char* name) {
  jclass fileUtils = env->FindClass("com/tarnwick/util/FileUtils");
  if (fileUtils == nullptr) {
    env->ExceptionClear();
    writeTrace("Error creating temporary file, FindClass failed\n");
    return kGeneralFailure;
  }
  jmethodID createTempFile =
      env->GetStaticMethodID(fileUtils, "createTempFile", "()Ljava/lang/String;");
  if (createTempFile == nullptr) {
    env->ExceptionClear();
    writeTrace("Error creating temporary file, GetStaticMethodID failed\n");
    return kGeneralFailure;
  }
  jstring created = static_cast<jstring>(env->CallStaticObjectMethod(fileUtils, createTempFile));
  if (env->ExceptionCheck()) {
    env->ExceptionClear();  // a name that could not be made is a missing name
    created = nullptr;
  }
  if (created == nullptr) {
    writeTrace("Error creating temporary file, call to CallStaticObjectMethod failed\n");
    return kGeneralFailure;
  }
  char buffer[kNativeBuffer];
  jstringToNative(env, created, buffer, sizeof buffer);
  env->DeleteLocalRef(created);
  if (buffer[0] == '\0') {
    writeTrace("Error creating temporary file, pszFileNameBuffer is empty\n");
    return kGeneralFailure;
  }
  std::memcpy(name, buffer, sizeof buffer);
  return 0;
}

APIRET OpenFile(const char* name, HFILE* handle, bool writable, ULONG* size) {
  *size = 0;
  *handle = 0;
  ULONG action = 0;
  // A hold file is written whole: an older, longer content must not trail the new bytes.
  const ULONG openFlags =
      OPEN_ACTION_CREATE_IF_NEW |
      (writable ? OPEN_ACTION_REPLACE_IF_EXISTS : OPEN_ACTION_OPEN_IF_EXISTS);
  const ULONG openMode = writable ? (OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READWRITE)
                                  : (OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY);
  APIRET rc = DosOpen(name, handle, &action, 0, FILE_NORMAL, openFlags, openMode, nullptr);
  if (rc != NO_ERROR) {
    return rc;
  }
  ULONG end = 0;
  ULONG start = 0;
  rc = DosSetFilePtr(*handle, 0, FILE_END, &end);
  if (rc != NO_ERROR) {
    return rc;
  }
  rc = DosSetFilePtr(*handle, 0, FILE_BEGIN, &start);
  if (rc != NO_ERROR) {
    return rc;
  }
  *size = end - start;
  return NO_ERROR;
}

APIRET writeBytesToFile(JNIEnv* env, const char* name, jbyteArray array) {
  const jsize length = env->GetArrayLength(array);
  if (length <= 0) {
    return 0;
  }
  jbyte* bytes = static_cast<jbyte*>(std::malloc(static_cast<std::size_t>(length)));
  if (bytes == nullptr) {
    traceFormat("%d: malloc failed\n", 675);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  env->GetByteArrayRegion(array, 0, length, bytes);
  HFILE file = 0;
  ULONG size = 0;
  APIRET rc = OpenFile(name, &file, true, &size);
  if (rc != NO_ERROR) {
    traceFormat("%d: OpenFile() rc = %u\n", 687, static_cast<unsigned>(rc));
    if (file != 0) {
      DosClose(file);
    }
    std::free(bytes);
    return rc;
  }
  ULONG written = 0;
  rc = DosWrite(file, bytes, static_cast<ULONG>(length), &written);
  if (rc == NO_ERROR && written != static_cast<ULONG>(length)) {
    rc = ERROR_HANDLE_DISK_FULL;  // a short write leaves a block EAUTIL cannot use
  }
  DosClose(file);
  std::free(bytes);
  if (rc != NO_ERROR) {
    traceFormat("%d: DosWrite() rc = %u\n", 697, static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

jint readFileToBytes(JNIEnv* env, jbyteArray* array, const char* name) {
  HFILE file = 0;
  ULONG size = 0;
  APIRET rc = OpenFile(name, &file, false, &size);
  if (rc != NO_ERROR) {
    traceFormat("%d: OpenFile() rc = %u\n", 951, static_cast<unsigned>(rc));
    if (file != 0) {
      DosClose(file);
    }
    return static_cast<jint>(rc);
  }
  // One byte more than the size, so that an empty file still has a buffer.
  jbyte* bytes = static_cast<jbyte*>(std::malloc(static_cast<std::size_t>(size) + 1));
  if (bytes == nullptr) {
    traceFormat("%d: malloc failed\n", 960);
    DosClose(file);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  ULONG read = 0;
  rc = DosRead(file, bytes, size, &read);
  if (rc != NO_ERROR) {
    traceFormat("%d: DosRead() rc = %u\n", 969, static_cast<unsigned>(rc));
    DosClose(file);
    std::free(bytes);
    return static_cast<jint>(rc);
  }
  // Only the bytes actually read travel: nothing uninitialised reaches Java.
  jbyteArray result = env->NewByteArray(static_cast<jsize>(read));
  if (result == nullptr) {
    traceFormat("%d: NewByteArray(%u, %u) returned NULL\n", 979,
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(env)),
                static_cast<unsigned>(read));
    DosClose(file);
    std::free(bytes);
    return kGeneralFailure;
  }
  env->SetByteArrayRegion(result, 0, static_cast<jsize>(read), bytes);
  DosClose(file);
  std::free(bytes);
  *array = result;
  return 0;
}

APIRET runEautil(const char* dataFile, const char* holdFile, bool split) {
  // A name holding a double quote would leave its quotes and add arguments of its own.
  if (!isQuotableFileName(dataFile) || !isQuotableFileName(holdFile)) {
    traceFormat("DosExecPgm error: return code = %u\n",
                static_cast<unsigned>(ERROR_INVALID_NAME));
    return ERROR_INVALID_NAME;
  }
  const std::string arguments = eautilArguments(dataFile, holdFile, split);
  const std::string block = eautilArgumentBlock(arguments);
  writeTrace("EAUTIL");
  writeTrace(arguments.c_str());
  writeTrace("\n");
  char failureName[kNativeBuffer] = {};
  RESULTCODES result = {};
  const APIRET rc = DosExecPgm(failureName, sizeof failureName, EXEC_SYNC, block.data(), nullptr,
                               &result, "EAUTIL.EXE");
  if (rc != NO_ERROR) {
    traceFormat("DosExecPgm error: return code = %u\n", static_cast<unsigned>(rc));
  } else {
    traceFormat("DosExecPgm complete.  Termination Code: %u  Return Code: %u\n",
                static_cast<unsigned>(result.codeTerminate),
                static_cast<unsigned>(result.codeResult));
  }
  return rc;
}

jint SetExtendedAttributes(JNIEnv* env, jclass attributesClass, jobject object,
                           const char* path) {
  char holdFile[kNativeBuffer] = {};
  jbyteArray block = nullptr;
  if (getJavaTempFile(env, holdFile) == 0) {
    runEautil(path, holdFile, true);
    readFileToBytes(env, &block, holdFile);
  }
  jfieldID keyField = env->GetStaticFieldID(attributesClass, "OS2", "I");
  if (keyField == nullptr) {
    env->ExceptionClear();
    writeTrace("_SetExtendedAttributes: jni error.\n");
    return kFileAttributesFailed;
  }
  const jint key = env->GetStaticIntField(attributesClass, keyField);
  jmethodID setExtended = env->GetMethodID(attributesClass, "setExtended", "(S[B)V");
  if (setExtended == nullptr) {
    throwServiceException(env, kFileAttributesFailed);
    return kFileAttributesFailed;
  }
  env->CallVoidMethod(object, setExtended, static_cast<jshort>(key), block);
  env->ExceptionCheck();  // an exception of the Java side stays pending for the caller
  return 0;
}

jint GetJavaExtendedAttributes(JNIEnv* env, jclass attributesClass, jobject object,
                               const char* path) {
  jmethodID getExtended = env->GetMethodID(attributesClass, "getExtended", "(S)[B");
  if (getExtended == nullptr) {
    throwServiceException(env, kFileAttributesFailed);
    return 0;
  }
  jfieldID keyField = env->GetStaticFieldID(attributesClass, "OS2", "I");
  if (keyField == nullptr) {
    throwServiceException(env, kFileAttributesFailed);
    return 0;
  }
  const jint key = env->GetStaticIntField(attributesClass, keyField);
  jbyteArray block = static_cast<jbyteArray>(
      env->CallObjectMethod(object, getExtended, static_cast<jshort>(key)));
  if (env->ExceptionCheck() || block == nullptr) {
    return 0;
  }
  const jsize length = env->GetArrayLength(block);
  traceFormat("GetJavaExtendedAttributes: jsNumBytes = %d\n", static_cast<int>(length));
  if (length > 0) {
    char holdFile[kNativeBuffer] = {};
    if (getJavaTempFile(env, holdFile) != 0) {
      return 0;
    }
    // A hold file that did not receive the whole block is not joined onto the file.
    if (writeBytesToFile(env, holdFile, block) == 0) {
      runEautil(path, holdFile, false);
    }
  }
  return 0;
}

}  // namespace velmor
