// Profiles and SYSLEVEL files: profile (INI) files opened, closed, read and written as
// strings through the Presentation Manager profile calls, and the fields of a SYSLEVEL file
// read into a Java OS2Syslevel object.
#include <cstring>
#include <jni.h>
#include <memory>
#include <string>

#include "com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl.h"
#include "library_state.h"
#include "native_strings.h"
#include "os2/os2.h"
#include "owned_buffer.h"
#include "service_exception.h"
#include "syslevel_record.h"
#include "trace.h"

using namespace velmor;

namespace {

// Fills `record`, which must have room for kSyslevelRecordSize bytes, in two steps: the header
// yields the position of the data, and the record is read from there. False means only that the
// file could not be opened; after a failed seek the result is true and the record is zero.
bool readSyslevelRecord(const char* file, unsigned char* record) {
  HFILE handle = 0;
  ULONG action = 0;
  // Opens an existing file and never creates one; other processes may keep it open for reading and
  // writing meanwhile.
  const APIRET rc = DosOpen(file, &handle, &action, 0, FILE_NORMAL,
                            OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                            OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY, nullptr);
  if ((rc & 0xFFFF) != 0) {
    return false;
  }
  // Cleared before any read, so that a file ending early leaves zeros in the rest of the record.
  std::memset(record, 0, kSyslevelRecordSize);
  unsigned char header[kSyslevelHeaderSize] = {};
  ULONG count = 0;
  DosRead(handle, header, sizeof header, &count);
  ULONG position = 0;
  // A position beyond what a seek can reach leaves the record zero rather than reading
  // whatever follows the header.
  const std::uint32_t dataPosition = syslevelDataPosition(header);
  // 0x7FFFFFFF is the largest LONG. A greater position would turn negative in the cast, so the
  // comparison has to come before the seek.
  if (dataPosition <= 0x7FFFFFFFu &&
      DosSetFilePtr(handle, static_cast<LONG>(dataPosition), FILE_BEGIN, &position) == NO_ERROR) {
    DosRead(handle, record, kSyslevelRecordSize, &count);
  }
  DosClose(handle);
  return true;
}

// Sets one field of the result when the class has it.
void setShort(JNIEnv* env, jclass cls, jobject object, const char* name, std::uint16_t value) {
  jfieldID field = env->GetFieldID(cls, name, "S");
  // A missing field leaves NoSuchFieldError pending. It is cleared so that the lookups of the
  // remaining fields can still run.
  if (field == nullptr) {
    env->ExceptionClear();
    return;
  }
  // Java's short is signed: a value of 40000 arrives as -25536, and the Java side must mask it
  // with 0xFFFF to get it back.
  env->SetShortField(object, field, static_cast<jshort>(value));
}

void setByte(JNIEnv* env, jclass cls, jobject object, const char* name, std::uint8_t value) {
  jfieldID field = env->GetFieldID(cls, name, "B");
  if (field == nullptr) {
    env->ExceptionClear();
    return;
  }
  // The same holds for bytes: 200 arrives as -56.
  env->SetByteField(object, field, static_cast<jbyte>(value));
}

void setString(JNIEnv* env, jclass cls, jobject object, const char* name,
               const std::string& value) {
  jfieldID field = env->GetFieldID(cls, name, "Ljava/lang/String;");
  if (field == nullptr) {
    env->ExceptionClear();
    return;
  }
  jstring text = nativeToJstring(env, value.c_str());
  env->SetObjectField(object, field, text);
  // The object now refers to the string itself, so the local reference can go; the caller stores
  // several strings in one native call.
  env->DeleteLocalRef(text);
}

}  // namespace

