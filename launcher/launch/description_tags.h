// The tags of a JVM description file that the launch command reads: the home and the file
// that "@" macros give as paths, and the class path and system property forms. The tags only
// the search and the verification read are in jvm/jvm_tags.h, which includes these.
#ifndef LAUNCHER_LAUNCH_DESCRIPTION_TAGS_H
#define LAUNCHER_LAUNCH_DESCRIPTION_TAGS_H

namespace jvm_tags {

constexpr const char* kJvmHome = "JVM_HOME";              // the home to verify or launch
constexpr const char* kJvmFile = "JVM_FILE";              // path of a written description
constexpr const char* kClasspath = "CLASSPATH";           // text before the class path
constexpr const char* kClasspathSeparator = "CLASSPATH_SEPARATOR";
constexpr const char* kJvmClasspath = "JVM_CLASSPATH";        // entries the JVM itself needs
constexpr const char* kUseCpEnvVar = "USE_CP_ENV_VAR";        // "1": class path in a variable
constexpr const char* kCpEnvVar = "CP_ENV_VAR";               // that variable's name
constexpr const char* kSystem = "SYSTEM";                     // text before a property definition
constexpr const char* kSystemSeparator = "SYSTEM_SEPARATOR";  // between its name and value

}  // namespace jvm_tags

#endif  // LAUNCHER_LAUNCH_DESCRIPTION_TAGS_H
