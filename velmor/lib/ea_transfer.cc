/*
 * Carries extended attributes between a file and a Java object through a hold file on disk.
 * Reading takes a temporary name, lets EAUTIL split into it, loads its bytes and calls
 * setExtended; writing calls getExtended, takes a name, stores the bytes and lets EAUTIL join
 * them. EAUTIL and the byte copies meet only in that file, so each helper closes its handle before
 * the next step starts. A failed JNI lookup is cleared and reported as kMissing, while an
 * exception from a called Java method stays pending and is reported as kThrew.
 */
#include "ea_transfer.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "eautil_arguments.h"
#include "native_strings.h"
#include "owned_buffer.h"
#include "service_exception.h"
#include "trace.h"

namespace velmor {

namespace {

// Closes an OS/2 file handle at the end of its scope.
class OpenHandle {
 public:
  OpenHandle() = default;
  ~OpenHandle() {
    // Zero means nothing was opened. OpenFile stores it before it tries, so a failed DosOpen
    // closes nothing, while a file that opened and then failed to report its size is still closed
    // here.
    if (m_handle != 0) {
      DosClose(m_handle);
    }
  }
  // A copy would close the same handle a second time.
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  // Gives OpenFile the place to store the handle. Use it once per object: a second open would
  // overwrite the first handle without closing it.
  HFILE* receive() { return &m_handle; }
  HFILE get() const { return m_handle; }

