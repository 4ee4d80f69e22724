// The installer's own options and the author's words, end to end with the built launcher:
// -tw:help and -tw:list, -tw:extract beside existing files, MESSAGE, the reason of a silent
// failure on standard error, an INSTALL_JVM 2 answered by -tw:jvmdest or by the prompt, the
// log lines of INSTALL_JVM and of the program's end, and the catalog in the locale's encoding.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/operations_test_support.h"

namespace fs = std::filesystem;
using namespace ops_test;

namespace {

// Wraps script lines in the INSTRUCTIONS block: the single line "EXIT 1" becomes "INSTRUCTIONS:",
// "  EXIT 1" and "/:". Line numbers in script errors count from the first line inside the block.
std::string instructions(const std::vector<std::string>& lines) {
  std::string text = "INSTRUCTIONS:\n";
  for (const std::string& line : lines) text += "  " + line + "\n";
  return text + "/:\n";
}

// Prints the home of the description it is launched with, then each argument in brackets.
const char kLaunchScript[] =
    "DESC: Options Test Installer\n"
    "DISPLAY_CONSOLE: 1\n"
    "COMMAND: /bin/sh -c 'echo \"home=$0\"; for a; do echo \"[$a]\"; done' "
    "\"@JVM_HOME@\"\n";

// A JVM installer that lays out nothing but the description "jvm", and leaves a mark of the
// directory it ran in.
const char kJvmInstaller[] =
    "#!/bin/sh\n"
    "pwd > \"$0.ran-in\" 2>/dev/null\n"
    "printf 'DESC: Installed runtime\\nJVM_EXE: bin/java\\n' > jvm\n";

// Packs an installer from the given script and runs it as a separate process. A test then judges
// the exit status, the two output streams, the log and the files left behind. Every run() writes
// to m_log, which is why tests can ask log() about runs that print nothing.
class InstallerOptions : public LauncherRunTest {
 protected:
  static void SetUpTestSuite() { makeSuiteDirectory("installer-options-e2e-"); }
  static void TearDownTestSuite() { removeSuiteDirectory(); }

  // An installer whose one description matches nothing on this machine.
  fs::path installerWith(const std::vector<std::string>& script,
                         const std::string& jvmInstaller = "") {
    // Each member is a type name, an id and a source file. -tw:list shows the members in this
    // order, and its test repeats the order. The description's search path names a directory that
    // does not exist, so FIND_JVM finds nothing through it.
    std::vector<Member> members = {
        {"instructions", 1, file("setup.ins", instructions(script))},
        {"jvm", 5, file("none.jvm", description("No such JVM", "bin/java",
                                                {(m_dir / "nowhere").string()}))},
        {"launch-script", 2, file("launch.lsc", kLaunchScript)},
        {"classpath-jar", 7, file("app.js", "// the program\n")},
        {"verify-jar", 90, kVerifyJar},
    };
    // Without this member INSTALL_JVM ends in an error, which some cases use as their failure.
    if (!jvmInstaller.empty()) {
      members.push_back({"jvm-installer", 50, file("install-jvm", jvmInstaller, true)});
    }
    // The name is the same on every call, so a later installer replaces the earlier one. The help
    // test also expects this name in the usage line.
    fs::path output = m_dir / "setup.bin";
    pack(kPackTool, kLauncher, members, output);
    return output;
  }

