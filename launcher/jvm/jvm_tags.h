// The tags of a JVM description file.
#ifndef LAUNCHER_JVM_JVM_TAGS_H
#define LAUNCHER_JVM_JVM_TAGS_H

namespace jvm_tags {

constexpr const char* kDesc = "DESC";                     // name shown in logs and console
constexpr const char* kJvmHome = "JVM_HOME";              // the home to verify or launch
constexpr const char* kJvmExe = "JVM_EXE";                // the executable, relative to home
constexpr const char* kPathHint = "PATH_HINT";            // candidate homes below each root
constexpr const char* kPlatformHint = "PLATFORM_HINT";    // keys of platform-known homes
constexpr const char* kJvmProperties = "JVM_PROPERTIES";  // name=value, "..." for a prefix
constexpr const char* kSearchAll = "SEARCH_ALL";          // walk the file system as well
constexpr const char* kVerifyTimeout = "VERIFY_TIMEOUT";  // seconds a verification run may take
constexpr const char* kUseEnvironment = "USE_ENVIRONMENT";  // try JAVA_HOME and PATH's java
constexpr const char* kJvmFile = "JVM_FILE";              // path of a written description
constexpr const char* kJvmTemp = "JVM_TEMP";              // installed from the archive
constexpr const char* kClasspath = "CLASSPATH";           // text before the class path
constexpr const char* kClasspathSeparator = "CLASSPATH_SEPARATOR";
constexpr const char* kJvmClasspath = "JVM_CLASSPATH";        // entries the JVM itself needs
constexpr const char* kUseCpEnvVar = "USE_CP_ENV_VAR";        // "1": class path in a variable
constexpr const char* kCpEnvVar = "CP_ENV_VAR";               // that variable's name
constexpr const char* kSystem = "SYSTEM";                     // text before a property definition
constexpr const char* kSystemSeparator = "SYSTEM_SEPARATOR";  // between its name and value

// Every tag above, for the tests that hold the copies kept by hand to them.
constexpr const char* kAll[] = {
    kDesc, kJvmHome, kJvmExe, kPathHint, kPlatformHint, kJvmProperties,
    kSearchAll, kVerifyTimeout, kUseEnvironment, kJvmFile, kJvmTemp, kClasspath,
    kClasspathSeparator, kJvmClasspath, kUseCpEnvVar, kCpEnvVar, kSystem, kSystemSeparator,
};

}  // namespace jvm_tags

#endif
