// Moving a file's extended attributes between the file and a Java FileAttributes object as
// one opaque block: EAUTIL.EXE splits them into a hold file or joins them back from one, and
// the hold file's bytes travel unchanged to and from a Java byte array. The hold files are
// the Java side's temporary files; they are never deleted here.
#ifndef VELMOR_EA_TRANSFER_H
#define VELMOR_EA_TRANSFER_H

#include <jni.h>

#include "os2/os2.h"
#include "service_exception.h"

namespace velmor {

// The file's EAs into `object` (setExtended with the key of static field "OS2"): a hold file
// from getJavaTempFile, EAUTIL's split into it, its bytes into the object. kMissing when the
// field or the method is missing (nothing is raised here); a failed transfer leaves the
// object with what the hold file holds and is visible only in the trace. kThrew when
// createTempFile or setExtended threw: nothing more is done (a hold file that EAUTIL has
// written stays, as every hold file does).
JavaCall SetExtendedAttributes(JNIEnv* env, jclass attributesClass, jobject object,
                               const char* path);

// The object's EA block (getExtended) onto the file through a hold file and EAUTIL's join.
// kMissing when the method or the field is missing (nothing is raised here); failures of the
// transfer show only in the trace. kThrew when getExtended or createTempFile threw: nothing
// more is done.
JavaCall GetJavaExtendedAttributes(JNIEnv* env, jclass attributesClass, jobject object,
                                   const char* path);

// A new temporary file name from com.tarnwick.util.FileUtils.createTempFile into `name`
// (260 bytes). kMissing when no usable name comes (no class or method, null, empty, or a
// name holding U+0000 or longer than the buffer, which would name another file); kThrew when
// createTempFile threw.
JavaCall getJavaTempFile(JNIEnv* env, char* name);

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