  // Runs the installer where no Java can be found: no JAVA_HOME, and a PATH without java.
  ProcessResult run(const fs::path& program, const std::vector<std::string>& args,
                    const std::string& input = "", const fs::path& directory = "",
                    const char* lang = "C") {
    // The log option precedes the test's own arguments, so an option under test can stand last,
    // even one that lacks its value.
    std::vector<std::string> argv = {program.string(), "-tw:log", m_log.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    fs::create_directories(m_dir / "empty-bin");
    // A null value takes the variable out of the environment. LANG is "C" unless the test says
    // otherwise, because the expected messages are the English ones.
    return runProcess(program.string(), argv,
                      environmentWith({{"LANG", lang},
                                       {"TMPDIR", m_temp.c_str()},
                                       {"JAVA_HOME", nullptr},
                                       {"PATH", (m_dir / "empty-bin").c_str()}}),
                      directory.string(), input);
  }
};

// ---- -tw:help, -tw:list and the arguments that pass through ----

TEST_F(InstallerOptions, HelpListsTheOptionsAndTheTitleAndRunsNothing) {
  // The message serves as a marker: if its words turn up anywhere, the script was run.
  fs::path setup = installerWith({"MESSAGE \"the script ran\""});
  // In the second round -tw:silent comes first, and the help must still reach standard output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-tw:help"}, {"-tw:silent", "-tw:help"}}) {
    // The number of arguments, 1 or 2, is enough to tell which round failed.
    SCOPED_TRACE(args.size());
    ProcessResult r = run(setup, args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The title is the DESC tag of the embedded launch script.
    EXPECT_EQ(lines(r.out).at(0), "Options Test Installer") << r.out;
    EXPECT_TRUE(contains(r.out, "Usage: setup.bin [-tw:OPTION]... [ARGUMENT]...")) << r.out;
    // Each text ends in a blank and is searched for after a line break and two blanks. So it has
    // to open a line of its own, and a longer option name that merely begins the same does not
    // match.
    for (const char* option :
         {"-tw:help ", "-tw:version ", "-tw:list ", "-tw:check ", "-tw:extract ", "-tw:in FILE ",
          "-tw:silent ", "-tw:log FILE ", "-tw:tempdir DIR ", "-tw:javahome DIR ",
          "-tw:jvmdest DIR ", "-tw:javaconsole "}) {
      EXPECT_TRUE(contains(r.out, std::string("\n  ") + option)) << option << "\n" << r.out;
    }
    EXPECT_FALSE(contains(r.out, "-tw:orig")) << "the hand-over's own option is not offered";
    EXPECT_FALSE(contains(r.out + r.err, "the script ran"));
    EXPECT_EQ(r.err, "");
  }
  // The MESSAGE command also writes to the log. Its absence there shows that the command did not
  // run at all, not just that its output was held back.
  EXPECT_FALSE(contains(log(), "MESSAGE")) << log();
}

TEST_F(InstallerOptions, ListShowsEachEmbeddedFileAndRunsNothing) {
  fs::path setup = installerWith({"MESSAGE \"the script ran\""});
  ProcessResult r = run(setup, {"-tw:list"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 6u) << r.out;  // five files and the checksum list
  struct Row {
    const char* type;
    fs::path file;
  };
  // In the order in which installerWith() packs the members. The sizes are taken from the source
  // files, so a listed size must be that of the original content.
  const Row rows[] = {{"instructions", m_dir / "setup.ins"}, {"jvm", m_dir / "none.jvm"},
                      {"launch-script", m_dir / "launch.lsc"}, {"classpath-jar", m_dir / "app.js"},
                      {"verify-jar", kVerifyJar}};
  for (size_t i = 0; i < 5; ++i) {
    char expected[512];
    // The type is padded to 19 columns and the size is right-aligned in 10, each followed by a
    // blank. "instructions" has 12 letters, so 7 blanks of padding follow it before the separating
    // one.
    std::snprintf(expected, sizeof expected, "%-19s %10ld %s", rows[i].type,
                  static_cast<long>(fs::file_size(rows[i].file)),
                  rows[i].file.filename().c_str());
    EXPECT_EQ(out[i], expected);
  }
  // Only the type, nine letters long, is compared, since no source file exists to give the size of
  // the checksum list.
  EXPECT_EQ(out[5].substr(0, 9), "checksums");
  EXPECT_FALSE(contains(r.out + r.err, "the script ran"));
}

TEST_F(InstallerOptions, EveryOtherArgumentReachesTheProgramUnchanged) {
  // A description that matches: the launch runs with the arguments the launcher did not take.
  fs::path setup = installerWith({"LAUNCH \"" + (m_dir / "given.jvm").string() + "\" 0"});
  file("given.jvm", "DESC: given\nJVM_HOME: /given/home\n");
  // Of the nine arguments the launcher takes three: -tw:silent, and -tw:jvmdest with its value
  // /dest. The other six pass through in order. "-tw:helpme" only begins like an option and
  // "-TW:LIST" differs in case, so neither is recognised.
  ProcessResult r = run(setup, {"--help", "-tw:helpme", "-tw:bogus", "-tw:silent", "a b",
                                "-TW:LIST", "-tw:jvmdest", "/dest", "last"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // "a b" in one pair of brackets shows that the argument was not split at its blank. The
  // program's own output appears in spite of -tw:silent.
  EXPECT_EQ(r.out,
            "home=/given/home\n[--help]\n[-tw:helpme]\n[-tw:bogus]\n[a b]\n[-TW:LIST]\n[last]\n");
}

// ---- -tw:extract never replaces a file ----

TEST_F(InstallerOptions, ExtractBesideAFileOfAnEmbeddedNameWritesNothing) {
  fs::path setup = installerWith({"MESSAGE x"});
  // A directory of its own, because m_dir already holds the sources of the members, app.js among
  // them. The extraction goes to the working directory, which run() is given as its fourth
  // argument.
  fs::path work = m_dir / "work";
  fs::create_directories(work);
  writeFile(work / "app.js", "the author's own app.js\n");
  ProcessResult r = run(setup, {"-tw:extract"}, "", work);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "Unable to extract embedded files from the launcher. Nothing was "
                              "extracted: app.js exists already.\n"))
      << r.out;
  // The embedded app.js has different content, so a replaced file would show here.
  EXPECT_EQ(readFile(work / "app.js"), "the author's own app.js\n");
  std::vector<std::string> left;
  // The existing file must be noticed before anything is written: an extraction that stopped
  // halfway would leave other members in this list.
  for (const auto& entry : fs::directory_iterator(work)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"app.js"}) << "nothing else was written";

  // A link of that name, even one that leads nowhere, is in the way as well; so is a file
  // named like the input file that an extraction writes.
  fs::remove(work / "app.js");
  // A check that follows links would find nothing here, and writing through the link would create
  // "missing" outside the directory. With app.js gone, input.tag is the only name in the way, so
  // the message must name it.
  fs::create_symlink(m_dir / "missing", work / "input.tag");
  r = run(setup, {"-tw:extract"}, "", work);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "Nothing was extracted: input.tag exists already.")) << r.out;
  EXPECT_FALSE(fs::exists(m_dir / "missing"));

