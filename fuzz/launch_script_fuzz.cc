// Launch-script templates and their "%" functions, "@" macros and "#" variables, expanded
// for a description whose tags come from the input. Expansion fails only with the launch
// script's error, text before the template that holds no delimiter stays in front of the
// expansion unchanged, and no marker of a path (no zero byte) reaches the command.
//
// With bit 1 of the flags byte, the rest of the input also puts a template together from
// pieces of shell syntax (quotes, backslashes, substitutions, ${...}, case, here-documents,
// comments, arithmetic) around two hostile paths, and runs it through /bin/sh twice: once
// with a plain token where each path goes, once as the launcher makes it. The recorder of
// the second run must receive each path where the first received the token, and nothing in
// a path may run. The only commands the pieces name write what they receive to a file, so
// that no path comes back into the command through a command's output. (The launcher's own
// run of a command with its environment is tested in launcher/launch.)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/launcher_exception.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"
#include "fuzz_support.h"
#include "jvm/jvm_file.h"
#include "launch/launch_script.h"
#include "platform/platform_impl.h"
#include "tagfile/tag_file.h"

namespace {

SString text(const std::string& bytes) { return SString(bytes.data(), static_cast<unsigned>(bytes.size())); }

// The description's tags: those the launch script reads, and two it does not (JVM_EXE,
// PATH_HINT), whose values reach the command only as "@" macros.
const char* const kTags[] = {"DESC",      "JVM_HOME",            "SYSTEM",  "SYSTEM_SEPARATOR",
                             "CLASSPATH", "CLASSPATH_SEPARATOR", "JVM_EXE", "PATH_HINT"};

// Removes the temporary entries the expansion made (the application archive's directory)
// and forgets them, as the launcher does once at its end.
void cleanUp() {
  PlatformImpl::cleanup();
  PlatformImpl::m_sdqCreatedFiles.clear();
  PlatformImpl::m_sdqCreatedDrs.clear();
}

// The expansion, or false when the launch script refuses the template.
bool expand(const std::string& command, bool archiveClasspath, JVMFile& jvm, std::string& out) {
  Launcher::m_applicationArchive = SString();
  try {
    LaunchScript script(text(command), false, archiveClasspath);
    out = toStdString(script.resolve(jvm));
  } catch (const LauncherException&) {
    cleanUp();
    return false;
  }
  cleanUp();
  return true;
}

// The pieces of the shell check's templates: P and Q stand for the two paths. ./rec records
// its arguments, ./in what it reads. No piece holds "|" or "&": a pipeline or a command in the
// background would record at the same time as others, in an order of its own.
const char* const kPieces[] = {
    " ",      " ",      "\n",      ";",      "./rec ", "./rec ", "./in ",    "P",
    "Q",      "P",      "a",        "\"",     "'",      "\\",     "\\ ",      "\\\n",
    "`",      "\\`",    "$(",       ")",      "(",      "${u:-",  "${u#",     "}",
    "#",      "case a in ", "case P in ", "a) ", "(a) ", "P) ",   "*) ",      ";; ",
    "esac",   "<<E\n",  "<<'E'\n",  "<<-E\n", "<<\\E\n", "E\n",  "\tE\n",    "\t",
    "{ ",     "} ",     "! ",       "; ./rec ", "${u-", "$((",    "))",       "\\\"",
    "\"$(",   ")\"",    "\"`",      "`\"",    "'\"",    "\"'",    "${u:-\"", "\"}",
};
const unsigned kMaxPieces = 40;

// Paths holding what the shell would act on were it to read them: a command run from one
// makes the file PWNED.
const char* const kShellPaths[] = {
    "/i/$(touch PWNED)/x", "/i/`touch PWNED`", "/i/a;touch PWNED;#", "/i/it's \"q\"",
    "/i/}/${HOME}\\",     "/i/a b\tc*?[a]",   "/i/x\nE\ntouch PWNED", "esac",
    "-n",                  "E",                 "/i/\\",              "/i/)(|&<>'",
    "/i/\x80\xff\"",       "/i/\\\"$(touch PWNED)\\`", "/plain/path.jar", "/i/a)\n\t#",
};
const char kPlainP[] = "TWJPLAINP";
const char kPlainQ[] = "TWJPLAINQ";

std::string replaced(const std::string& text, const std::string& token, const std::string& by) {
  std::string result = text;
  for (size_t p = result.find(token); p != std::string::npos; p = result.find(token, p + by.size()))
    result.replace(p, token.size(), by);
  return result;
}

// Runs the command as the launcher does (/bin/sh -c, the entries added to the environment)
// in the run directory, reading /dev/null; posix_spawn keeps this fast in a sanitized process.
// Returns what the recorders recorded.
std::string runShell(const std::string& command, const StringDeque& entries) {
  const std::string directory = fuzz::scratchDirectory() + "/run";
  unlink((directory + "/record").c_str());
  std::vector<std::string> texts;
  for (char** variable = environ; *variable; ++variable) texts.push_back(*variable);
  for (long i = 0; i < entries.count; ++i) texts.push_back(toStdString(entries.at(i)));
  std::vector<char*> environment;
  for (std::string& entry : texts) environment.push_back(&entry[0]);
  environment.push_back(nullptr);
  std::string shellCommand = command;
  char shell[] = "sh";
  char option[] = "-c";
  char* argv[] = {shell, option, &shellCommand[0], nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  FUZZ_CHECK(error == 0, "the shell starts");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return fuzz::readFile(directory + "/record");
}

// What the template records when run with the launcher's command and environment, or false
// when the launch script refuses it: a path where none can stand, or no command at all.
bool record(const std::string& command, JVMFile& jvm, std::string& recorded) {
  LaunchScript script(text(command), true, false);
  ShellCommand shell;
  try {
    script.resolve(jvm, shell);
  } catch (const LauncherException& e) {
    const std::string message = toStdString(e.message);
    FUZZ_CHECK(message.find("where its path cannot be passed safely.") != std::string::npos,
               fuzz::printable(command) + " failed: " + message);
    return false;
  }
  if (shell.text.find_first_not_of(whitespaceChars) == SString::npos) return false;
  recorded = runShell(toStdString(shell.text), shell.environment);
  return true;
}

void checkInTheShell(const std::string& pieces, std::uint8_t choice) {
  std::string launch;
  std::string plain;
  for (size_t i = 0; i < pieces.size() && i < kMaxPieces; ++i) {
    const std::string piece =
        kPieces[static_cast<std::uint8_t>(pieces[i]) % (sizeof kPieces / sizeof kPieces[0])];
    launch += replaced(replaced(piece, "P", "@JVM_FILE@"), "Q", "@JVM_HOME@");
    plain += replaced(replaced(piece, "P", kPlainP), "Q", kPlainQ);
  }
  const unsigned paths = sizeof kShellPaths / sizeof kShellPaths[0];
  // Two different paths: a case pattern of one must not match the other where the tokens do
  // not match either.
  const unsigned first = choice % paths;
  const std::string p = kShellPaths[first];
  const std::string q = kShellPaths[(first + 1 + (choice / paths) % (paths - 1)) % paths];
  TagFile tags;
  tags.setTagValue("JVM_FILE", text(p));
  tags.setTagValue("JVM_HOME", text(q));
  JVMFile jvm(tags);
  // The home as its macro gives it.
  const std::string home = !q.empty() && q.back() == '\\' ? q.substr(0, q.size() - 1) : q;

  std::string expected;
  if (!record(plain, jvm, expected)) return;
  expected = replaced(replaced(expected, kPlainP, p), kPlainQ, home);
  std::string recorded;
  const bool ran = record(launch, jvm, recorded);
  const std::string pwned = fuzz::scratchDirectory() + "/run/PWNED";
  const bool commandRan = access(pwned.c_str(), F_OK) == 0;
  unlink(pwned.c_str());
  FUZZ_CHECK(!commandRan, "a path ran as a command: " + fuzz::printable(launch));
  if (ran) {
    FUZZ_CHECK(recorded == expected, fuzz::printable(launch) + " with " + fuzz::printable(p) +
                                         " and " + fuzz::printable(q) + " recorded " +
                                         fuzz::printable(recorded) + ", not " +
                                         fuzz::printable(expected));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& scratch = fuzz::scratchDirectory();
  setenv("TMPDIR", scratch.c_str(), 1);
  unsetenv("u");
  mkdir((scratch + "/run").c_str(), 0755);
  fuzz::writeScratchFile("run/rec", "#!/bin/sh\nfor a\ndo printf '[%s]' \"$a\" >> record\ndone\n");
  fuzz::writeScratchFile("run/in", "#!/bin/sh\nprintf '{' >> record; cat >> record; printf '}' >> record\n");
  chmod((scratch + "/run/rec").c_str(), 0755);
  chmod((scratch + "/run/in").c_str(), 0755);
  Launcher::m_launcherFileName = SString((scratch + "/run/launcher").c_str());
  Launcher::m_origLauncherFileName = SString((scratch + "/install/setup.bin").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  fuzz::InputReader in(data, size);
  TagFile tags;
  const std::uint8_t present = in.byte();
  for (unsigned i = 0; i < sizeof kTags / sizeof kTags[0]; ++i) {
    const std::string value = in.text(48);
    if (present & (1u << i)) tags.setTagValue(kTags[i], text(value));
  }
  const std::uint8_t flags = in.byte();
  const bool archiveClasspath = flags & 1;
  const std::string command = in.rest();
  if (flags & 2) checkInTheShell(command, present);
  JVMFile jvm(tags);

  std::string plain;
  const bool expanded = expand(command, archiveClasspath, jvm, plain);
  // A zero byte in the command would end what the shell reads of it.
  if (expanded) {
    FUZZ_CHECK(plain.find('\0') == std::string::npos,
               fuzz::printable(command) + " gave " + fuzz::printable(plain));
  }
  // The template begins a command of its own behind the prefix, as it does alone.
  const std::string prefix = "java -Dx=1; ";
  std::string prefixed;
  const bool expandedAfterPrefix = expand(prefix + command, archiveClasspath, jvm, prefixed);
  FUZZ_CHECK(expanded == expandedAfterPrefix, fuzz::printable(command));
  if (expanded) {
    FUZZ_CHECK(prefixed == prefix + plain, fuzz::printable(command) + " gave " +
                                               fuzz::printable(plain) + ", behind a prefix " +
                                               fuzz::printable(prefixed));
  }
  return 0;
}
