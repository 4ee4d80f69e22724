// launcher-pack: builds, lists and checks launcher archives for installer authors.
//
// Exit status: 0 done, 1 the command failed or found a fault, 2 the command line is wrong.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pack_create.h"
#include "pack_inspect.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char kMainHelp[] =
    "Usage: launcher-pack COMMAND [ARGUMENT...]\n"
    "\n"
    "Builds, lists and checks launcher archives: a launcher executable followed by its\n"
    "embedded files, their index and a trailer.\n"
    "\n"
    "Commands:\n"
    "  create   make an archive from a launcher executable and a list of files\n"
    "  list     print the index of an archive\n"
    "  check    check the structure of an archive\n"
    "\n"
    "Run \"launcher-pack COMMAND --help\" for the arguments of a command.\n"
    "Exit status: 0 done, 1 failed or a fault found, 2 wrong command line.\n";

const char kCreateHelp[] =
    "Usage: launcher-pack create -o OUTPUT LAUNCHER [TYPE:ID:PATH...]\n"
    "\n"
    "Writes OUTPUT: the bytes of the LAUNCHER executable, then each file in the order given,\n"
    "then the file index and the trailer. OUTPUT appears only when it is complete, and it is\n"
    "executable.\n"
    "\n"
    "Each file is given as TYPE:ID:PATH. The index stores it under the last component of\n"
    "PATH; ID is the signed 32-bit number by which scripts refer to it. TYPE is one of:\n"
    "  instructions (0)         instruction script\n"
    "  jvm (1)                  JVM description file\n"
    "  launch-script (2)        launch script\n"
    "  classpath-jar (3)        Java archive for the class path of the launched program\n"
    "  jvm-installer (4)        JVM installer program (made executable on extraction)\n"
    "  verify-jar (5)           Java archive holding the JVM verification class\n"
    "  application-archive (6)  the application archive\n"
    "  embedded-launcher (7)    a second launcher (made executable on extraction)\n"
    "given by name or by number.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUTPUT  the archive to write (required)\n"
    "  -h, --help           show this help\n";

const char kListHelp[] =
    "Usage: launcher-pack list ARCHIVE\n"
    "\n"
    "Prints every entry of the archive's file index with the fields the launcher logs: file\n"
    "type, file id, length, offset and file name.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

const char kCheckHelp[] =
    "Usage: launcher-pack check ARCHIVE\n"
    "\n"
    "Checks the trailer, the identification value and every index entry: a file type from\n"
    "0 to 7, bytes that lie inside the file before the trailer, and a plain file name without\n"
    "a directory part. Then reads the embedded instruction scripts, JVM description files\n"
    "and launch scripts as the launcher does, so that a syntax error shows now. Prints the\n"
    "first fault found and exits with status 1, or prints a summary and exits with status 0.\n"
    "\n"
    "Options:\n"
    "  -h, --help  show this help\n";

bool isHelp(const std::string& argument) { return argument == "-h" || argument == "--help"; }

int usageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "launcher-pack: %s\n", message.c_str());
  std::fprintf(stderr, "Run \"launcher-pack %s--help\" for help.\n",
               command.empty() ? "" : (command + " ").c_str());
  return kUsage;
}

int runCreate(const std::vector<std::string>& arguments) {
  std::string output;
  std::string launcher;
  std::vector<PackMember> members;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded && isHelp(argument)) {
      std::fputs(kCreateHelp, stdout);
      return kOk;
    }
    if (!optionsEnded && (argument == "-o" || argument == "--output")) {
      if (i + 1 == arguments.size()) return usageError("create", argument + " needs a file name");
      output = arguments[++i];
      continue;
    }
    if (!optionsEnded && argument.compare(0, 9, "--output=") == 0) {
      output = argument.substr(9);
      continue;
    }
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return usageError("create", "unknown option " + argument);
    }
    if (launcher.empty()) {
      launcher = argument;
      continue;
    }
    PackMember member;
    std::string error;
    if (!parsePackMember(argument, member, error)) return usageError("create", error);
    members.push_back(member);
  }
  if (output.empty()) return usageError("create", "no output file given (-o OUTPUT)");
  if (launcher.empty()) return usageError("create", "no launcher executable given");

  std::vector<std::string> warnings;
  std::string error;
  bool ok = createArchive(launcher, members, output, warnings, error);
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "launcher-pack: warning: %s\n", warning.c_str());
  }
  // The message names the file it is about, an input as often as the output.
  if (!ok) {
    std::fprintf(stderr, "launcher-pack: %s\n", error.c_str());
    return kFailed;
  }
  return kOk;
}

// The one archive argument of list and check, or a usage error.
int archiveArgument(const std::string& command, const char* help,
                    const std::vector<std::string>& arguments, std::string& archive) {
  for (const std::string& argument : arguments) {
    if (isHelp(argument)) {
      std::fputs(help, stdout);
      return kOk;
    }
  }
  if (arguments.size() != 1) return usageError(command, "expected exactly one archive");
  if (arguments[0].size() > 1 && arguments[0][0] == '-') {
    return usageError(command, "unknown option " + arguments[0]);
  }
  archive = arguments[0];
  return -1;
}

int runList(const std::vector<std::string>& arguments) {
  std::string archive;
  int status = archiveArgument("list", kListHelp, arguments, archive);
  if (status >= 0) return status;
  std::string error;
  bool ok = listArchive(archive, stdout, error);
  std::fflush(stdout);
  if (!ok) {
    std::fprintf(stderr, "launcher-pack: %s: %s\n", archive.c_str(), error.c_str());
    return kFailed;
  }
  return kOk;
}

int runCheck(const std::vector<std::string>& arguments) {
  std::string archive;
  int status = archiveArgument("check", kCheckHelp, arguments, archive);
  if (status >= 0) return status;
  long fileCount = 0;
  std::string fault;
  if (!checkArchive(archive, fileCount, fault)) {
    std::fprintf(stderr, "launcher-pack: %s: %s\n", archive.c_str(), fault.c_str());
    return kFailed;
  }
  std::printf("%s: ok, %ld embedded file%s\n", archive.c_str(), fileCount,
              fileCount == 1 ? "" : "s");
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usageError("", "no command given");
  std::string command = argv[1];
  std::vector<std::string> arguments(argv + 2, argv + argc);
  if (isHelp(command)) {
    std::fputs(kMainHelp, stdout);
    return kOk;
  }
  if (command == "help") {
    if (arguments.empty()) {
      std::fputs(kMainHelp, stdout);
      return kOk;
    }
    command = arguments[0];
    arguments.assign(1, "--help");
  }
  if (command == "create") return runCreate(arguments);
  if (command == "list") return runList(arguments);
  if (command == "check") return runCheck(arguments);
  return usageError("", "unknown command \"" + command + "\"");
}
