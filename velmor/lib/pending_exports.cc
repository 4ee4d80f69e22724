// Exports whose services are not built yet: each raises the general code.
#include <jni.h>

#include "com_zyn_wizard_platform_os2_OS2DesktopServiceImpl.h"
#include "com_zyn_wizard_platform_os2_OS2PlatformPackServiceImpl.h"
#include "com_zyn_wizard_platform_os2_OS2RIPLService.h"
#include "com_zyn_wizard_platform_os2_OS2SystemUtilServiceImpl.h"
#include "service_exception.h"

using velmor::kGeneralFailure;
using velmor::throwServiceException;

extern "C" {

// Defines one complete export that raises kGeneralFailure and returns `result()`, the zero value
// of its type: 0 for jint, false for jboolean, null for the object types. Java code sees the
// exception and not that value, but the native function must still return something. The `##`
// before __VA_ARGS__ drops the comma when no parameter types are given, so queryPrfProfile gets
// just the environment and the object.
#define VELMOR_PENDING(result, cls, method, ...)                                   \
  JNIEXPORT result JNICALL Java_com_zyn_wizard_platform_os2_##cls##_##method(       \
      JNIEnv* env, jobject, ##__VA_ARGS__) {                                        \
    throwServiceException(env, kGeneralFailure);                                    \
    return result();                                                                \
  }

// Each line gives the result type, the Java class, the method and then the Java parameter types
// only, since the macro adds the environment and the object itself. The parameters stay unnamed
// because the body reads none of them. Class and method are pasted into the exported symbol by
// which the JVM finds the function, so their spelling must match the Java side exactly.
VELMOR_PENDING(jint, OS2PlatformPackServiceImpl, createObject, jstring, jstring, jstring, jstring, jint)
VELMOR_PENDING(jstring, OS2PlatformPackServiceImpl, queryObjectPath, jint)
VELMOR_PENDING(jstring, OS2PlatformPackServiceImpl, readLongNameEA, jstring)
VELMOR_PENDING(jint, OS2PlatformPackServiceImpl, openPrf, jstring)
VELMOR_PENDING(jobjectArray, OS2PlatformPackServiceImpl, queryPrfProfile)
VELMOR_PENDING(jstring, OS2PlatformPackServiceImpl, queryPrfString, jint, jstring, jstring)
VELMOR_PENDING(jobject, OS2PlatformPackServiceImpl, getSyslevelInfo, jstring)
VELMOR_PENDING(jint, OS2PlatformPackServiceImpl, getFIFeature, jstring, jstring)
VELMOR_PENDING(jstring, OS2PlatformPackServiceImpl, resolveFIVariables, jint, jstring, jboolean)
VELMOR_PENDING(jboolean, OS2DesktopServiceImpl, removeIcon, jstring, jstring)
VELMOR_PENDING(jstring, OS2DesktopServiceImpl, getActiveDesktop)
VELMOR_PENDING(jboolean, OS2DesktopServiceImpl, isIconInFolder, jstring)
VELMOR_PENDING(jstring, OS2SystemUtilServiceImpl, getEnvironmentVariable, jstring)
VELMOR_PENDING(jobjectArray, OS2RIPLService, findAllClients)

#define VELMOR_PENDING_VOID(cls, method, ...)                                       \
  JNIEXPORT void JNICALL Java_com_zyn_wizard_platform_os2_##cls##_##method(         \
      JNIEnv* env, jobject, ##__VA_ARGS__) {                                        \
    throwServiceException(env, kGeneralFailure);                                    \
  }

VELMOR_PENDING_VOID(OS2PlatformPackServiceImpl, destroyObject, jstring)
VELMOR_PENDING_VOID(OS2PlatformPackServiceImpl, closePrf, jint)
VELMOR_PENDING_VOID(OS2PlatformPackServiceImpl, writePrfString, jint, jstring, jstring, jstring)
VELMOR_PENDING_VOID(OS2DesktopServiceImpl, removeFolder, jstring)
VELMOR_PENDING_VOID(OS2SystemUtilServiceImpl, execCmdAfterExit, jstring)

}  // extern "C"
