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

// Leaves a pending com.tarnwick.wizard.service.ServiceException(code). When the class, its
// constructor or the object cannot be had, nothing is raised and nothing is reported; the
// JVM's own pending error, if any, stays.
void throwServiceException(JNIEnv* env, jint code);

// Holds an exception that is already pending while more JNI work is done (the JNI forbids
// most calls with one pending), and raises it again at the end unless a later one is pending.
class PendingException {
 public:
  explicit PendingException(JNIEnv* env);
  ~PendingException();
  PendingException(const PendingException&) = delete;
  PendingException& operator=(const PendingException&) = delete;

 private:
  JNIEnv* env_;
  jthrowable held_;
};

}  // namespace velmor

#endif
