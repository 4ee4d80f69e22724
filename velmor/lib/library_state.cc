#include "library_state.h"

#include <cstdio>
#include <initializer_list>
#include <jni.h>

namespace velmor {

LibraryState& libraryState() {
  static LibraryState state;
  return state;
}

}  // namespace velmor

using velmor::libraryState;

extern "C" {

// The load routine. The load succeeds even when the conversion objects cannot be created:
// every conversion then fails visibly on standard output and yields an empty string.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) {
  velmor::LibraryState& state = libraryState();
  DosError(FERR_DISABLEHARDERR | FERR_ENABLEEXCEPTION);
  state.anchorBlock = WinInitialize(0);
  int rc = UniCreateLocaleObject(UNI_MBS_STRING_POINTER, "", &state.locale);
  if (rc != ULS_SUCCESS) {
    std::printf("UniCreateLocaleObject error: return code = %u\n", static_cast<unsigned>(rc));
  } else {
    UniChar processCodePage[1] = {0};
    rc = UniCreateUconvObject(processCodePage, &state.conversion);
    if (rc != ULS_SUCCESS) {
      std::printf("UniCreateUconvObject error: return code = %u\n", static_cast<unsigned>(rc));
    }
  }
  std::fflush(stdout);
  return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
  velmor::LibraryState& state = libraryState();
  for (velmor::OptionalModule* module : {&state.featureInstaller, &state.network}) {
    std::lock_guard<std::mutex> lock(module->loading);
    if (module->available) {
      DosFreeModule(module->handle);
      module->available = false;
    }
  }
  WinTerminate(state.anchorBlock);
}

}  // extern "C"