  // The same command succeeds once the name is free, which shows that the refusals came from the
  // existing names alone.
  fs::remove(work / "input.tag");
  r = run(setup, {"-tw:extract"}, "", work);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(readFile(work / "app.js"), "// the program\n");
  EXPECT_TRUE(fs::exists(work / "input.tag"));
}

// ---- MESSAGE, and the reason of a failure in silent mode ----

TEST_F(InstallerOptions, WithoutJavaTheAuthorsMessageShowsAndTheStatusIsOne) {
  const std::string words = "This program needs Java 17: apt install openjdk-17-jre";
  // FIND_JVM finds nothing and leaves N1 at 0, so JMP0 goes to NO_JAVA, past LAUNCH and GOTO. The
  // author's message takes the package name from S3, and EXIT gives the status.
  fs::path setup = installerWith({"INITIALIZE_UI", "FIND_JVM 1 1", "JMP0 @N1@ NO_JAVA",
                                  "LAUNCH \"@S2@\" 5", "GOTO END", ":NO_JAVA",
                                  "SET S3 = \"openjdk-17-jre\"",
                                  "MESSAGE \"This program needs Java 17: apt install @S3@\"",
                                  "EXIT 1", ":END"});
  ProcessResult r = run(setup, {});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Both texts are matched as one string: the launcher's own finding comes first, directly
  // followed by the author's words.
  EXPECT_TRUE(contains(r.out, "No matching JVM was found.\n" + words + "\n")) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(contains(log(), "\nMESSAGE: " + words + "\n")) << log();

  // Silent: the console stays empty, and standard error says why the run failed.
  r = run(setup, {"-tw:silent"});
  // The same run and the same words, but on the other stream. The status stays 1.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "No matching JVM was found.\n" + words + "\n");
}

