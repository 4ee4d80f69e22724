/*
 * Runs one Java VM inside the test process and wraps the JNI so that tests can create Java
 * objects, call their methods, reach fields and convert strings and arrays. A global gtest
 * environment fills g_vm and g_env before the first test runs, and the helpers depend on g_env, so
 * none may be used earlier. Lookups that fail in the shared lookup helpers are cleared and
 * recorded as test failures, whereas an exception thrown by a called Java method stays pending
 * until takeServiceCode() or takeException() collects it. The working order is therefore call,
 * collect the outcome, then convert the result.
 */
#include "jvm_harness.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

namespace velmor_test {

namespace {

JavaVM* g_vm = nullptr;
// A JNIEnv is valid only on the thread it was obtained on, here the one that runs SetUp(), so the
// helpers must be called from that thread.
JNIEnv* g_env = nullptr;

class JvmEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The option array stores bare pointers into these strings, so both must stay alive until
    // JNI_CreateJavaVM returns.
    std::string classPath = "-Djava.class.path=" VELMOR_TEST_CLASS_PATH;
    std::string libraryPath = "-Djava.library.path=" VELMOR_TEST_LIBRARY_PATH;
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>(libraryPath.c_str()), nullptr},
        // Misuse of the JNI by the library shows as a warning or a fatal error.
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xss4m"), nullptr},
    };
    JavaVMInitArgs arguments = {};
    arguments.version = JNI_VERSION_1_8;
    arguments.nOptions = sizeof options / sizeof options[0];
    arguments.options = options;
    // With JNI_FALSE an option the VM does not know makes creation fail, instead of the VM
    // starting without it.
    arguments.ignoreUnrecognized = JNI_FALSE;
    void* env = nullptr;
    ASSERT_EQ(JNI_OK, JNI_CreateJavaVM(&g_vm, &env, &arguments));
    g_env = static_cast<JNIEnv*>(env);
  }
  // The JVM is left to the end of the process: DestroyJavaVM would wait for its threads.
};

// The initializer registers the environment during static initialization, before RUN_ALL_TESTS.
// gtest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_jvmEnvironment =
    ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

// Looks the method up in the object's runtime class, which also finds inherited methods. A failed
// lookup leaves a NoSuchMethodError pending; it is cleared so that takeServiceCode() does not take
// it for the outcome of a call.
jmethodID method(jobject object, const char* name, const char* signature) {
  jclass cls = g_env->GetObjectClass(object);
  jmethodID id = g_env->GetMethodID(cls, name, signature);
  g_env->DeleteLocalRef(cls);
  if (id == nullptr) {
    g_env->ExceptionDescribe();
    g_env->ExceptionClear();
    ADD_FAILURE() << "no method " << name << signature;
  }
  return id;
}

// Expects the JNI form of the name, with slashes. The result is a new local reference that belongs
// to the caller, or null after a recorded failure.
jclass findClass(const char* name) {
  jclass cls = g_env->FindClass(name);
  if (cls == nullptr) {
    g_env->ExceptionDescribe();
    g_env->ExceptionClear();
    ADD_FAILURE() << "no class " << name;
  }
  return cls;
}

// GetStaticFieldID initializes the class if that has not happened yet, so its static initializer
// has run before a field is read or written.
jfieldID staticField(jclass cls, const char* field, const char* signature) {
  jfieldID id = g_env->GetStaticFieldID(cls, field, signature);
  if (id == nullptr) {
    g_env->ExceptionClear();
    ADD_FAILURE() << "no static field " << field;
  }
  return id;
}

jfieldID instanceField(jobject object, const char* field, const char* signature) {
  jclass cls = g_env->GetObjectClass(object);
  jfieldID id = g_env->GetFieldID(cls, field, signature);
  g_env->DeleteLocalRef(cls);
  if (id == nullptr) {
    g_env->ExceptionClear();
    ADD_FAILURE() << "no field " << field;
  }
  return id;
}

}  // namespace

JNIEnv* jniEnv() { return g_env; }
JavaVM* javaVm() { return g_vm; }

