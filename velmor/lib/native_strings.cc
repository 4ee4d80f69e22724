#include "native_strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library_state.h"
#include "trace.h"

namespace velmor {

int toUnicode(const char* text, UniChar* ucs, std::size_t capacity) {
  if (capacity == 0) {
    return ULS_BUFFERFULL;
  }
  ucs[0] = 0;
  if (text == nullptr || text[0] == '\0') {
    return ULS_SUCCESS;
  }
  void* in = const_cast<char*>(text);
  std::size_t inLeft = std::strlen(text) + 1;
  UniChar* out = ucs;
  std::size_t outLeft = capacity;
  std::size_t substitutions = 0;
  const int rc =
      UniUconvToUcs(libraryState().conversion, &in, &inLeft, &out, &outLeft, &substitutions);
  if (rc != ULS_SUCCESS && inLeft > 0) {
    std::printf("UniUconvToUcs error: return code = %u\n", static_cast<unsigned>(rc));
    std::printf("Character string was not completely converted to Unicode\n");
  }
  const std::size_t written = static_cast<std::size_t>(out - ucs);
  ucs[written < capacity ? written : capacity - 1] = 0;
  return rc;
}

int fromUnicode(const UniChar* ucs, char* text, std::size_t capacity) {
  if (capacity == 0) {
    return ULS_BUFFERFULL;
  }
  text[0] = '\0';
  UniChar* in = const_cast<UniChar*>(ucs);
  std::size_t inLeft = UniStrlen(ucs) + 1;
  void* out = text;
  std::size_t outLeft = capacity;
  std::size_t substitutions = 0;
  const int rc =
      UniUconvFromUcs(libraryState().conversion, &in, &inLeft, &out, &outLeft, &substitutions);
  if (rc != ULS_SUCCESS && inLeft > 0) {
    std::printf("UniUconvFromUcs error: return code = %u\n", static_cast<unsigned>(rc));
    std::printf("Unicode string was not completely converted\n");
  }
  const std::size_t written = static_cast<std::size_t>(static_cast<char*>(out) - text);
  text[written < capacity ? written : capacity - 1] = '\0';
  return rc;
}

int jstringToNative(JNIEnv* env, jstring text, char* buffer, std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) {
    return 0;
  }
  UniChar fixed[262];
  UniChar* work = fixed;
  if (2 * capacity > sizeof fixed) {
    work = static_cast<UniChar*>(std::malloc(2 * capacity));
    if (work == nullptr) {
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
  work[0] = 0;
  if (text != nullptr) {
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (chars != nullptr) {
      std::size_t length = static_cast<std::size_t>(env->GetStringLength(text));
      if (length > capacity - 1) {
        length = capacity - 1;
      }
      std::memcpy(work, chars, length * sizeof(UniChar));
      work[length] = 0;
      env->ReleaseStringChars(text, chars);
    }
  }
  fromUnicode(work, buffer, capacity);
  if (work != fixed) {
    std::free(work);
  }
  return 0;
}

jstring nativeToJstring(JNIEnv* env, const char* text) {
  if (text == nullptr) {
    return nullptr;
  }
  const std::size_t characters = std::strlen(text) + 1;
  UniChar* work = static_cast<UniChar*>(std::malloc(characters * sizeof(UniChar)));
  if (work == nullptr) {
    writeTrace("malloc failed.\n");
    return nullptr;
  }
  toUnicode(text, work, characters);
  jstring result =
      env->NewString(reinterpret_cast<const jchar*>(work), static_cast<jsize>(UniStrlen(work)));
  std::free(work);
  return result;
}

void upcaseNative(char* text, std::size_t size) {
  if (text == nullptr || size == 0) {
    return;
  }
  UniChar* ucs = static_cast<UniChar*>(std::malloc(size * sizeof(UniChar)));
  if (ucs == nullptr) {
    return;
  }
  toUnicode(text, ucs, size);
  UniStrupr(ucs);
  // Back into the caller's own buffer size: upper-casing may not grow past it.
  fromUnicode(ucs, text, size);
  std::free(ucs);
}

void appendBackslash(char* path) {
  static const UniChar kBackslash[] = {'\\', 0};
  const std::size_t kCharacters = 2 * kNativeBuffer;
  UniChar ucs[kCharacters];
  toUnicode(path, ucs, kCharacters);
  const UniChar* last = UniStrrchr(ucs, '\\');
  if (last != nullptr && last[1] != 0 && UniStrlen(ucs) + 1 < kCharacters) {
    UniStrcat(ucs, kBackslash);
  }
  fromUnicode(ucs, path, kNativeBuffer);
}

}  // namespace velmor
