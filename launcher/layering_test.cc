// The layers of the launcher, read from its sources: every folder includes only folders below
// it in the order driver, script, jvm, launch, archive, tagfile, platform, core; the log is
// the one service above them that every layer may call; and below the interpreter nothing
// reads the driver's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first. A folder may include the folders before it.
const std::vector<std::string> kOrder = {"core",   "platform", "tagfile", "archive",
                                         "launch", "jvm",      "script",  "driver"};

// The shared services that every layer calls, whatever its place: the log
// (Launcher::logMessage, Launcher::writeLogLines, Launcher::HeldLogLines) and the console
// (PlatformImpl's status lines and messages). The console's header lies below every layer but
// core, which depends on nothing at all.
const std::vector<std::string> kSharedServiceHeaders = {"driver/launcher.h",
                                                        "platform/platform_impl.h"};

// What the layers below the interpreter may name of the driver: the log, and the launcher's
// own paths, which the driver answers from its state with core and platform/paths.h alone
// (launcher_state.cc), so that no loop runs through them.
const std::vector<std::string> kDriverNamesBelowTheInterpreter = {
    "logMessage", "writeLogLines", "HeldLogLines", "getLauncherFileName",
    "getOriginalLauncherFileName", "getOriginalLauncherDir"};

// The driver's files behind those services, and all they may include beside core.
const std::vector<std::string> kServiceFiles = {"driver/log.cc", "driver/launcher_state.cc"};
const std::vector<std::string> kServiceIncludes = {"driver/launcher.h", "platform/paths.h"};

int rankOf(const std::string& folder) {
  const auto found = std::find(kOrder.begin(), kOrder.end(), folder);
  return found == kOrder.end() ? -1 : static_cast<int>(found - kOrder.begin());
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The text without its comments, so that a comment may name what the code must not.
std::string withoutComments(const std::string& text) {
  std::string code;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 2;
    } else {
      code += text[i++];
    }
  }
  return code;
}

// What breaks the layering in one production file, named by its path below launcher/
// ("jvm/jvm_files.cc"); empty when nothing does.
std::vector<std::string> layeringFaults(const std::string& path, const std::string& text) {
  std::vector<std::string> faults;
  const std::string folder = path.substr(0, path.find('/'));
  const int rank = rankOf(folder);
  const std::string code = withoutComments(text);

  static const std::regex include(R"(^\s*#\s*include\s+"(([a-z_]+)/[^"]+)\")");
  std::istringstream lines(code);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, include)) continue;
    const std::string header = match[1];
    const std::string target = match[2];
    const int targetRank = rankOf(target);
    if (targetRank < 0) continue;
    if (contains(kServiceFiles, path)) {
      if (target != "core" && !contains(kServiceIncludes, header)) {
        faults.push_back(path + " serves every layer and includes " + header);
      }
    } else if (target == folder) {
      continue;
    } else if (folder == "core") {
      faults.push_back(path + " is core and includes " + header);
    } else if (targetRank > rank && !contains(kSharedServiceHeaders, header)) {
      faults.push_back(path + " includes " + header + ", above " + folder);
    }
  }

  if (rank < rankOf("driver")) {
    static const std::regex driverName(R"(\bLauncher::(\w+))");
    for (std::sregex_iterator it(code.begin(), code.end(), driverName), end; it != end; ++it) {
      const std::string name = (*it)[1];
      if (name.compare(0, 2, "m_") == 0) {
        faults.push_back(path + " reads the driver's state Launcher::" + name);
      } else if (rank < rankOf("script") && !contains(kDriverNamesBelowTheInterpreter, name)) {
        faults.push_back(path + " calls the driver's Launcher::" + name);
      }
    }
  }
  return faults;
}

// Test code and the tests' stand-ins may reach anything.
bool isProduction(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string path = file.generic_string();
  const std::string extension = file.extension().string();
  if (extension != ".cc" && extension != ".h") return false;
  if (name.size() > 8 && name.compare(name.size() - 8, 8, "_test.cc") == 0) return false;
  return path.find("test_support") == std::string::npos &&
         path.find("test_fixture") == std::string::npos &&
         name.rfind("recording_operations", 0) != 0;
}

struct RuleCase {
  const char* name;
  const char* path;
  const char* text;
  bool faulty;
};

TEST(Layering, TheRulesTellAFaultFromWhatIsAllowed) {
  const RuleCase cases[] = {
      {"a folder below", "jvm/jvm_files.cc", "#include \"launch/launch_script.h\"\n", false},
      {"its own folder", "launch/launch_script.cc", "#include \"launch/path_parameters.h\"\n",
       false},
      {"a folder above", "archive/launcher_archive.cc", "#include \"jvm/jvm_files.h\"\n", true},
      {"launch above jvm", "launch/command_assembly.cc", "#include \"jvm/jvm_file.h\"\n", true},
      {"the log from below", "tagfile/tag_file.cc", "#include \"driver/launcher.h\"\n", false},
      {"core and the console", "core/text_helpers.cc", "#include \"platform/platform_impl.h\"\n",
       true},
      {"an include in a comment", "core/sstring.cc", "// #include \"platform/paths.h\"\n", false},
      {"the driver's state", "launch/command_assembly.cc",
       "Launcher::m_inputFiles.forEachFileOfType(7, f);\n", true},
      {"the state in the interpreter", "script/instructions.cc", "Launcher::m_args.count;\n", true},
      {"the state named in a comment", "jvm/jvm_files.cc", "// not Launcher::m_userJavaHome\n",
       false},
      {"the log", "jvm/candidate_verification.cc",
       "Launcher::logMessage(text);\nconst Launcher::HeldLogLines hold(lines);\n", false},
      {"the launcher's path", "platform/temp_files_unix.cc", "Launcher::getLauncherFileName();\n",
       false},
      {"an operation below the interpreter", "launch/launch_script.cc",
       "Launcher::getApplicationArchive();\n", true},
      {"an operation from the interpreter", "script/instructions.cc", "Launcher::findJVM(a, b);\n",
       false},
      {"a service file reaching up", "driver/log.cc", "#include \"archive/file_index.h\"\n", true},
      {"a service file on paths", "driver/launcher_state.cc", "#include \"platform/paths.h\"\n",
       false},
      {"a service file in its own folder", "driver/launcher_state.cc",
       "#include \"driver/launcher_input_files.h\"\n", true},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(!layeringFaults(c.path, c.text).empty(), c.faulty) << c.name;
  }
}

TEST(Layering, EveryProductionFileKeepsToTheLayers) {
  const fs::path root = LAUNCHER_SOURCE_DIR;
  std::map<std::string, int> filesPerFolder;
  std::vector<std::string> faults;
  for (const std::string& folder : kOrder) {
    ASSERT_TRUE(fs::is_directory(root / folder)) << (root / folder);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !isProduction(entry.path())) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      const std::string path = fs::relative(entry.path(), root).generic_string();
      for (const std::string& fault : layeringFaults(path, text.str())) faults.push_back(fault);
      ++filesPerFolder[folder];
    }
  }
  // A scan that found nothing would pass whatever the tree holds.
  for (const std::string& folder : kOrder) EXPECT_GT(filesPerFolder[folder], 0) << folder;
  for (const std::string& service : kServiceFiles) {
    EXPECT_TRUE(fs::is_regular_file(root / service)) << service;
  }
  std::string all;
  for (const std::string& fault : faults) all += fault + "\n";
  EXPECT_TRUE(faults.empty()) << all;
}

}  // namespace
