// launcher-pack: builds, lists and checks launcher archives for installer authors.
//
// Exit status: 0 done, 1 the command failed or found a fault, 2 the command line is wrong.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_format.h"

#include "pack_create.h"
#include "pack_inspect.h"

namespace {

// The exit statuses must stay at zero or above: archiveArgument returns -1 to mean that the
// command should go on, and runList and runCheck take every value from 0 up as final.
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

// The command-line test expects the usage line at the very start and each of the eight type names
// somewhere below. Names and numbers are typed by hand and have to agree with what
// ArchiveFormat::parseFileType accepts.
const char kCreateHelp[] =
    "Usage: launcher-pack create -o OUTPUT [LAUNCHER] [TYPE:ID:PATH...]\n"
    "\n"
    "Writes OUTPUT: the bytes of the LAUNCHER executable, then each file in the order given,\n"
    "then a checksum list, the file index, a seal and the trailer. OUTPUT appears only when\n"
    "it is complete and passes the checks of \"launcher-pack check\", and it is executable;\n"
    "what check refuses is reported with check's message, and nothing is written. Warnings\n"
    "are printed.\n"
    "\n"
    "Without LAUNCHER, the launcher installed beside launcher-pack is used. When the files\n"
    "include a JVM description but no verify-jar, the installed verification jar is added\n"
    "(file id -2).\n"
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
    "  --no-checksums       leave out the checksum list (type 8, file id -1) and the seal\n"
    "                       with which the launcher refuses a damaged copy\n"
    "  --strict             write nothing when there are warnings\n"
    "  --no-verify-jar      do not add the installed verification jar\n"
    "  -h, --help           show this help\n";

const char kListHelp[] =
    "Usage: launcher-pack list [--raw] ARCHIVE\n"
    "\n"
    "Prints one row per entry of the archive's file index: its position, type name, file\n"
    "id, size in bytes, checksum state and file name; then whether the archive carries\n"
    "checksums.\n"
    "\n"
    "Options:\n"
    "  --raw       print the fields the launcher logs instead: file type, file id, length,\n"
    "              offset and file name\n"
    "  -h, --help  show this help\n";

const char kCheckHelp[] =
    "Usage: launcher-pack check [--strict] ARCHIVE\n"
    "\n"
    "Checks the trailer, the identification value and every index entry: a file type from\n"
    "0 to 8, bytes that lie inside the file before the trailer, and a plain file name without\n"
    "a directory part; with checksums also the seal, the checksum list and the file index\n"
    "against each other. Then verifies every checksum, the launcher program's included, and\n"
    "names each damaged part, and reads the embedded instruction scripts, JVM description\n"
    "files and launch scripts as the launcher does, so that a syntax error shows now, as does\n"
    "an instruction line whose command does not exist. A fault, a damaged part or such an\n"
    "error: exit status 1.\n"
    "\n"
    "Then warns about authoring mistakes that the launcher would meet only at run time: JVM\n"
    "descriptions without JVM_PROPERTIES, JVM_EXE or CLASSPATH; descriptions but no\n"
    "verification jar; a launch script without COMMAND or with \"%\" functions that do not\n"
    "parse; instruction lines that lack an argument, GOTO and JMP0 labels that do not\n"
    "exist, ILAUNCH, VERIFY and EXECUTE_LAUNCHER numbers that name no entry of the right\n"
    "type; two entries with the same file id; a class-path or verification jar that is no\n"
    "readable zip; a main class at the end of COMMAND that no class-path jar holds.\n"
    "Warnings leave the exit status 0.\n"
    "\n"
    "Options:\n"
    "  --strict    exit with status 1 when there are warnings\n"
    "  -h, --help  show this help\n";

bool isHelp(const std::string& argument) { return argument == "-h" || argument == "--help"; }

// Prints the message and the way to the right help text, then returns kUsage so that a caller can
// return the result directly. An empty command points to "launcher-pack --help", while "create"
// gets a space after it and points to "launcher-pack create --help".
int usageError(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "launcher-pack: %s\n", message.c_str());
  std::fprintf(stderr, "Run \"launcher-pack %s--help\" for help.\n",
               command.empty() ? "" : (command + " ").c_str());
  return kUsage;
}

