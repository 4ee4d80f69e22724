// The tags of a launch script file.
#ifndef LAUNCHER_LAUNCH_LAUNCH_SCRIPT_TAGS_H
#define LAUNCHER_LAUNCH_LAUNCH_SCRIPT_TAGS_H

namespace launch_script_tags {

constexpr const char* kCommand = "COMMAND";                      // the command template
constexpr const char* kDisplayConsole = "DISPLAY_CONSOLE";       // "1": the program's own terminal
constexpr const char* kAutoSetWorkingDir = "AUTO_SET_WORKING_DIR";  // "0": the current directory
constexpr const char* kDesc = "DESC";                            // the program's name, the title
constexpr const char* kArchive = "ARCHIVE";                      // one more class-path entry

// Every tag above, for the tests that hold the copies kept by hand to them.
constexpr const char* kAll[] = {kCommand, kDisplayConsole, kAutoSetWorkingDir, kDesc, kArchive};

}  // namespace launch_script_tags

#endif
