// Partition services: which drives exist, whether a string names one, its free bytes, its
// media type and file system, and the boot drive.
#include <cstddef>
#include <cstring>
#include <jni.h>
#include <string>

#include "com_zyn_wizard_platform_os2_OS2FileServiceImpl.h"
#include "com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl.h"
#include "drive_map.h"
#include "drives.h"
#include "native_strings.h"
#include "os2/os2.h"
#include "service_exception.h"
#include "trace.h"

using namespace velmor;

namespace {

// Converts a drive argument and checks its letter; false for a null or invalid one. Only
// the letter and the colon count, so a longer text may be cut; one holding U+0000 is
// refused as everywhere.
bool convertDrive(JNIEnv* env, jstring jdrive, char* drive) {
  // The buffer is made an empty string first, so it is terminated even on the return for a null
  // argument.
  drive[0] = '\0';
  if (jdrive == nullptr) {
    return false;
  }
  const StringFit fit = jstringToNative(env, jdrive, drive, kNativeBuffer);
  if (fit == StringFit::kHoldsNul) {
    traceRefusedArgument(fit, kNativeBuffer);
    return false;
  }
  // The exports below compute `drive[0] - 'A'`, so a true result has to mean that an upper-case
  // letter stands in drive[0].
  return checkDrive(drive);
}

}  // namespace

extern "C" {

// Returns one string per drive, such as "C:". When the query fails, the array is still created,
// with length 0, and the exception is raised afterwards.
JNIEXPORT jobjectArray JNICALL
Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_getPartitionNames(JNIEnv* env, jobject) {
  writeTrace("<_getPartitionNames\n");
  jclass stringClass = env->FindClass("java/lang/String");
  ULONG current = 0;
  ULONG driveMap = 0;
  // The call sets one bit per logical drive, bit 0 for A:, so a map of 0x0C stands for C: and D:.
  // The current drive is returned as well but plays no part here.
  const APIRET rc = DosQueryCurrentDisk(&current, &driveMap);
  const std::string letters = rc == NO_ERROR ? driveLettersFromMap(driveMap) : std::string();
  jobjectArray names =
      env->NewObjectArray(static_cast<jsize>(letters.size()), stringClass, nullptr);
  if (names != nullptr) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      const char name[3] = {letters[i], ':', '\0'};
      jstring element = nativeToJstring(env, name);
      env->SetObjectArrayElement(names, static_cast<jsize>(i), element);
      // The array keeps its own reference to the element; releasing the local one on each pass
      // keeps the number of local references constant however many drives there are.
      env->DeleteLocalRef(element);
    }
  }
  // Raised only after the last JNI call that creates or stores an object, since those must not run
  // while an exception is pending.
  if (rc != NO_ERROR) {
    throwServiceException(env, kDriveMapFailed);
  }
  writeTrace("_getPartitionNames>\n");
  return names;
}