// The directory that holds this executable, or empty.
std::string ownDirectory() {
  char path[4096];
  // The link names the running executable itself, so a tool started through a symbolic link still
  // finds the files beside its real location. readlink writes no terminating null, which is why
  // the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string self(path, static_cast<std::size_t>(length));
  std::string::size_type slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

bool isRegularFile(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The installed tools lie in PREFIX/bin, the verification jar in PREFIX/share/tarnwick; the
// build tree has it in build/lib.
std::string defaultVerifyJar(const std::string& bin) {
  // The installed place comes first, so "/opt/t/bin" gives
  // "/opt/t/bin/../share/tarnwick/verify.jar" when that file exists. The result is empty when
  // neither does, and runCreate then goes on without the jar.
  for (const char* relative : {"/../share/tarnwick/verify.jar", "/../lib/verify.jar"}) {
    std::string candidate = bin + relative;
    if (isRegularFile(candidate)) return candidate;
  }
  return std::string();
}

// Stays clear of -1, the id of the checksum list. A member that the user numbers -2 would share
// its id with the added jar, which check warns about.
constexpr std::int32_t kDefaultVerifyJarFileId = -2;

// Works in three steps: sort the arguments into options and positional ones, fill in the launcher
// and the verification jar that were left out, and hand all of it to createArchive. Up to that
// call every mistake is a usage error with status 2; from there on a failure has status 1.
int runCreate(const std::vector<std::string>& arguments) {
  std::string output;
  std::vector<std::string> positional;
  CreateOptions options;
  bool addVerifyJar = true;
  bool optionsEnded = false;
  // Options may stand before, between or after the files, and the first help request or faulty
  // option decides the result. A repeated -o replaces the earlier one.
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
    // 9 is the length of "--output=". With nothing after the equals sign the name is empty and is
    // reported below as a missing output.
    if (!optionsEnded && argument.compare(0, 9, "--output=") == 0) {
      output = argument.substr(9);
      continue;
    }
    if (!optionsEnded && argument == "--no-checksums") {
      options.checksums = false;
      continue;
    }
    if (!optionsEnded && argument == "--strict") {
      options.strict = true;
      continue;
    }
    if (!optionsEnded && argument == "--no-verify-jar") {
      addVerifyJar = false;
      continue;
    }
    // Only the first "--" ends the options; a second one, like anything behind it that begins with
    // a dash, is a positional argument.
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      return usageError("create", "unknown option " + argument);
    }
    positional.push_back(argument);
  }
  // The missing option first: whatever else is wrong, nothing can be written without it.
  if (output.empty()) return usageError("create", "no output file given (-o OUTPUT)");

  std::string launcher;
  std::vector<PackMember> members;
  // Only the first argument may fail to parse as a member, since that is how a launcher path is
  // recognised; its parse error is dropped. With "jvm:1:x" in first place no launcher was named;
  // with "launcher jvm:1:x" the first is the launcher and the second a member.
  for (std::size_t i = 0; i < positional.size(); ++i) {
    PackMember member;
    std::string error;
    if (parsePackMember(positional[i], member, error)) {
      members.push_back(member);
    } else if (i == 0) {
      launcher = positional[i];  // not a TYPE:ID:PATH member: the launcher executable
    } else {
      return usageError("create", error);
    }
  }
  const std::string bin = ownDirectory();
  if (launcher.empty()) {
    if (!bin.empty() && isRegularFile(bin + "/launcher")) launcher = bin + "/launcher";
    if (launcher.empty()) {
      return usageError("create",
                        "no launcher executable given, and none is installed beside "
                        "launcher-pack");
    }
  }
  bool hasDescription = false;
  bool hasVerifyJar = false;
  for (const PackMember& member : members) {
    hasDescription = hasDescription || member.fileType == FILE_TYPE_JVM_FILE;
    hasVerifyJar = hasVerifyJar || member.fileType == FILE_TYPE_VERIFY_JAR;
  }
  if (addVerifyJar && hasDescription && !hasVerifyJar && !bin.empty()) {
    PackMember verifyJar;
    verifyJar.fileType = FILE_TYPE_VERIFY_JAR;
    verifyJar.fileId = kDefaultVerifyJarFileId;
    // This member does not go through parsePackMember, so its stored name is set by hand. It goes
    // last, which leaves the user's files at the index positions in which they were given.
    verifyJar.path = defaultVerifyJar(bin);
    verifyJar.name = "verify.jar";
    if (!verifyJar.path.empty()) members.push_back(verifyJar);
  }

  std::vector<std::string> warnings;
  std::string error;
  // The warnings are printed whatever the result, ahead of the error lines: with --strict they are
  // what the refusal is about.
  bool ok = createArchive(launcher, members, output, warnings, error, options);
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "launcher-pack: warning: %s\n", warning.c_str());
  }
  // The message names the file it is about, an input as often as the output; a refusal by
  // the checks gives one line per fault.
  if (!ok) {
    std::string::size_type start = 0;
    // Splits at line feeds: "a\nb" is printed as two lines, each with the program name in front. A
    // text without a line feed takes one turn, because start then moves one past the end.
    while (start <= error.size()) {
      std::string::size_type end = error.find('\n', start);
      if (end == std::string::npos) end = error.size();
      std::fprintf(stderr, "launcher-pack: %s\n", error.substr(start, end - start).c_str());
      start = end + 1;
    }
    return kFailed;
  }
  return kOk;
}