extern "C" {

// Returns the profile handle as a jint, which Java hands back to queryPrfString, writePrfString
// and finally closePrf. Every failure path returns 0 with an exception raised.
JNIEXPORT jint JNICALL Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_openPrf(
    JNIEnv* env, jobject, jstring jfile) {
  writeTrace("<_openPrf\n");
  if (jfile == nullptr) {
    writeTrace("filename cannot be null\n");
    throwServiceException(env, kGeneralFailure);
    return 0;
  }
  char file[kNativeBuffer];
  // The failure code is handed to wholeArgument, so this path raises nothing of its own.
  if (!wholeArgument(env, jfile, file, sizeof file, kGeneralFailure)) {
    return 0;
  }
  if (file[0] == '\0') {
    writeTrace("No Ini File specified\n");
    throwServiceException(env, kGeneralFailure);
    return 0;
  }
  traceFormat("Opening Profile file: %s\n", file);
  const HINI profile = PrfOpenProfile(libraryState().anchorBlock, file);
  if (profile == 0) {
    writeTrace("Invalid handle returned opening Ini File\n");
    throwServiceException(env, kGeneralFailure);
    return 0;
  }
  writeTrace("_openPrf>\n");
  return static_cast<jint>(profile);
}

JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_closePrf(
    JNIEnv* env, jobject, jint profile) {
  writeTrace("<_closePrf\n");
  if (!PrfCloseProfile(static_cast<HINI>(profile))) {
    throwServiceException(env, kGeneralFailure);
  }
  writeTrace("_closePrf>\n");
}

// Returns two paths, the user profile at index 0 and the system profile at index 1. When the query
// fails, the array still holds two nulls and the exception is raised.
JNIEXPORT jobjectArray JNICALL
Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_queryPrfProfile(JNIEnv* env, jobject) {
  writeTrace("<_queryPrfProfile\n");
  jclass stringClass = env->FindClass("java/lang/String");
  jobjectArray paths = env->NewObjectArray(2, stringClass, nullptr);
  char userName[kNativeBuffer] = {};
  char systemName[kNativeBuffer] = {};
  PRFPROFILE profile = {};
  // The structure carries only pointers and sizes; the call writes the names into the two local
  // buffers, which must outlive it.
  profile.cchUserName = sizeof userName;
  profile.pszUserName = userName;
  profile.cchSysName = sizeof systemName;
  profile.pszSysName = systemName;
  if (PrfQueryProfile(libraryState().anchorBlock, &profile)) {
    // Terminates both names by force, so a name that fills its buffer cannot be read past the end.
    userName[sizeof userName - 1] = '\0';
    systemName[sizeof systemName - 1] = '\0';
    jsize index = 0;
    for (const char* path : {userName, systemName}) {
      jstring element = nativeToJstring(env, path);
      env->SetObjectArrayElement(paths, index++, element);
      env->DeleteLocalRef(element);
    }
  } else {
    throwServiceException(env, kGeneralFailure);
  }
  writeTrace("_queryPrfProfile>\n");
  return paths;
}

// Reads a value in two calls: the first asks for its size, the second fetches it into a buffer
// made to fit. A missing key ends in an exception, not in an empty string.
JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_queryPrfString(
    JNIEnv* env, jobject, jint profile, jstring japplication, jstring jkey) {
  writeTrace("<_queryPrfString\n");
  if (japplication == nullptr || jkey == nullptr) {
    writeTrace("app and key cannot be null\n");
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  // Names that share their first 259 bytes would address one entry once cut.
  char application[kNativeBuffer];
  char key[kNativeBuffer];
  if (!wholeArgument(env, japplication, application, sizeof application, kGeneralFailure) ||
      !wholeArgument(env, jkey, key, sizeof key, kGeneralFailure)) {
    return nullptr;
  }
  ULONG size = 0;
  if (!PrfQueryProfileSize(static_cast<HINI>(profile), application, key, &size)) {
    writeTrace("PrfQueryProfileSize failed\n");
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  // One byte more than the stored size, because a value may have been stored without a terminator:
  // a size of 4 gives 5 bytes, and value[4] is set to zero below.
  const std::unique_ptr<char[]> value = newBuffer<char>(static_cast<std::size_t>(size) + 1);
  if (value == nullptr) {
    writeTrace("malloc failed\n");
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  // No default text is passed, so a return of 0 is treated as a failure.
  if (PrfQueryProfileString(static_cast<HINI>(profile), application, key, nullptr, value.get(),
                            size + 1) == 0) {
    writeTrace("PrfQueryProfileString failed.\n");
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  value[size] = '\0';
  writeTrace("_queryPrfString>\n");
  return nativeToJstring(env, value.get());
}

// Writes one value, or deletes: an empty or null argument reaches the profile call as a null
// pointer. A null value removes the key, and a null key removes all keys of the application. An
// empty Java string is therefore never stored as an empty value.
JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_writePrfString(
    JNIEnv* env, jobject, jint profile, jstring japplication, jstring jkey, jstring jvalue) {
  writeTrace("<_writePrfString\n");
  // Zero-filled, so that a null Java name, which skips the conversion, reads as empty below.
  char application[kNativeBuffer] = {};
  char key[kNativeBuffer] = {};
  if ((japplication != nullptr &&
       !wholeArgument(env, japplication, application, sizeof application, kGeneralFailure)) ||
      (jkey != nullptr && !wholeArgument(env, jkey, key, sizeof key, kGeneralFailure))) {
    return;
  }
  std::unique_ptr<char[]> value;
  if (jvalue != nullptr) {
    // The whole buffer serves the conversion: a double-byte code page may need twice the
    // characters in bytes, and a cut value would be stored silently.
    const std::size_t capacity = 2 * static_cast<std::size_t>(env->GetStringLength(jvalue)) + 2;
    value = newBuffer<char>(capacity);
    if (value == nullptr) {
      writeTrace("malloc failed\n");
      throwServiceException(env, kGeneralFailure);
      return;
    }
    if (!wholeArgument(env, jvalue, value.get(), capacity, kGeneralFailure)) {
      return;
    }
  }
  const char* applicationArgument = application[0] ? application : nullptr;
  const char* keyArgument = key[0] ? key : nullptr;
  // The pointer is tested before its first byte, as no buffer exists when jvalue is null.
  const char* valueArgument = value && value[0] ? value.get() : nullptr;
  if (!PrfWriteProfileString(static_cast<HINI>(profile), applicationArgument, keyArgument,
                             valueArgument)) {
    throwServiceException(env, kGeneralFailure);
  }
  writeTrace("_writePrfString>\n");
}

// Creates the OS2Syslevel object first and fills it from the file afterwards, so a class that
// cannot be loaded is reported before the file is opened. The codes tell the causes apart:
// kSyslevelObjectFailed for the object or memory, kSyslevelFileFailed for a file that does not
// open, and kGeneralFailure for the argument.
JNIEXPORT jobject JNICALL
Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_getSyslevelInfo(JNIEnv* env, jobject,
                                                                            jstring jfile) {
  writeTrace("<_getSyslevelInfo\n");
  if (jfile == nullptr) {
    writeTrace("Please pass in a valid Syslevel file to query\n");
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  jclass cls = env->FindClass("com/zyn/wizard/platform/os2/OS2Syslevel");
  // The constructor is looked up only when the class was found. Either failed lookup leaves a JVM
  // exception pending, which throwServiceException clears before it raises its own.
  jmethodID constructor = cls ? env->GetMethodID(cls, "<init>", "()V") : nullptr;
  if (constructor == nullptr) {
    writeTrace("Method ID is null\n");
    throwServiceException(env, kSyslevelObjectFailed);
    return nullptr;
  }
  jobject result = env->NewObject(cls, constructor);
  if (result == nullptr) {
    writeTrace("Canot create Sysinfo object \n");
    // An exception of the constructor (or the JVM's lack of memory) goes to the caller as it is.
    if (!env->ExceptionCheck()) {
      throwServiceException(env, kSyslevelObjectFailed);
    }
    return nullptr;
  }
  char file[kNativeBuffer];
  if (!wholeArgument(env, jfile, file, sizeof file, kGeneralFailure)) {
    return nullptr;
  }
  // Owned by this scope, so each return below releases it.
  const std::unique_ptr<unsigned char[]> record = newBuffer<unsigned char>(kSyslevelRecordSize);
  if (record == nullptr) {
    writeTrace("Cannot allocate memory for Syslevel structure \n");
    throwServiceException(env, kSyslevelObjectFailed);
    return nullptr;
  }
  if (!readSyslevelRecord(file, record.get())) {
    writeTrace("Cannot Open Syslevel file \n");
    throwServiceException(env, kSyslevelFileFailed);
    return nullptr;
  }
  // The fields are taken out of the raw bytes once; the steps below only trace and copy them.
  const SyslevelFields fields = parseSyslevelRecord(record.get());
  traceFormat("System ID %d\n", static_cast<int>(fields.sysId));
  // The names given to the setters are the Java field names and must match the class exactly,
  // including case. A name that does not match is skipped silently and that field keeps its
  // initial value.
  setShort(env, cls, result, "SysId", fields.sysId);
  traceFormat("SysEdition %d\n", static_cast<int>(fields.sysEdition));
  setByte(env, cls, result, "SysEdition", fields.sysEdition);
  traceFormat("SysVersion %d\n", static_cast<int>(fields.sysVersion));
  setByte(env, cls, result, "SysVersion", fields.sysVersion);
  traceFormat("SysModify %d\n", static_cast<int>(fields.sysModify));
  setByte(env, cls, result, "SysModify", fields.sysModify);
  traceFormat("SysDate %d\n", static_cast<int>(fields.sysDate));
  setShort(env, cls, result, "SysDate", fields.sysDate);
  writeTrace("Successful querying first 5 fields \n");
  traceFormat("CSDLevel %s\n", fields.csdLevel.c_str());
  setString(env, cls, result, "CsdLevel", fields.csdLevel);
  traceFormat("Previous CSD Level %s\n", fields.csdPrev.c_str());
  setString(env, cls, result, "CsdPrev", fields.csdPrev);
  traceFormat("SysName %s\n", fields.sysName.c_str());
  setString(env, cls, result, "SysName", fields.sysName);
  traceFormat("Comp ID %s\n", fields.compId.c_str());
  setString(env, cls, result, "CompId", fields.compId);
  traceFormat("RefreshLevel %d\n", static_cast<int>(fields.refreshLevel));
  setByte(env, cls, result, "RefreshLevel", fields.refreshLevel);
  traceFormat("Type %s\n", fields.type.c_str());
  // The Java field is called achType, unlike the member `type` it is filled from.
  setString(env, cls, result, "achType", fields.type);
  writeTrace("_getSyslevelInfo>\n");
  return result;
}

}  // extern "C"
