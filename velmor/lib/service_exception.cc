#include "service_exception.h"

namespace velmor {

void throwServiceException(JNIEnv* env, jint code) {
  // JNI lookups need a clear exception state; a pending exception is put back when the new
  // one cannot be raised, so the caller sees the later exception or the earlier one.
  jthrowable earlier = env->ExceptionOccurred();
  if (earlier != nullptr) {
    env->ExceptionClear();
  }
  jobject exception = nullptr;
  jclass exceptionClass = env->FindClass("com/tarnwick/wizard/service/ServiceException");
  if (exceptionClass != nullptr) {
    jmethodID constructor = env->GetMethodID(exceptionClass, "<init>", "(I)V");
    if (constructor != nullptr) {
      exception = env->NewObject(exceptionClass, constructor, code);
    }
    env->DeleteLocalRef(exceptionClass);
  }
  if (exception != nullptr) {
    env->Throw(static_cast<jthrowable>(exception));
    env->DeleteLocalRef(exception);
  } else if (earlier != nullptr && !env->ExceptionCheck()) {
    env->Throw(earlier);
  }
  if (earlier != nullptr) {
    env->DeleteLocalRef(earlier);
  }
}

}  // namespace velmor