// The one archive argument of list and check and their flag, or a usage error.
int archiveArgument(const std::string& command, const char* help, const char* flagName,
                    const std::vector<std::string>& arguments, std::string& archive,
                    bool& flag) {
  // Gathers what is neither help nor the flag, so the flag may stand on either side of the
  // archive. Returns -1 when archive is set and the command should go on; 0 and 2 are exit
  // statuses to pass on as they are.
  std::vector<std::string> rest;
  for (const std::string& argument : arguments) {
    if (isHelp(argument)) {
      std::fputs(help, stdout);
      return kOk;
    }
    if (argument == flagName) {
      flag = true;
      continue;
    }
    rest.push_back(argument);
  }
  // The count comes first: "--x a" is reported as not being exactly one archive, and only a lone
  // "--x" as an unknown option. A lone "-" is accepted as a file name.
  if (rest.size() != 1) return usageError(command, "expected exactly one archive");
  if (rest[0].size() > 1 && rest[0][0] == '-') {
    return usageError(command, "unknown option " + rest[0]);
  }
  archive = rest[0];
  return -1;
}

int runList(const std::vector<std::string>& arguments) {
  std::string archive;
  bool raw = false;
  int status = archiveArgument("list", kListHelp, "--raw", arguments, archive, raw);
  if (status >= 0) return status;
  std::string error;
  bool ok = listArchive(archive, stdout, error, raw);
  // Any rows already printed leave the buffer here, so they come ahead of the error message when
  // both streams go to the same terminal.
  std::fflush(stdout);
  if (!ok) {
    std::fprintf(stderr, "launcher-pack: %s: %s\n", archive.c_str(), error.c_str());
    return kFailed;
  }
  return kOk;
}

int runCheck(const std::vector<std::string>& arguments) {
  std::string archive;
  bool strict = false;
  int status = archiveArgument("check", kCheckHelp, "--strict", arguments, archive, strict);
  if (status >= 0) return status;
  CheckReport report;
  std::string fault;
  if (!checkArchive(archive, report, fault)) {
    std::fprintf(stderr, "launcher-pack: %s: %s\n", archive.c_str(), fault.c_str());
    return kFailed;
  }
  for (const std::string& damaged : report.damaged) {
    std::fprintf(stderr, "launcher-pack: %s: %s\n", archive.c_str(), damaged.c_str());
  }
  // Damage hides the rest: errors and warnings of the report are printed only when no part is
  // damaged.
  if (!report.damaged.empty()) return kFailed;
  for (const std::string& error : report.errors) {
    std::fprintf(stderr, "launcher-pack: %s: %s\n", archive.c_str(), error.c_str());
  }
  for (const std::string& warning : report.warnings) {
    std::fprintf(stderr, "launcher-pack: %s: warning: %s\n", archive.c_str(), warning.c_str());
  }
  // Tested after the warnings are out, so that one run shows both errors and warnings. The "ok"
  // line below is kept for archives without either damage or errors.
  if (!report.errors.empty()) return kFailed;
  // fileCount takes in the checksum list: an archive made from one script reads "2 embedded files,
  // checksums verified". With --strict the line still says ok, and only the exit status tells that
  // the warnings counted.
  std::printf("%s: ok, %ld embedded file%s, %s", archive.c_str(), report.fileCount,
              report.fileCount == 1 ? "" : "s",
              report.hasChecksums ? "checksums verified" : "no checksums");
  if (!report.warnings.empty()) {
    std::printf(", %zu warning%s", report.warnings.size(), report.warnings.size() == 1 ? "" : "s");
  }
  std::printf("\n");
  return strict && !report.warnings.empty() ? kFailed : kOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before argv[1] and argv + 2 are used: with fewer than two entries the range for the
  // arguments would begin beyond its end.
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
    // Turns "help create" into "create --help", so that the command prints its own text. Further
    // words after the command are dropped.
    command = arguments[0];
    arguments.assign(1, "--help");
  }
  if (command == "create") return runCreate(arguments);
  if (command == "list") return runList(arguments);
  if (command == "check") return runCheck(arguments);
  return usageError("", "unknown command \"" + command + "\"");
}
