// Strings between Java (UCS-2) and the process code page, through the one conversion object
// that the load routine creates. Native strings are held in fixed buffers of kNativeBuffer
// bytes unless a caller says otherwise.
#ifndef VELMOR_NATIVE_STRINGS_H
#define VELMOR_NATIVE_STRINGS_H

#include <cstddef>
#include <jni.h>

#include "os2/os2.h"

namespace velmor {

// The OS/2 path limit, terminator included.
constexpr std::size_t kNativeBuffer = 260;

// Whether a string arrived in a native buffer as the caller wrote it. The native text ends at
// its first zero, and a buffer holds what fits: a string holding U+0000, or one whose
// conversion does not fit, would come out as another name than the caller's.
enum class StringFit { kWhole, kHoldsNul, kTooLong, kNoMemory };

// Converts `length` UCS-2 characters into `buffer` (at most `capacity` bytes with the
// terminator; what does not fit is cut, and the text is always terminated) and tells whether
// they arrived whole. When the work area cannot be had, `buffer` is left as it was.
StringFit fitNative(const UniChar* characters, std::size_t length, char* buffer,
                    std::size_t capacity);

// The same for a Java string; a null `text` (and one whose characters the JNI cannot give)
// arrives as an empty text. The callers refuse what would not be the caller's name.
StringFit jstringToNative(JNIEnv* env, jstring text, char* buffer, std::size_t capacity);

// Converts a Java string argument that names what an export acts on (a file, a profile
// entry, an object, a command). True when `buffer` holds the whole string; otherwise the
// string is refused: a trace line says why, ServiceException `code` is raised, and the
// result is false. The callers test for null themselves.
bool wholeArgument(JNIEnv* env, jstring text, char* buffer, std::size_t capacity, jint code);

// The trace line that says why a string argument was refused.
void traceRefusedArgument(StringFit fit, std::size_t capacity);

// A new Java string holding `text`; null when `text` is null or memory is lacking.
jstring nativeToJstring(JNIEnv* env, const char* text);

// The two conversions; both always terminate their output within `capacity` (characters
// for toUnicode, bytes for fromUnicode) and return the conversion's return code.
int toUnicode(const char* text, UniChar* ucs, std::size_t capacity);
int fromUnicode(const UniChar* ucs, char* text, std::size_t capacity);

// Upper-cases `text` (a buffer of `size` bytes) in place through UCS-2.
void upcaseNative(char* text, std::size_t size);

// Appends "\" to `path` (a buffer of kNativeBuffer bytes) when its last backslash is not its
// last character. Works in UCS-2 so that the second byte of a double-byte character is never
// taken for a backslash.
void appendBackslash(char* path);

}  // namespace velmor

#endif