TEST_F(InstallerOptions, ASilentRunThatFailsSaysWhyOnStandardError) {
  struct FailureCase {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::string> args;
    int status;
    std::string err;  // standard error, whole
  };
  const FailureCase cases[] = {
      {"an error ends the run", {"INSTALL_JVM 1"}, {"-tw:silent"}, 1,
       "No JVM installer was included in the launcher.\n"},
      {"an error in the script", {"GOTO NOWHERE"}, {"-tw:silent"}, 1,
       "Error in instructions. Label not found (NOWHERE) Line number (1)\n"},
      {"a failing EXIT after a message", {"MESSAGE \"cannot go on\"", "EXIT 3"}, {"-tw:silent"},
       3, "cannot go on\n"},
      {"a message, then success", {"MESSAGE \"all is well\"", "EXIT 0"}, {"-tw:silent"}, 0, ""},
      {"not silent: the console shows it", {"INSTALL_JVM 1"}, {}, 1, ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Packed and run within the round, since the next call writes over setup.bin.
    ProcessResult r = run(installerWith(c.script), c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err, c.err);
    // Only the last case has no arguments, so the text of its error can be written out here.
    if (c.args.empty()) {
      EXPECT_TRUE(contains(r.out, "No JVM installer was included in the launcher.\n")) << r.out;
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
}

// ---- INSTALL_JVM 2: -tw:jvmdest and the prompt ----

TEST_F(InstallerOptions, JvmdestInstallsIntoAMissingDirectoryWithBlanksWithoutAsking) {
  // INSTALL_JVM reports through variables: N1 is 1 after an installation and 0 otherwise, and S1
  // holds the path of the installed description. JMP0 therefore skips the launch when nothing was
  // installed.
  fs::path setup = installerWith({"INSTALL_JVM 2", "JMP0 @N1@ END", "LAUNCH \"@S1@\" 0", ":END"},
                                 kJvmInstaller);
  // Two levels are missing and both names hold a blank, so the installer's path works only if it
  // reaches the shell as one quoted word.
  const fs::path destination = m_dir / "dir with blank" / "run time";
  for (const char* mode : {"-tw:silent", "-tw:javaconsole"}) {
    SCOPED_TRACE(mode);
    // Removed in each round, so that the second mode has to make the directories again instead of
    // finding those of the first.
    fs::remove_all(m_dir / "dir with blank");
    ProcessResult r = run(setup, {mode, "-tw:jvmdest", destination.string(), "arg"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The installed description names no home. The launcher writes the destination into the file
    // before the script launches with it.
    EXPECT_TRUE(contains(r.out, "home=" + destination.string() + "\n[arg]\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "Supply the destination directory")) << r.out;
    // The script names its mark after $0. The installer was extracted into the destination, so the
    // mark lies there, and its content is the working directory.
    EXPECT_EQ(readFile(destination / "install-jvm.ran-in"), destination.string() + "\n");
    EXPECT_TRUE(fs::exists(destination / "jvm"));
    // Deleted when its run is over. The mark and the description beside it are the installer's
    // work and stay.
    EXPECT_FALSE(fs::exists(destination / "install-jvm")) << "the installer is removed";
  }
  const std::string text = log();
  // Matched as one string, so the parent has to be logged directly before the directory inside it.
  EXPECT_TRUE(contains(text, "\nCreated the directory " + (m_dir / "dir with blank").string() +
                                 "\nCreated the directory " + destination.string() + "\n"))
      << text;
  EXPECT_TRUE(contains(text, "\nINSTALL_JVM: running the JVM installer install-jvm in " +
                                 destination.string() + "\n"))
      << text;
  EXPECT_TRUE(contains(text, "\nINSTALL_JVM: the JVM installer install-jvm in " +
                                 destination.string() + " ended with status 0\n"))
      << text;
  EXPECT_TRUE(contains(text, "\nThe launched program ended with status 0.\n")) << text;
}

TEST_F(InstallerOptions, APromptAnswerOrTheOfferedDirectoryIsMadeWhenMissing) {
  const fs::path offered = m_dir / "offered" / "runtime";
  fs::path setup = installerWith({"INSTALL_JVM 2 \"" + offered.string() + "\"", "JMP0 @N1@ END",
                                  "LAUNCH \"@S1@\" 0", ":END"},
                                 kJvmInstaller);
  // A bare line break is an answer: it accepts the directory that the script offers as the second
  // argument of INSTALL_JVM.
  ProcessResult r = run(setup, {}, "\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "Supply the destination directory for the Java Virtual Machine:\n"
                              "Press Enter to use " + offered.string() + ".\n"))
      << r.out;
  EXPECT_TRUE(contains(r.out, "home=" + offered.string() + "\n")) << r.out;

  const fs::path typed = m_dir / "typed" / "my runtime";
  // The blanks around the answer are dropped, while the one inside "my runtime" belongs to the
  // path.
  r = run(setup, {}, "  " + typed.string() + "  \n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "home=" + typed.string() + "\n")) << r.out;

  // No answer at all (no terminal, nothing on standard input) installs nothing.
  fs::remove_all(m_dir / "offered");
  // Empty input is the end of the stream, not an empty line, so the offered directory is not
  // taken. N1 stays 0, the script jumps to END, and the run still ends with status 0.
  r = run(setup, {}, "");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(contains(r.out, "home=")) << r.out;
  EXPECT_FALSE(fs::exists(m_dir / "offered"));
  EXPECT_TRUE(contains(log(), "INSTALL_JVM: no destination directory was given; no JVM is "
                              "installed.\n"))
      << log();
}

TEST_F(InstallerOptions, ADestinationThatCannotBeMadeFailsNamingItAndWhy) {
  fs::path setup = installerWith({"INSTALL_JVM 2", "MESSAGE \"not reached\""}, kJvmInstaller);
  // A plain file stands where a parent directory is needed. The message names the requested
  // destination first and then this file, as the part of the path that caused the failure.
  const fs::path blocker = file("a file", "x");
  const fs::path destination = blocker / "runtime";
  const std::string expected = "The directory " + destination.string() + " cannot be created: " +
                               blocker.string() + ": Not a directory.\n";
  ProcessResult r = run(setup, {"-tw:jvmdest", destination.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, expected)) << r.out;
  // In silent mode the whole of standard error is compared, so the reason must stand there alone.
  r = run(setup, {"-tw:silent", "-tw:jvmdest", destination.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, expected);
  EXPECT_FALSE(contains(r.out + r.err, "not reached"));
}

TEST_F(InstallerOptions, AFailedInstallIsLoggedAndTakesBackTheDirectoriesItMade) {
  // This installer writes no description, which is what makes the installation fail; its status 3
  // is only logged. The script sees N1 at 0, goes to FAILED and ends with its own status, hence
  // the 1 below.
  fs::path setup = installerWith({"INSTALL_JVM 2", "JMP0 @N1@ FAILED", "GOTO END", ":FAILED",
                                  "MESSAGE \"no runtime\"", "EXIT 1", ":END"},
                                 "#!/bin/sh\necho broken >&2\nexit 3\n");
  const fs::path destination = m_dir / "new" / "runtime";
  ProcessResult r = run(setup, {"-tw:jvmdest", destination.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "no runtime\n")) << r.out;
  // Directories are taken back only when empty, so this also depends on the extracted installer
  // being deleted before them.
  EXPECT_FALSE(fs::exists(m_dir / "new"));
  const std::string text = log();
  // A status other than 0 is logged as a warning. The line after an installer that ended with 0
  // has no such prefix.
  EXPECT_TRUE(contains(text, "WARNING: INSTALL_JVM: the JVM installer install-jvm in " +
                                 destination.string() + " ended with status 3\n"))
      << text;
  EXPECT_TRUE(contains(text, "ERROR: Invalid bundled JVM. Missing 'jvm' file.\n")) << text;
  EXPECT_TRUE(contains(text, "Removed the directory " + (m_dir / "new").string())) << text;
}

TEST_F(InstallerOptions, TheInstallJvmActionMakesAMissingDestinationToo) {
  // Run from where it lies, not extracted. Its mark therefore appears beside it in m_dir, while
  // the directory recorded in the mark is the destination.
  fs::path installer = file("install-jvm", kJvmInstaller, true);
  // Packed without scripts or descriptions: all that this run does comes from the input file.
  pack(kPackTool, kLauncher, {{"verify-jar", 90, kVerifyJar}}, m_dir / "tool.bin");
  const fs::path destination = m_dir / "new parent" / "runtime";
  fs::path input = file("install.tag", "ACTION: INSTALL_JVM\nINSTALL_JVM_EXE: " +
                                           installer.string() + "\nINSTALL_JVM_DEST: " +
                                           destination.string() + "\n");
  ProcessResult r = run(m_dir / "tool.bin", {"-tw:silent", "-tw:in", input.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The path of the new description is the whole output, so a calling program can read it as it
  // is.
  EXPECT_EQ(r.out, (destination / "jvm").string() + "\n");
  EXPECT_EQ(readFile(m_dir / "install-jvm.ran-in"), destination.string() + "\n");

  // An installer that fails leaves no directory made for it.
  writeFile(installer, "#!/bin/sh\nexit 2\n", true);
  // The first run left its runtime here. It has to go, so that the second run makes the
  // directories itself and they are its own to take back.
  fs::remove_all(m_dir / "new parent");
  r = run(m_dir / "tool.bin", {"-tw:silent", "-tw:in", input.string()});
  // The installer's 2 is not passed on. The run fails because there is no description to read,
  // before the destination is marked as one to keep.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_FALSE(fs::exists(m_dir / "new parent"));
}

TEST_F(InstallerOptions, TheLogRecordsHowTheProgramEnded) {
  struct EndCase {
    const char* name;
    std::string command;
    int status;
    std::string line;
  };
  // $$ is the process id of the shell that runs the command, so the second command ends itself by
  // a signal. The launcher then returns 128 plus the signal's number, as shells do: 128 + 15 =
  // 143.
  const EndCase cases[] = {
      {"an exit status", "exit 7", 7, "The launched program ended with status 7."},
      {"a signal", "kill -TERM $$", 143,
       "The launched program was ended by signal 15 (" + std::string(strsignal(SIGTERM)) + ")."},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten in each round before packing, because the archive takes the content that the file
    // has at that moment.
    file("launch.lsc", "DESC: ends\nDISPLAY_CONSOLE: 1\nCOMMAND: " + c.command + "\n");
    std::vector<Member> members = {
        {"instructions", 1,
         file("setup.ins", instructions({"LAUNCH \"" + (m_dir / "given.jvm").string() + "\" 0"}))},
        {"launch-script", 2, m_dir / "launch.lsc"}};
    // The script launches with this description directly, so no search for a JVM comes between.
    file("given.jvm", "DESC: given\nJVM_HOME: /given/home\n");
    pack(kPackTool, kLauncher, members, m_dir / "ends.bin");
    ProcessResult r = run(m_dir / "ends.bin", {});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_TRUE(contains(log(), "\n" + c.line + "\n")) << log();
  }
}

// ---- Repeated tags, and the catalog in the locale's encoding ----

TEST_F(InstallerOptions, AnInputFileWithARepeatedTagIsWarnedAboutInTheLog) {
  fs::path first = file("first.jvm", description("First", "bin/java", {}));
  fs::path second = file("second.jvm", description("Second", "bin/java", {}));
  fs::path input = file("search.tag", "ACTION: SEARCH\nJVM: " + first.string() +
                                          "\nJVM: " + second.string() +
                                          "\nLOGFILE: " + m_log.string() + "\n");
  pack(kPackTool, kLauncher, {{"verify-jar", 90, kVerifyJar}}, m_dir / "tool.bin");
  ProcessResult r = run(m_dir / "tool.bin", {"-tw:in", input.string()});
  // A repeated tag is worth a warning but does not stop the search.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(log(), "WARNING: The tag JVM appears twice in " + input.string() +
                                  " (lines 2 and 3): only the later one counts. A tag takes "
                                  "several values as one value block.\n"))
      << log();
}

TEST_F(InstallerOptions, CatalogTextsComeInTheEncodingThatLangNames) {
  // The missing value of -tw:log. No locale needs to be installed: the suffix names the
  // encoding.
  struct LangCase {
    const char* lang;
    std::string expected;
  };
  // The same German words differ in one letter only: it is the two bytes C3 BC in UTF-8 and the
  // single byte FC in ISO 8859-1. "utf8" without the hyphen must count as the same encoding.
  const LangCase cases[] = {
      {"de_DE.UTF-8", "Name f\xc3\xbcr die Protokolldatei"},
      {"de_DE.utf8", "Name f\xc3\xbcr die Protokolldatei"},
      {"de_DE.ISO8859-1", "Name f\xfcr die Protokolldatei"},
      {"ru_RU.UTF-8", "\xd0\xbf\xd0\xbe\xd1\x81\xd0\xbb\xd0\xb5"},  // "после"
  };
  for (const LangCase& c : cases) {
    SCOPED_TRACE(c.lang);
    // -tw:log stands last and has no value, which brings up the catalog text about the missing
    // name. run() is not used because it would supply a log file itself.
    const std::vector<std::string> argv = {kLauncher, "-tw:version", "-tw:log"};
    // LC_ALL would override LANG, so it is removed in case the machine running the tests has it
    // set.
    ProcessResult r = runProcess(kLauncher, argv,
                                 environmentWith({{"LANG", c.lang}, {"LC_ALL", nullptr}}));
    // The missing value is reported, but -tw:version still does its work and the run counts as a
    // success.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, c.expected)) << r.out;
  }
}

}  // namespace