 private:
  HFILE m_handle = 0;
};

}  // namespace

JavaCall getJavaTempFile(JNIEnv* env, char* name) {
  jclass fileUtils = env->FindClass("com/tarnwick/util/FileUtils");
  if (fileUtils == nullptr) {
    // The failed lookup leaves a Java exception pending. It is cleared because callers treat
    // kMissing as a quiet result and go on making JNI calls, which a pending exception forbids.
    env->ExceptionClear();
    writeTrace("Error creating temporary file, FindClass failed\n");
    return JavaCall::kMissing;
  }
  jmethodID createTempFile =
      env->GetStaticMethodID(fileUtils, "createTempFile", "()Ljava/lang/String;");
  if (createTempFile == nullptr) {
    env->ExceptionClear();
    writeTrace("Error creating temporary file, GetStaticMethodID failed\n");
    return JavaCall::kMissing;
  }
  jstring created = static_cast<jstring>(env->CallStaticObjectMethod(fileUtils, createTempFile));
  // Tested before the result is used, since a reference returned by a call that threw has no
  // meaning. The exception stays pending for the Java caller.
  if (env->ExceptionCheck()) {
    return JavaCall::kThrew;
  }
  if (created == nullptr) {
    writeTrace("Error creating temporary file, call to CallStaticObjectMethod failed\n");
    return JavaCall::kMissing;
  }
  char buffer[kNativeBuffer];
  const StringFit fit = jstringToNative(env, created, buffer, sizeof buffer);
  env->DeleteLocalRef(created);
  if (fit != StringFit::kWhole) {
    // A cut name would be another file, which EAUTIL would overwrite.
    traceRefusedArgument(fit, sizeof buffer);
    return JavaCall::kMissing;
  }
  if (buffer[0] == '\0') {
    writeTrace("Error creating temporary file, pszFileNameBuffer is empty\n");
    return JavaCall::kMissing;
  }
  // All kNativeBuffer bytes are copied, not just the text, so `name` must have room for that many.
  // It is written only on success.
  std::memcpy(name, buffer, sizeof buffer);
  return JavaCall::kDone;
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
  // The offset returned by a move to the end is the file size, and the move back puts the pointer
  // where the next read or write must start. For a 300-byte file `end` is 300, `start` is 0 and
  // the size 300.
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
  // An empty array returns success before the file is opened, so nothing is created or replaced.
  if (length <= 0) {
    return 0;
  }
  // The bytes are fetched before the open because a writable open discards the old content; a lack
  // of memory thus leaves an existing file alone.
  const std::unique_ptr<jbyte[]> bytes = newBuffer<jbyte>(static_cast<std::size_t>(length));
  if (bytes == nullptr) {
    traceFormat("%d: malloc failed\n", 675);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  env->GetByteArrayRegion(array, 0, length, bytes.get());
  OpenHandle file;
  ULONG size = 0;
  APIRET rc = OpenFile(name, file.receive(), true, &size);
  if (rc != NO_ERROR) {
    traceFormat("%d: OpenFile() rc = %u\n", 687, static_cast<unsigned>(rc));
    return rc;
  }
  ULONG written = 0;
  rc = DosWrite(file.get(), bytes.get(), static_cast<ULONG>(length), &written);
  // DosWrite can return NO_ERROR although the disk filled up, and then only the count tells: 5000
  // bytes asked and 4096 written becomes a disk-full error.
  if (rc == NO_ERROR && written != static_cast<ULONG>(length)) {
    rc = ERROR_HANDLE_DISK_FULL;  // a short write leaves a block EAUTIL cannot use
  }
  if (rc != NO_ERROR) {
    traceFormat("%d: DosWrite() rc = %u\n", 697, static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

// `*array` is assigned only on success, so a caller that starts with null can tell a failed read
// by it.
jint readFileToBytes(JNIEnv* env, jbyteArray* array, const char* name) {
  OpenHandle file;
  ULONG size = 0;
  APIRET rc = OpenFile(name, file.receive(), false, &size);
  if (rc != NO_ERROR) {
    traceFormat("%d: OpenFile() rc = %u\n", 951, static_cast<unsigned>(rc));
    return static_cast<jint>(rc);
  }
  // One byte more than the size, so that an empty file still has a buffer.
  const std::unique_ptr<jbyte[]> bytes = newBuffer<jbyte>(static_cast<std::size_t>(size) + 1);
  if (bytes == nullptr) {
    traceFormat("%d: malloc failed\n", 960);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  ULONG read = 0;
  // Asks for `size` bytes, not for the extra one in the buffer.
  rc = DosRead(file.get(), bytes.get(), size, &read);
  if (rc != NO_ERROR) {
    traceFormat("%d: DosRead() rc = %u\n", 969, static_cast<unsigned>(rc));
    return static_cast<jint>(rc);
  }
  // Only the bytes actually read travel: nothing uninitialised reaches Java.
  jbyteArray result = env->NewByteArray(static_cast<jsize>(read));
  // The JVM leaves an OutOfMemoryError pending here; SetExtendedAttributes finds it with
  // ExceptionCheck, not through the returned code.
  if (result == nullptr) {
    traceFormat("%d: NewByteArray(%u, %u) returned NULL\n", 979,
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(env)),
                static_cast<unsigned>(read));
    return kGeneralFailure;
  }
  env->SetByteArrayRegion(result, 0, static_cast<jsize>(read), bytes.get());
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
  // EXEC_SYNC waits until EAUTIL has ended, so after a split the hold file can be read at once.
  // `rc` tells only whether the program could be run; its own two codes go to the trace.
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

JavaCall SetExtendedAttributes(JNIEnv* env, jclass attributesClass, jobject object,
                               const char* path) {
  char holdFile[kNativeBuffer] = {};
  // Stays null when no temporary name comes or the hold file cannot be read, and setExtended is
  // then called with null.
  jbyteArray block = nullptr;
  const JavaCall named = getJavaTempFile(env, holdFile);
  if (named == JavaCall::kThrew) {
    return JavaCall::kThrew;
  }
  if (named == JavaCall::kDone) {
    runEautil(path, holdFile, true);
    readFileToBytes(env, &block, holdFile);
    // Must come before the field lookup below, which may not run with an exception pending.
    if (env->ExceptionCheck()) {
      return JavaCall::kThrew;  // the JVM had no memory for the array
    }
  }
  jfieldID keyField = env->GetStaticFieldID(attributesClass, "OS2", "I");
  if (keyField == nullptr) {
    env->ExceptionClear();
    writeTrace("_SetExtendedAttributes: jni error.\n");
    return JavaCall::kMissing;
  }
  const jint key = env->GetStaticIntField(attributesClass, keyField);
  jmethodID setExtended = env->GetMethodID(attributesClass, "setExtended", "(S[B)V");
  if (setExtended == nullptr) {
    env->ExceptionClear();
    return JavaCall::kMissing;
  }
  // The field is an int but the method takes a short (the S in its signature), hence the narrowing
  // of the key.
  env->CallVoidMethod(object, setExtended, static_cast<jshort>(key), block);
  return env->ExceptionCheck() ? JavaCall::kThrew : JavaCall::kDone;
}

JavaCall GetJavaExtendedAttributes(JNIEnv* env, jclass attributesClass, jobject object,
                                   const char* path) {
  jmethodID getExtended = env->GetMethodID(attributesClass, "getExtended", "(S)[B");
  // Both lookups come before getExtended is called and before a temporary name is requested, so a
  // class without them costs no hold file.
  if (getExtended == nullptr) {
    env->ExceptionClear();
    return JavaCall::kMissing;
  }
  jfieldID keyField = env->GetStaticFieldID(attributesClass, "OS2", "I");
  if (keyField == nullptr) {
    env->ExceptionClear();
    return JavaCall::kMissing;
  }
  const jint key = env->GetStaticIntField(attributesClass, keyField);
  jbyteArray block = static_cast<jbyteArray>(
      env->CallObjectMethod(object, getExtended, static_cast<jshort>(key)));
  if (env->ExceptionCheck()) {
    return JavaCall::kThrew;
  }
  // A null block, like an empty one further down, means there is nothing to attach. The call
  // counts as done and EAUTIL is not started, so EAs already on the file stay.
  if (block == nullptr) {
    return JavaCall::kDone;
  }
  const jsize length = env->GetArrayLength(block);
  traceFormat("GetJavaExtendedAttributes: jsNumBytes = %d\n", static_cast<int>(length));
  if (length > 0) {
    char holdFile[kNativeBuffer] = {};
    const JavaCall named = getJavaTempFile(env, holdFile);
    if (named != JavaCall::kDone) {
      // No name is a transfer that fails quietly; a name that threw ends the export.
      return named == JavaCall::kThrew ? JavaCall::kThrew : JavaCall::kDone;
    }
    // A hold file that did not receive the whole block is not joined onto the file.
    if (writeBytesToFile(env, holdFile, block) == 0) {
      runEautil(path, holdFile, false);
    }
  }
  return JavaCall::kDone;
}

}  // namespace velmor
