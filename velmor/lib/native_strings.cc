/*
 * Converts text between the process code page and UCS-2, and builds the reading, returning and
 * editing of native strings on that pair of conversions. A Java argument passes from wholeArgument
 * through jstringToNative and fitNative to fromUnicode, and the StringFit that comes back decides
 * whether it is accepted or refused with an exception. The conversions share the conversion object
 * in libraryState(), so JNI_OnLoad has to run first; without that object they yield empty text.
 */
#include "native_strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "library_state.h"
#include "owned_buffer.h"
#include "service_exception.h"
#include "trace.h"

namespace velmor {

int toUnicode(const char* text, UniChar* ucs, std::size_t capacity) {
  if (capacity == 0) {
    return ULS_BUFFERFULL;
  }
  // Set before anything can fail, so that the early return for null or empty text leaves an empty
  // string.
  ucs[0] = 0;
  if (text == nullptr || text[0] == '\0') {
    return ULS_SUCCESS;
  }
  void* in = const_cast<char*>(text);
  // The terminator is converted along with the text, so a complete conversion writes its own final
  // zero.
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
  // After a cut, the last unit gives way to the terminator: with capacity 3 and a five-character
  // text, three units are written, index 2 is zeroed and two characters remain.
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
  // Cuts by bytes, so a double-byte character at the end may keep only its first byte.
  text[written < capacity ? written : capacity - 1] = '\0';
  return rc;
}

StringFit fitNative(const UniChar* characters, std::size_t length, char* buffer,
                    std::size_t capacity) {
  if (buffer == nullptr || capacity == 0) {
    return length == 0 ? StringFit::kWhole : StringFit::kTooLong;
  }
  // No more than capacity - 1 characters could ever fit, so the work area is bounded by the buffer
  // and not by the length of the string.
  const std::size_t kept = length < capacity - 1 ? length : capacity - 1;
  UniChar fixed[262];
  std::unique_ptr<UniChar[]> allocated;
  UniChar* work = fixed;
  // With a kNativeBuffer buffer at most 260 units are needed, so the fixed array serves; memory is
  // allocated only for larger buffers.
  if (kept + 1 > sizeof fixed / sizeof fixed[0]) {
    allocated = newBuffer<UniChar>(kept + 1);
    if (allocated == nullptr) {
      return StringFit::kNoMemory;
    }
    work = allocated.get();
  }
  if (kept > 0) {
    std::memcpy(work, characters, kept * sizeof(UniChar));
  }
  work[kept] = 0;
  // The code is needed below: 130 double-byte characters pass the count of 259, and only the full
  // output shows that they do not fit.
  const int rc = fromUnicode(work, buffer, capacity);
  // Searches the whole string, also the part cut off above, and takes precedence over kTooLong.
  // The buffer by now holds the text up to the first zero.
  if (std::find(characters, characters + length, UniChar{0}) != characters + length) {
    return StringFit::kHoldsNul;
  }
  // Each character gives one byte at least; a full output lost the rest or the terminator.
  return kept < length || rc == ULS_BUFFERFULL ? StringFit::kTooLong : StringFit::kWhole;
}

StringFit jstringToNative(JNIEnv* env, jstring text, char* buffer, std::size_t capacity) {
  const jchar* characters = text != nullptr ? env->GetStringChars(text, nullptr) : nullptr;
  if (characters == nullptr) {
    return fitNative(nullptr, 0, buffer, capacity);
  }
  // The length must come from the JNI, as GetStringChars does not promise a terminator and the
  // string may hold U+0000.
  const std::size_t length = static_cast<std::size_t>(env->GetStringLength(text));
  const StringFit fit =
      fitNative(reinterpret_cast<const UniChar*>(characters), length, buffer, capacity);
  env->ReleaseStringChars(text, characters);
  return fit;
}

void traceRefusedArgument(StringFit fit, std::size_t capacity) {
  switch (fit) {
    case StringFit::kHoldsNul:
      writeTrace("Invalid string: it holds the character U+0000\n");
      break;
    case StringFit::kTooLong:
      traceFormat("Invalid string: longer than %u bytes\n",
                  static_cast<unsigned>(capacity - 1));
      break;
    case StringFit::kNoMemory:
      writeTrace("malloc failed.\n");
      break;
    case StringFit::kWhole:
      break;
  }
}

bool wholeArgument(JNIEnv* env, jstring text, char* buffer, std::size_t capacity, jint code) {
  const StringFit fit = jstringToNative(env, text, buffer, capacity);
  if (fit == StringFit::kWhole) {
    return true;
  }
  traceRefusedArgument(fit, capacity);
  // Leaves an exception pending, so the caller should return to Java without further JNI work.
  throwServiceException(env, code);
  return false;
}

jstring nativeToJstring(JNIEnv* env, const char* text) {
  if (text == nullptr) {
    return nullptr;
  }
  const std::size_t characters = std::strlen(text) + 1;
  const std::unique_ptr<UniChar[]> work = newBuffer<UniChar>(characters);
  if (work == nullptr) {
    writeTrace("malloc failed.\n");
    return nullptr;
  }
  toUnicode(text, work.get(), characters);
  // Takes the length actually converted, so a failed conversion gives a shorter or empty Java
  // string.
  return env->NewString(reinterpret_cast<const jchar*>(work.get()),
                        static_cast<jsize>(UniStrlen(work.get())));
}

void upcaseNative(char* text, std::size_t size) {
  if (text == nullptr || size == 0) {
    return;
  }
  const std::unique_ptr<UniChar[]> ucs = newBuffer<UniChar>(size);
  if (ucs == nullptr) {
    return;
  }
  toUnicode(text, ucs.get(), size);
  UniStrupr(ucs.get());
  // Back into the caller's own buffer size: upper-casing may not grow past it.
  fromUnicode(ucs.get(), text, size);
}

void appendBackslash(char* path) {
  static const UniChar kBackslash[] = {'\\', 0};
  const std::size_t kCharacters = 2 * kNativeBuffer;
  UniChar ucs[kCharacters];
  toUnicode(path, ucs, kCharacters);
  // In "C:\TMP" the last backslash is followed by "T", so one is added. "TMP" has none and
  // "C:\TMP\" ends in one; both stay as they are.
  const UniChar* last = UniStrrchr(ucs, '\\');
  if (last != nullptr && last[1] != 0 && UniStrlen(ucs) + 1 < kCharacters) {
    UniStrcat(ucs, kBackslash);
  }
  // In a path of 259 bytes the added backslash is the 260th, and the terminator takes its place,
  // so the path comes back unchanged.
  fromUnicode(ucs, path, kNativeBuffer);
}

}  // namespace velmor