// Takes the bare class name and needs a constructor without arguments. An exception from the
// constructor is printed and cleared here, so it never reaches takeServiceCode().
jobject newService(const char* className) {
  const std::string name = std::string("com/zyn/wizard/platform/os2/") + className;
  jclass cls = findClass(name.c_str());
  if (cls == nullptr) {
    return nullptr;
  }
  jmethodID constructor = g_env->GetMethodID(cls, "<init>", "()V");
  jobject object = g_env->NewObject(cls, constructor);
  if (object == nullptr) {
    g_env->ExceptionDescribe();
    g_env->ExceptionClear();
    ADD_FAILURE() << "cannot create " << className;
  }
  g_env->DeleteLocalRef(cls);
  return object;
}

// NewStringUTF reads up to the first zero byte, so text after an embedded zero is not carried
// over. The UTF-16 overload passes the length and keeps such characters.
jstring javaString(const std::string& text) { return g_env->NewStringUTF(text.c_str()); }

jstring javaString(const std::u16string& text) {
  return g_env->NewString(reinterpret_cast<const jchar*>(text.data()),
                          static_cast<jsize>(text.size()));
}

// A null reference gives the same empty result as an empty string, so a test that cares must
// compare the jstring with nullptr first. The length comes from GetStringLength because the JNI
// does not promise a terminating zero.
std::u16string utf16Text(jstring text) {
  if (text == nullptr) {
    return u"";
  }
  const jchar* chars = g_env->GetStringChars(text, nullptr);
  std::u16string result(reinterpret_cast<const char16_t*>(chars),
                        static_cast<std::size_t>(g_env->GetStringLength(text)));
  g_env->ReleaseStringChars(text, chars);
  return result;
}

