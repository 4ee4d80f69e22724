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

// Converts `text` into `buffer` (at most `capacity` bytes with the terminator); a longer
// string is cut and still terminated. Returns 0, or 8 when the work memory is lacking.
int jstringToNative(JNIEnv* env, jstring text, char* buffer, std::size_t capacity);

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
