// A real JVM for the tests of VELMOR's exports, one per test process (the JNI allows no
// second), created by a global test environment through the JNI invocation interface. The
// Java stand-ins are on its class path and libvelmor.so is found through java.library.path
// when a class with native methods loads. Calls go through JNI into the Java native methods,
// which bind to the library's exports by name.
#ifndef VELMOR_JVM_TESTS_JVM_HARNESS_H
#define VELMOR_JVM_TESTS_JVM_HARNESS_H

#include <jni.h>

#include <optional>
#include <string>
#include <vector>

namespace velmor_test {

JNIEnv* jniEnv();
JavaVM* javaVm();

// An instance of a class of com/zyn/wizard/platform/os2 ("OS2FileServiceImpl", ...).
jobject newService(const char* className);

jstring javaString(const std::string& text);         // ASCII or modified UTF-8
jstring javaString(const std::u16string& text);
std::string nativeText(jstring text);                // the characters, UTF-8 encoded
std::u16string utf16Text(jstring text);

// The Java outcome of the last call: the code of a pending ServiceException, cleared. Any
// other pending exception fails the test.
std::optional<int> takeServiceCode();

// Any pending exception as its toString() ("java.lang.IllegalStateException: text"),
// cleared; nullopt when none is pending.
std::optional<std::string> takeException();

// Calls an instance method by name and signature; the exception state is left for
// takeServiceCode().
jboolean callBoolean(jobject object, const char* name, const char* signature, ...);
jint callInt(jobject object, const char* name, const char* signature, ...);
jobject callObject(jobject object, const char* name, const char* signature, ...);
void callVoid(jobject object, const char* name, const char* signature, ...);

// Static fields of a class by its JNI name.
jobject getStaticObject(const char* className, const char* field, const char* signature);
void setStaticObject(const char* className, const char* field, const char* signature,
                     jobject value);
jboolean getStaticBoolean(const char* className, const char* field);
void setStaticBoolean(const char* className, const char* field, jboolean value);

jobject getObjectField(jobject object, const char* field, const char* signature);
jbyte getByteField(jobject object, const char* field);
jshort getShortField(jobject object, const char* field);

std::vector<std::string> stringArray(jobjectArray array);
std::vector<unsigned char> byteArray(jbyteArray array);
jbyteArray newByteArray(const std::vector<unsigned char>& bytes);

}  // namespace velmor_test

#endif