// Turns each UTF-16 unit into one, two or three bytes by its size. For example 0x00E9 takes the
// second branch and gives C3 A9, and 0x20AC takes the last and gives E2 82 AC.
std::string nativeText(jstring text) {
  std::string result;
  for (char16_t c : utf16Text(text)) {
    if (c < 0x80) {
      result += static_cast<char>(c);
    } else if (c < 0x800) {
      result += static_cast<char>(0xC0 | (c >> 6));
      result += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      result += static_cast<char>(0xE0 | (c >> 12));
      result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      result += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return result;
}

std::optional<int> takeServiceCode() {
  jthrowable pending = g_env->ExceptionOccurred();
  if (pending == nullptr) {
    return std::nullopt;
  }
  // Cleared before the class lookup and the getCode() call, because neither is permitted while an
  // exception is pending. The local reference keeps the object usable.
  g_env->ExceptionClear();
  jclass serviceException = findClass("com/tarnwick/wizard/service/ServiceException");
  std::optional<int> code;
  if (serviceException != nullptr && g_env->IsInstanceOf(pending, serviceException)) {
    code = callInt(pending, "getCode", "()I");
  } else {
    // Thrown again only because ExceptionDescribe prints the pending exception; it is then cleared
    // so the next test starts without one.
    g_env->Throw(pending);
    g_env->ExceptionDescribe();
    g_env->ExceptionClear();
    ADD_FAILURE() << "an exception other than ServiceException is pending";
    // A value must be returned here, since nullopt would tell the caller that nothing was thrown.
    code = 0x7FFFFFFF;
  }
  g_env->DeleteLocalRef(pending);
  return code;
}

std::optional<std::string> takeException() {
  jthrowable pending = g_env->ExceptionOccurred();
  if (pending == nullptr) {
    return std::nullopt;
  }
  g_env->ExceptionClear();
  jclass throwable = findClass("java/lang/Throwable");
  jstring text = static_cast<jstring>(g_env->CallObjectMethod(
      pending, g_env->GetMethodID(throwable, "toString", "()Ljava/lang/String;")));
  // toString() runs Java code and can itself throw, so this clears whatever it left behind.
  g_env->ExceptionClear();
  g_env->DeleteLocalRef(pending);
  return nativeText(text);
}

// Generates callBoolean, callInt and callObject; VELMOR_CALL(Int, jint), for instance, defines
// callInt on top of CallIntMethodV. The V form is needed because variadic arguments can be passed
// on only as a va_list. If the method is not found the result is zero or null, with a failure
// already recorded.
#define VELMOR_CALL(kind, type)                                                        \
  type call##kind(jobject object, const char* name, const char* signature, ...) {      \
    jmethodID id = method(object, name, signature);                                    \
    if (id == nullptr) {                                                               \
      return type();                                                                   \
    }                                                                                  \
    va_list arguments;                                                                 \
    va_start(arguments, signature);                                                    \
    type result = g_env->Call##kind##MethodV(object, id, arguments);                   \
    va_end(arguments);                                                                 \
    g_env->ExceptionCheck(); /* left for takeServiceCode() */                          \
    return result;                                                                     \
  }
VELMOR_CALL(Boolean, jboolean)
VELMOR_CALL(Int, jint)
VELMOR_CALL(Object, jobject)
#undef VELMOR_CALL

void callVoid(jobject object, const char* name, const char* signature, ...) {
  // Written out instead of generated, because the macro stores the result in a variable and void
  // has none.
  jmethodID id = method(object, name, signature);
  if (id == nullptr) {
    return;
  }
  va_list arguments;
  va_start(arguments, signature);
  g_env->CallVoidMethodV(object, id, arguments);
  va_end(arguments);
  // The answer is not needed: asking counts as the exception check that -Xcheck:jni expects after
  // a call, and the exception stays pending.
  g_env->ExceptionCheck();
}

// Null means either that the field holds null or that a lookup failed; the second case also
// records a test failure.
jobject getStaticObject(const char* className, const char* field, const char* signature) {
  jclass cls = findClass(className);
  jfieldID id = cls ? staticField(cls, field, signature) : nullptr;
  return id ? g_env->GetStaticObjectField(cls, id) : nullptr;
}

void setStaticObject(const char* className, const char* field, const char* signature,
                     jobject value) {
  jclass cls = findClass(className);
  jfieldID id = cls ? staticField(cls, field, signature) : nullptr;
  if (id) {
    g_env->SetStaticObjectField(cls, id, value);
  }
}

jboolean getStaticBoolean(const char* className, const char* field) {
  jclass cls = findClass(className);
  jfieldID id = cls ? staticField(cls, field, "Z") : nullptr;
  return id ? g_env->GetStaticBooleanField(cls, id) : JNI_FALSE;
}

void setStaticBoolean(const char* className, const char* field, jboolean value) {
  jclass cls = findClass(className);
  jfieldID id = cls ? staticField(cls, field, "Z") : nullptr;
  if (id) {
    g_env->SetStaticBooleanField(cls, id, value);
  }
}

// The signature is the declared type of the field as a JNI descriptor, such as
// "Ljava/lang/String;", and must match it exactly for the lookup to succeed.
jobject getObjectField(jobject object, const char* field, const char* signature) {
  jfieldID id = instanceField(object, field, signature);
  return id ? g_env->GetObjectField(object, id) : nullptr;
}

jbyte getByteField(jobject object, const char* field) {
  jfieldID id = instanceField(object, field, "B");
  return id ? g_env->GetByteField(object, id) : 0;
}

jshort getShortField(jobject object, const char* field) {
  jfieldID id = instanceField(object, field, "S");
  return id ? g_env->GetShortField(object, id) : 0;
}

// A null array and an empty one both give an empty vector, while a null element stays visible as
// "<null>". Each element's local reference is dropped within the loop, so their number does not
// grow with the array.
std::vector<std::string> stringArray(jobjectArray array) {
  std::vector<std::string> result;
  if (array == nullptr) {
    return result;
  }
  const jsize length = g_env->GetArrayLength(array);
  for (jsize i = 0; i < length; ++i) {
    jstring element = static_cast<jstring>(g_env->GetObjectArrayElement(array, i));
    result.push_back(element ? nativeText(element) : "<null>");
    g_env->DeleteLocalRef(element);
  }
  return result;
}

std::vector<unsigned char> byteArray(jbyteArray array) {
  std::vector<unsigned char> bytes;
  if (array == nullptr) {
    return bytes;
  }
  // The vector must have its full size before the copy, as GetByteArrayRegion writes straight into
  // its storage.
  bytes.resize(static_cast<std::size_t>(g_env->GetArrayLength(array)));
  g_env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<jbyte*>(bytes.data()));
  return bytes;
}

jbyteArray newByteArray(const std::vector<unsigned char>& bytes) {
  jbyteArray array = g_env->NewByteArray(static_cast<jsize>(bytes.size()));
  g_env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()),
                            reinterpret_cast<const jbyte*>(bytes.data()));
  return array;
}

}  // namespace velmor_test
