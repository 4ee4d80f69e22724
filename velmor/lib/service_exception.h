// Raising ServiceException to the Java caller, and the codes the library raises.
#ifndef VELMOR_SERVICE_EXCEPTION_H
#define VELMOR_SERVICE_EXCEPTION_H

#include <jni.h>

namespace velmor {

enum ServiceCode : jint {
  kGeneralFailure = -10000,     // missing argument, invalid drive, failed OS/2 call
  kFileAttributesFailed = -30000,
  kSetFileAttributesFailed = -30001,
  kDriveMapFailed = -30003,
  kFreeSpaceFailed = -30005,
  kTimeStampFailed = -30007,
  kNoActiveDesktop = -35001,
  kFolderNotFound = -35002,
  kFolderFailed = -35004,
  kFolderContentFailed = -35005,
  kIconFailed = -35006,
  kSyslevelObjectFailed = -36000,
  kEnvironmentVariableMissing = -40000,
  kSyslevelFileFailed = 255,    // positive, unlike all others
};

// Leaves a pending com.tarnwick.wizard.service.ServiceException(code) in place of a pending
// JNI error (a class or member not found, memory lacking). When the class, its constructor or
// the object cannot be had, nothing is raised and nothing is reported; the JVM's own pending
// error, if any, stays. Never called while an exception of a Java method is pending.
void throwServiceException(JNIEnv* env, jint code);

// What became of a call into the Java side (a method of FileAttributes or FileUtils):
// - kDone: it ran;
// - kMissing: a class, method or field it needs could not be found; the JNI's error is
//   cleared and the export reports the failure by its own code;
// - kThrew: the Java method threw. Its exception stays pending, is never cleared, and reaches
//   the Java caller as it is: the export ends at once, changes nothing more and raises
//   nothing of its own.
enum class JavaCall { kDone, kMissing, kThrew };

}  // namespace velmor

#endif