// A null, refused or unknown drive is an ordinary false here, without an exception, while the
// exports below that take a drive raise kGeneralFailure for the same input.
JNIEXPORT jboolean JNICALL Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_verifyPartition(
    JNIEnv* env, jobject, jstring jdrive) {
  writeTrace("<_verifyPartition\n");
  char drive[kNativeBuffer];
  const bool exists = convertDrive(env, jdrive, drive);
  writeTrace("_verifyPartition>\n");
  return exists ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_getPartitionFreeSpaceString(
    JNIEnv* env, jobject, jstring jdrive) {
  writeTrace("<_getPartitionFreeSpaceString\n");
  char drive[kNativeBuffer];
  if (!convertDrive(env, jdrive, drive)) {
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  FSALLOCATE allocation = {};
  // Drives count from 1 here, because 0 means the current drive: 'C' gives 3. The disk IOCtl in
  // OS2GetPartitionType counts from 0 instead, so the two expressions must not be swapped.
  const APIRET rc = DosQueryFSInfo(static_cast<ULONG>(drive[0] - 'A' + 1), FSIL_ALLOC,
                                   &allocation, sizeof allocation);
  std::string text;
  jstring result = nullptr;
  if (rc == NO_ERROR) {
    // The three counts are bytes per sector, sectors per unit and free units: 512, 8 and 1000
    // stand for 4096000 free bytes.
    text = freeSpaceDigits(allocation.cbSector, allocation.cSectorUnit, allocation.cUnitAvail);
  } else if (rc == ERROR_NOT_READY || rc == ERROR_DISK_CHANGE) {
    text = "0";  // no medium: nothing free, and no error
  } else {
    traceFormat("getPartitionFreesSpace: Error, rc = %d\n", static_cast<int>(rc));
    throwServiceException(env, kFreeSpaceFailed);
  }
  writeTrace("_getPartitionFreeSpaceString>\n");
  // Text is still empty after the failure branch, which keeps nativeToJstring from running with
  // the exception pending; the result then stays null.
  if (!text.empty()) {
    result = nativeToJstring(env, text.c_str());
  }
  return result;
}

JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_OS2GetPartitionType(JNIEnv* env, jobject,
                                                                        jstring jdrive) {
  writeTrace("<_OS2GetPartitionType\n");
  char drive[kNativeBuffer];
  if (!convertDrive(env, jdrive, drive)) {
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  // Parameter packet: command information 0, then the drive counted from A: = 0.
  BYTE parameters[2] = {0, static_cast<BYTE>(drive[0] - 'A')};
  BYTE data = 0;
  ULONG parameterLength = 0;
  ULONG dataLength = 0;
  // Handle -1 stands for no open device: the drive is chosen by the second byte of the parameter
  // packet, 2 for C:.
  const APIRET rc = DosDevIOCtl(static_cast<HFILE>(-1), IOCTL_DISK, DSK_BLOCKREMOVABLE,
                                parameters, sizeof parameters, &parameterLength, &data,
                                sizeof data, &dataLength);
  if (rc != NO_ERROR) {
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  writeTrace("_OS2GetPartitionType>\n");
  // The driver answers 0 for a removable medium; every other value is reported as fixed.
  return nativeToJstring(env, data == 0 ? "REMOVABLE" : "FIXED");
}

JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2FileServiceImpl_getPartitionFormat(JNIEnv* env, jobject,
                                                                       jstring jdrive) {
  writeTrace("<_getPartitionFormat\n");
  char drive[kNativeBuffer];
  if (!convertDrive(env, jdrive, drive)) {
    throwServiceException(env, kGeneralFailure);
    return nullptr;
  }
  const char device[3] = {drive[0], ':', '\0'};
  // The bytes are viewed as an FSQBUFFER2 below, so the array needs that type's alignment.
  alignas(FSQBUFFER2) BYTE buffer[792] = {};
  ULONG length = sizeof buffer;
  // The ordinal 1 is ignored at this level, which looks the drive up by its name. The length goes
  // in as the buffer's size and comes back as the size of the data.
  const APIRET rc = DosQueryFSAttach(device, 1, FSAIL_QUERYNAME,
                                     reinterpret_cast<PFSQBUFFER2>(buffer), &length);
  // This text remains when the query fails or the name would start outside the buffer.
  std::string format = "UNKNOWN";
  if (rc == NO_ERROR) {
    USHORT nameLength = 0;
    std::memcpy(&nameLength, buffer + offsetof(FSQBUFFER2, cbName), sizeof nameLength);
    // The driver's name follows the four counts and the terminated device name; it is
    // read only within the buffer.
    const std::size_t start = 9 + static_cast<std::size_t>(nameLength);
    // For "C:" nameLength is 2 and start is 11: 8 bytes of counts, 2 characters and 1 terminator.
    if (start < sizeof buffer) {
      const char* text = reinterpret_cast<const char*>(buffer + start);
      format.assign(text, strnlen(text, sizeof buffer - start));
    }
  }
  // The result exists before anything is raised: the JNI creates nothing while an
  // exception is pending.
  jstring result = nativeToJstring(env, format.c_str());
  if (rc != NO_ERROR) {
    traceFormat("getPartitionFormat: Error, rc = %d\n", static_cast<int>(rc));
    throwServiceException(env, kGeneralFailure);
  }
  writeTrace("_getPartitionFormat>\n");
  return result;
}

JNIEXPORT jstring JNICALL
Java_com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl_getBootPartition(JNIEnv* env,
                                                                             jobject) {
  char text[3] = "X:";
  writeTrace("<getBootPartition\n");
  const APIRET rc = queryBootDrive(text);
  // Built whether or not the query succeeded, because nothing may be created once the exception
  // below is pending.
  jstring result = nativeToJstring(env, text);
  if (rc != NO_ERROR) {
    throwServiceException(env, kGeneralFailure);
  }
  writeTrace("<getBootPartition>\n");
  return result;
}

}  // extern "C"
