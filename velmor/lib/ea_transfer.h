// Moving a file's extended attributes between the file and a Java FileAttributes object as
// one opaque block: EAUTIL.EXE splits them into a hold file or joins them back from one, and
// the hold file's bytes travel unchanged to and from a Java byte array. The hold files are
// the Java side's temporary files; they are never deleted here.
#ifndef VELMOR_EA_TRANSFER_H
#define VELMOR_EA_TRANSFER_H

#include <jni.h>

#include "os2/os2.h"

namespace velmor {

// The file's EAs into `object` (setExtended with the key of static field "OS2"). Returns 0,
// or -30000 when a Java field or method is missing; a failed transfer leaves the object with
// what the hold file holds and is visible only in the trace.
jint SetExtendedAttributes(JNIEnv* env, jclass attributesClass, jobject object, const char* path);

// The object's EA block onto the file. Always 0: failures show only in the trace.
jint GetJavaExtendedAttributes(JNIEnv* env, jclass attributesClass, jobject object,
                               const char* path);

// A new temporary file name from com.tarnwick.util.FileUtils.createTempFile into `name`
// (260 bytes). 0, or -10000.
jint getJavaTempFile(JNIEnv* env, char* name);

// Opens `name`, creating it if new, denying others write, and reports its size. Writable
// opens replace an existing file's content. The first
// failing code is returned (the file may then be open).
APIRET OpenFile(const char* name, HFILE* handle, bool writable, ULONG* size);

// The array's bytes as the whole content of file `name`.
APIRET writeBytesToFile(JNIEnv* env, const char* name, jbyteArray array);

// The whole file `name` into a new array; 8 when memory is lacking, -10000 when the array
// cannot be created.
jint readFileToBytes(JNIEnv* env, jbyteArray* array, const char* name);

// Runs EAUTIL.EXE synchronously to split (`split`) or join the EAs of `dataFile` through
// `holdFile`. Returns DosExecPgm's code; EAUTIL's own result is not judged.
APIRET runEautil(const char* dataFile, const char* holdFile, bool split);

}  // namespace velmor

#endif
