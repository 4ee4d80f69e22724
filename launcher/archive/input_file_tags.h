// The tags of an input file ("-tw:in"): the action and its parameters, the display switches,
// the log file, and what replaces the archive's own scripts, descriptions and verification
// class. The default input file of a normal run is made of the same tags, and so is the
// "input.tag" that -tw:extract writes beside the files (launcher_archive.cc).
#ifndef LAUNCHER_ARCHIVE_INPUT_FILE_TAGS_H
#define LAUNCHER_ARCHIVE_INPUT_FILE_TAGS_H

namespace input_file_tags {

constexpr const char* kAction = "ACTION";                      // the action (command_line.cc)
constexpr const char* kShowProgress = "SHOW_PROGRESS";         // "1": the console display
constexpr const char* kShowFailMsg = "SHOW_FAIL_MSG";          // "1": failure messages
constexpr const char* kLogFile = "LOGFILE";                    // replaces "-tw:log"
constexpr const char* kInstructions = "INSTRUCTIONS";          // replaces the archive's script
constexpr const char* kLaunchScript = "LAUNCHSCRIPT";          // replaces its launch script
constexpr const char* kJvm = "JVM";                            // replace its JVM descriptions
constexpr const char* kVerifyClasspath = "VERIFY_CLASSPATH";   // verification class: class path
constexpr const char* kVerifyClassName = "VERIFY_CLASS_NAME";  // and its name
constexpr const char* kUiTitle = "UI_TITLE";                   // the console title
constexpr const char* kVerifyJvmFile = "VERIFY_JVM_FILE";      // VERIFY_JVM: the description
constexpr const char* kVerifyJvmHome = "VERIFY_JVM_HOME";      // VERIFY_JVM: the home
constexpr const char* kInstallJvmExe = "INSTALL_JVM_EXE";      // INSTALL_JVM: the installer
constexpr const char* kInstallJvmDest = "INSTALL_JVM_DEST";    // INSTALL_JVM: the destination

// Every tag above, for the tests that hold the copies kept by hand to them.
constexpr const char* kAll[] = {
    kAction, kShowProgress, kShowFailMsg, kLogFile, kInstructions, kLaunchScript, kJvm,
    kVerifyClasspath, kVerifyClassName, kUiTitle, kVerifyJvmFile, kVerifyJvmHome,
    kInstallJvmExe, kInstallJvmDest,
};

}  // namespace input_file_tags

#endif
