// The tags of a JVM description file. Those that the launch command reads as well are in
// launch/description_tags.h, included here: every tag has one name, in one of the two.
#ifndef LAUNCHER_JVM_JVM_TAGS_H
#define LAUNCHER_JVM_JVM_TAGS_H

#include "launch/description_tags.h"

namespace jvm_tags {

constexpr const char* kDesc = "DESC";                     // name shown in logs and console
constexpr const char* kJvmExe = "JVM_EXE";                // the executable, relative to home
constexpr const char* kPathHint = "PATH_HINT";            // candidate homes below each root
constexpr const char* kPlatformHint = "PLATFORM_HINT";    // keys of platform-known homes
constexpr const char* kJvmProperties = "JVM_PROPERTIES";  // name=value, "..." for a prefix
constexpr const char* kSearchAll = "SEARCH_ALL";          // walk the file system as well
constexpr const char* kVerifyTimeout = "VERIFY_TIMEOUT";  // seconds a verification run may take
constexpr const char* kUseEnvironment = "USE_ENVIRONMENT";  // try JAVA_HOME and PATH's java
constexpr const char* kJvmTemp = "JVM_TEMP";              // installed from the archive

// Every tag above, for the tests that hold the copies kept by hand to them.
constexpr const char* kAll[] = {
    kDesc, kJvmHome, kJvmExe, kPathHint, kPlatformHint, kJvmProperties,
    kSearchAll, kVerifyTimeout, kUseEnvironment, kJvmFile, kJvmTemp, kClasspath,
    kClasspathSeparator, kJvmClasspath, kUseCpEnvVar, kCpEnvVar, kSystem, kSystemSeparator,
};

}  // namespace jvm_tags

#endif
