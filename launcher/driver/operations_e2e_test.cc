// The launcher operations end to end: the built launcher as a real process, archives packed
// by launcher-pack, and real JVMs (this machine's JDK and a second runtime made with jlink
// when the test is built).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/operations_test_support.h"
#include "platform/platform_impl.h"
#include "support/scratch_directory.h"

namespace fs = std::filesystem;
using namespace ops_test;

namespace {


std::string english(MessageIdentifier id) {
  setenv("LANG", "C", 1);
  return PlatformImpl::getMessageText(id).c_str();
}

// The value of a one-value tag in a written tag file's text; "(missing)" when it has none.
std::string tag(const std::string& text, const std::string& name) {
  for (const std::string& line : lines(text)) {
    if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
    size_t start = line.find_first_not_of(" \t", name.size() + 1);
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "(missing)";
}

// Prints the home and the temporary flag of the description it is launched with, then the
// entries of that home.
const char kEchoLaunchScript[] =
    "DESC: Operations test\n"
    "DISPLAY_CONSOLE: 1\n"
    "COMMAND: echo \"home=@JVM_HOME@ temp=@JVM_TEMP@\"; ls \"@JVM_HOME@\" 2>/dev/null\n";

class Operations : public LauncherRunTest {
 protected:
  static void SetUpTestSuite() {
    makeSuiteDirectory("operations-e2e-");
    m_secondRuntime = TEST_SECOND_RUNTIME;
    ASSERT_TRUE(fs::exists(m_secondRuntime / "bin" / "java")) << m_secondRuntime;
  }
  static void TearDownTestSuite() { removeSuiteDirectory(); }

  // Runs a launcher with its temporary directory and log in this test's directory.
  ProcessResult launch(const fs::path& program, const std::vector<std::string>& args,
             const std::string& input = "", const fs::path& directory = "") {
    std::vector<std::string> argv = {program.string(), "-tw:tempdir", m_temp.string(),
                                     "-tw:log", m_log.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(program.string(), argv,
                      environmentWith({{"LANG", "C"}, {"TMPDIR", m_temp.c_str()}}),
                      directory.string(), input);
  }

  // A file whose name ends in bin/<exe> and that runs the runtime's java.
  void layOutCandidate(const fs::path& home, const std::string& exe, const fs::path& runtime) {
    fs::create_directories(home / "bin");
    fs::create_symlink(runtime / "bin" / "java", home / "bin" / exe);
  }

  static fs::path m_secondRuntime;
};

fs::path Operations::m_secondRuntime;

// ---- The input-file actions ----

TEST_F(Operations, SearchPrintsTheFoundJvmAndKeepsItsDescription) {
  struct Case {
    const char* name;
    std::vector<std::string> hints;
    bool userHome;  // -tw:javahome names the second runtime
    std::string expectedHome;
  };
  const std::vector<Case> cases = {
      {"nothing matches", {(m_dir / "nowhere").string()}, false, ""},
      {"a path hint", {(m_dir / "nowhere").string(), kJdk.string()}, false, kJdk.string()},
      {"the user's home", {}, true, m_secondRuntime.string()},
  };
  fs::path tool = toolLauncher();
  fs::path jvm = file("jdk.jvm", description("Test JDK", "bin/java", {}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(jvm, description("Test JDK", "bin/java", c.hints));
    fs::path input = file("search.tag", "ACTION: SEARCH\nJVM: " + jvm.string() + "\n");
    std::vector<std::string> args = {"-tw:in", input.string()};
    if (c.userHome) args.insert(args.begin(), {"-tw:javahome", m_secondRuntime.string()});
    ProcessResult r = launch(tool, args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> out = lines(r.out);
    if (c.expectedHome.empty()) {
      EXPECT_EQ(r.out, "0\n");
      continue;
    }
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_EQ(out[0], "1");
    EXPECT_EQ(out[1], c.expectedHome);
    fs::path written = out[2];
    ASSERT_TRUE(fs::exists(written)) << "the description outlives the run";
    std::string text = readFile(written);
    EXPECT_EQ(tag(text, "JVM_HOME"), c.expectedHome) << text;
    EXPECT_EQ(tag(text, "JVM_FILE"), written.string()) << text;
    EXPECT_EQ(tag(text, "DESC"), "Test JDK") << text;
    fs::remove(written);
  }
}

TEST_F(Operations, SearchAllWalksTheWholeFileSystemPastTheTemporaryDirectory) {
  // An executable name that nothing else on the machine has: only the walk can find these,
  // and the copy inside the launcher's temporary directory must stay unseen.
  const std::string exe = "ops-e2e-java-" + std::to_string(getpid());
  fs::path first = m_dir / "search" / "first";
  fs::path second = m_dir / "search" / "second";
  layOutCandidate(first, exe, kJdk);
  layOutCandidate(second, exe, m_secondRuntime);
  layOutCandidate(m_temp / "hidden", exe, kJdk);

  fs::path jvm = file("walk.jvm", description("Walked JVM", "bin/" + exe, {}, "",
                                                  "SEARCH_ALL: 1\nVERIFY_TIMEOUT: 10\n"));
  fs::path input = file("all.tag", "ACTION: SEARCH_ALL\nJVM: " + jvm.string() +
                                       "\nLOGFILE: " + m_log.string() + "\n");
  ProcessResult r = launch(toolLauncher(), {"-tw:in", input.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 5u) << r.out;
  EXPECT_EQ(out[0], "2");
  std::set<std::string> homes;
  for (size_t i = 1; i + 1 < out.size(); i += 2) {
    homes.insert(out[i]);
    fs::path written = out[i + 1];
    ASSERT_TRUE(fs::exists(written)) << written;
    EXPECT_EQ(tag(readFile(written), "JVM_HOME"), out[i]) << readFile(written);
    fs::remove(written);
  }
  EXPECT_EQ(homes, (std::set<std::string>{first.string(), second.string()}));
  EXPECT_TRUE(contains(log(), "Beginning exhaustive search"));
  fs::remove_all(m_temp / "hidden");
}

TEST_F(Operations, SearchAllNeverLooksIntoProcOrSys) {
  // The executable exists only under /proc (pid 1 is there in every pid namespace).
  ASSERT_TRUE(fs::exists("/proc/1/task/1/cmdline"));
  fs::path jvm = file("proc.jvm", description("Only in proc", "task/1/cmdline", {}, "",
                                              "SEARCH_ALL: 1\n"));
  fs::path input = file("proc.tag", "ACTION: SEARCH_ALL\nJVM: " + jvm.string() +
                                        "\nLOGFILE: " + m_log.string() + "\n");
  ProcessResult r = launch(toolLauncher(), {"-tw:in", input.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "0\n");
  const std::string text = log();
  EXPECT_TRUE(contains(text, "\nNot searching /proc (proc file system).\n")) << text;
  EXPECT_FALSE(contains(text, "/proc/")) << text;
  EXPECT_FALSE(contains(text, "/sys/")) << text;
}

TEST_F(Operations, VerifyJvmPrintsOneForAGoodHomeAndZeroOtherwise) {
  struct Case {
    const char* name;
    fs::path home;
    std::string version;     // expected java.specification.version; empty: the JDK's
    bool classFromInputFile; // the input file names the class; the launcher carries none
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"this machine's JDK", kJdk, "", false, "1\n"},
      {"the second runtime", m_secondRuntime, "", false, "1\n"},
      {"a class named by the input file", kJdk, "", true, "1\n"},
      {"a directory without a JVM", m_dir, "", false, "0\n"},
      {"a JVM of another version", kJdk, "1.3...", false, "0\n"},
  };
  fs::path tool = toolLauncher();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path jvm = file("verify.jvm", description("Test JDK", "bin/java", {}, c.version));
    std::string input = "ACTION: VERIFY_JVM\nVERIFY_JVM_FILE: " + jvm.string() +
                        "\nVERIFY_JVM_HOME: " + c.home.string() + "\n";
    if (c.classFromInputFile) {
      input += "VERIFY_CLASSPATH: \"\"\"" + kVerifyJar.string() + "\"\"\"\nVERIFY_CLASS_NAME: Verify\n";
    }
    ProcessResult r = launch(c.classFromInputFile ? fs::path(kLauncher) : tool,
                   {"-tw:in", file("verify.tag", input).string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
}

// The console and the results share standard output: the results come after the lines of
// the search or the verification, and the final progress ends the dots' line.
TEST_F(Operations, ToolActionsLineByLine) {
  struct Case {
    const char* name;
    std::string tags;
    std::string expected;
  };
  const std::string verifying = "Verifying Test JDK\n";
  const std::string hint = "Searching for Test JDK\n";
  const std::vector<Case> cases = {
      {"VERIFY_JVM of a good home with progress",
       "ACTION: VERIFY_JVM\nSHOW_PROGRESS: 1\nVERIFY_JVM_HOME: " + kJdk.string() + "\n",
       "\n" + verifying + ".\n" + verifying + ".......\n" + verifying + "1\n\n"},
      {"VERIFY_JVM of a bad home with progress and message",
       "ACTION: VERIFY_JVM\nSHOW_PROGRESS: 1\nSHOW_FAIL_MSG: 1\nVERIFY_JVM_HOME: " +
           m_dir.string() + "\n",
       "\n" + verifying + "." + english(MSG_JVM_NOT_VALID) + "\n0\n\n"},
      {"SEARCH without a JVM, progress only",
       "ACTION: SEARCH\nSHOW_PROGRESS: 1\n",
       "\nSearching for Java(tm) Virtual Machine...\n.\n" + hint + "0\n\n"},
      {"SEARCH without a JVM, message only",
       "ACTION: SEARCH\nSHOW_FAIL_MSG: 1\n", english(MSG_NO_MATCHING_JVM) + "\n0\n"},
  };
  fs::path tool = toolLauncher();
  fs::path jvm =
      file("verify.jvm", description("Test JDK", "bin/java", {(m_dir / "nowhere").string()}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path input = file("action.tag", c.tags + "VERIFY_JVM_FILE: " + jvm.string() + "\nJVM: " +
                                            jvm.string() + "\n");
    ProcessResult r = launch(tool, {"-tw:in", input.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST_F(Operations, InstallJvmActionPrintsTheInstalledDescription) {
  // The installer lays out a runtime in its working directory and describes it in "jvm".
  fs::path installer =
      file("install-runtime.sh",
           "#!/bin/sh\nmkdir -p bin && ln -s '" + (m_secondRuntime / "bin" / "java").string() +
               "' bin/java\ncat > jvm <<'END'\n" + description("Installed runtime", "bin/java") +
               "END\n",
           true);
  fs::path destination = m_dir / "installed";
  fs::create_directories(destination);
  // A destination relative to the launcher's working directory names the same place after
  // the installer has run in it.
  fs::path input = file("install.tag", "ACTION: INSTALL_JVM\nINSTALL_JVM_EXE: " + installer.string() +
                                           "\nINSTALL_JVM_DEST: installed\n");
  ProcessResult r = launch(kLauncher, {"-tw:in", input.string()}, "", m_dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (destination / "jvm").string() + "\n");
  std::string text = readFile(destination / "jvm");
  EXPECT_EQ(tag(text, "DESC"), "Installed runtime") << text;
  EXPECT_EQ(tag(text, "JVM_HOME"), destination.string()) << text;
  EXPECT_EQ(tag(text, "JVM_FILE"), (destination / "jvm").string()) << text;
  EXPECT_EQ(tag(text, "JVM_TEMP"), "0") << text;

  // What the installer laid out verifies as the runtime it is.
  fs::path verify = file("verify.tag", "ACTION: VERIFY_JVM\nVERIFY_JVM_FILE: " +
                                           (destination / "jvm").string() +
                                           "\nVERIFY_JVM_HOME: " + destination.string() + "\n");
  EXPECT_EQ(launch(toolLauncher(), {"-tw:in", verify.string()}).out, "1\n");
}

TEST_F(Operations, BadActionFailsTwiceWithTheSameText) {
  for (const char* action : {"BOGUS", ""}) {
    SCOPED_TRACE(action);
    std::string text = "LOGFILE: " + m_log.string() + "\n";
    if (*action) text += std::string("ACTION: ") + action + "\n";
    fs::path input = file("bad.tag", text);
    ProcessResult r = launch(kLauncher, {"-tw:in", input.string()});
    std::string message = english(MSG_INVALID_ACTION) + action;
    EXPECT_EQ(r.out, message + "\n" + message + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(log(), "ERROR: " + message + "\n")) << log();
  }
}

// ---- The script commands ----

// An installer archive: the instruction script, a JVM description (id 5, its home set), a
// class-path archive (id 7), the echo launch script and the verification class.
class ScriptCommands : public Operations {
 protected:
  fs::path installerWith(const std::string& script, std::vector<Member> more = {},
                         const std::string& launchScript = kEchoLaunchScript,
                         const std::string& hint = kJdk.string()) {
    std::vector<Member> members = {
        {"instructions", 1, file("setup.ins", script)},
        {"jvm", 5, file("jdk.jvm", description("Test JDK", "bin/java", {hint}, "",
                                                 "JVM_HOME: " + kJdk.string() + "\n"))},
        {"classpath-jar", 7, file("lib.jar", "not really a jar")},
        {"launch-script", 2, file("launch.lsc", launchScript)},
        {"verify-jar", 90, kVerifyJar},
    };
    members.insert(members.end(), more.begin(), more.end());
    fs::path output = m_dir / "setup.bin";
    pack(kPackTool, kLauncher, members, output);
    return output;
  }
};

TEST_F(ScriptCommands, FindLaunchVerify) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::string> args;
    std::vector<std::string> outParts;
    std::vector<std::string> logParts;
    int status;
    std::string hint = kJdk.string();  // the embedded description's path hint
  };
  const std::string jdk = kJdk.string();
  const std::string rt = m_secondRuntime.string();
  const std::vector<Case> cases = {
      {"FIND_JVM, then LAUNCH with the written description",
       {"FIND_JVM 0 0", "JMP0 @N1@ NONE", "LAUNCH \"@S2@\" 0", "GOTO END", ":NONE", ":END"},
       {},
       {"home=" + jdk + " temp=0\n"},
       {"Matching JVM home is " + jdk + "\n", "Matching JVM file is " + m_temp.string()},
       0},
      {"FIND_JVM without a JVM shows why",
       {"FIND_JVM 0 1", "JMP0 @N1@ NONE", "LAUNCH \"@S2@\" 0", ":NONE"},
       {},
       {english(MSG_NO_MATCHING_JVM) + "\n"},
       {english(MSG_NO_MATCHING_JVM) + "\n"},
       0,
       (m_dir / "nowhere").string()},
      {"INSTALL_JVM without a JVM installer in the archive",
       {"INSTALL_JVM 0"},
       {},
       {english(MSG_NO_JVM_INSTALLER) + "\n"},
       {"ERROR: " + english(MSG_NO_JVM_INSTALLER) + "\n"},
       1},
      {"INITIALIZE_UI shows the first status line with the title",
       {"INITIALIZE_UI"},
       {},
       {"Initializing Operations test...\n"},
       {},
       0},
      {"ILAUNCH with the embedded description", {"ILAUNCH 5 0"}, {}, {"home=" + jdk + " temp=\n"}, {}, 0},
      {"ILAUNCH with a class-path archive",
       {"ILAUNCH 7 0"},
       {},
       {},
       {"ERROR: Unable to launch the internal launch script with the internal JVM file. Either "
        "the launch script or the JVM file is missing from the launcher.\n"},
       0},
      {"VERIFY with the user's home",
       {"VERIFY 0 1 5"},
       {"-tw:javahome", rt},
       {},
       {"After VERIFY, the jvm home is " + rt + "\n"},
       0},
      {"VERIFY of an invalid home",
       {"VERIFY 0 1 5"},
       {"-tw:javahome", m_dir.string()},
       {english(MSG_JVM_NOT_VALID)},
       {"In VERIFY, the jvm is invalid.\n"},
       0},
      {"VERIFY of a file id that is no JVM description",
       {"VERIFY 0 0 7"},
       {},
       {"To verify a JVM, use an index of a jvm file. The index passed in was 7 which "
        "corresponds to the file named lib.jar\n"},
       {"ERROR: To verify a JVM, use an index of a jvm file. The index passed in was 7 which "
        "corresponds to the file named lib.jar\n"},
       1},
      {"VERIFY of an unknown file id",
       {"VERIFY 0 0 9"},
       {},
       {"Cannot verify jvm file at index 9 because it does not exist.\n"},
       {"ERROR: Cannot verify jvm file at index 9 because it does not exist.\n"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_log);
    ProcessResult r = launch(installerWith(instructions(c.script), {}, kEchoLaunchScript, c.hint), c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const std::string& part : c.outParts) EXPECT_TRUE(contains(r.out, part)) << r.out;
    for (const std::string& part : c.logParts) EXPECT_TRUE(contains(log(), part)) << log();
    if (c.outParts.empty()) {
      EXPECT_FALSE(contains(r.out, "home=")) << r.out;
    }
  }
}

// The console line by line. A search or a verification by file id writes its status line
// before it switches the output on, so the line appears only when the output was on already;
// each candidate shows its own sub-status and then the one it interrupted. One dot follows
// the extraction of the verification class, seven a verification that ran (six, and one for
// the block of output it read); a missing executable is passed over without a line or a dot.
TEST_F(ScriptCommands, ConsoleLineByLine) {
  struct Case {
    const char* name;
    std::vector<std::string> script;
    std::string expected;  // after the title line
  };
  const std::string searching = "Searching for Java(tm) Virtual Machine...\n";
  const std::string verifying = "Verifying Test JDK\n";
  const std::string hint = "Searching for Test JDK\n";
  const std::vector<Case> cases = {
      {"FIND_JVM with progress: a missing hint, then the JDK",
       {"FIND_JVM 1 0"},
       "\n" + searching + ".\n" + hint + "\n" + verifying + ".......\n" + hint + "\n"},
      {"FIND_JVM without progress shows nothing", {"FIND_JVM 0 0"}, ""},
      {"VERIFY with progress while the output is on",
       {"VERIFY 1 0 5"},
       "\n" + searching + "\n" + verifying + ".\n" + verifying + ".......\n" + verifying + "\n"},
      {"VERIFY with progress after the output went off: no status line",
       {"FIND_JVM 0 0", "VERIFY 1 0 5"},
       "\n" + verifying + "\n" + verifying + ".......\n" + verifying + "\n"},
      {"INITIALIZE_UI, then a launch that shows its status line",
       {"INITIALIZE_UI", "ILAUNCH 5 3"},
       "\nInitializing Operations test...\n\nRunning Operations test...\nlaunched\n"},
      {"a launch without seconds shows no status line", {"INITIALIZE_UI", "ILAUNCH 5 0"},
       "\nInitializing Operations test...\nlaunched\n"},
  };
  const char launchScript[] =
      "DESC: Operations test\nDISPLAY_CONSOLE: 1\nCOMMAND: echo launched\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path setup = installerWith(instructions(c.script), {}, launchScript,
                                   (m_dir / "nowhere").string() + "\n" + kJdk.string());
    ProcessResult r = launch(setup, {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Operations test\n" + c.expected);
  }
}

TEST_F(ScriptCommands, InstallJvmWithEachOption) {
  struct Case {
    const char* name;
    const char* option;
    bool silent;
    bool writesDescription;
    bool answered;  // the destination typed at the prompt
    const char* answer = nullptr;  // null: the destination's absolute path
    int status = 0;  // the launched command's: ls of a home not installed gives 2
  };
  const std::vector<Case> cases = {
      {"hidden, in a temporary directory", "0", false, true, false},
      {"shown, in a temporary directory", "1", false, true, false},
      {"in the directory typed at the prompt", "2", false, true, true},
      {"in a directory typed relative to the working directory", "2", false, true, true,
       "chosen"},
      {"prompt in silent mode", "2", true, true, false, nullptr, 2},
      {"an installer that leaves no description", "0", false, false, false, nullptr, 2},
  };
  const std::string script = instructions({"INSTALL_JVM @S5@", "JMP0 @N1@ NONE",
                                           "LAUNCH \"@S1@\" 0", "GOTO END", ":NONE",
                                           "LAUNCH \"" + (m_dir / "none.jvm").string() + "\" 0",
                                           ":END"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(m_log);
    file("none.jvm", "JVM_HOME: nothing-installed\n");
    fs::path chosen = m_dir / "chosen";
    fs::remove_all(chosen);
    fs::create_directories(chosen);
    std::string layOut = "#!/bin/sh\nmkdir -p bin && ln -s '" + (kJdk / "bin" / "java").string() +
                         "' bin/java\n";
    if (c.writesDescription) layOut += "printf 'DESC: Bundled\\nJVM_EXE: bin/java\\n' > jvm\n";
    fs::path setup = installerWith(
        std::string(script).replace(script.find("@S5@"), 4, c.option),
        {{"jvm-installer", 40, file("install-jvm.sh", layOut, true)}});
    std::vector<std::string> args;
    if (c.silent) args.push_back("-tw:silent");
    ProcessResult r = launch(setup, args, (c.answer ? c.answer : chosen.string()) + "\n", m_dir);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;

    // The launched command's lines follow the console's (and the progress dots, on the
    // same line as its first).
    ASSERT_TRUE(contains(r.out, "home=")) << r.out;
    std::vector<std::string> out = lines(r.out.substr(r.out.find("home=")));
    auto home = out.begin();
    const bool installed = c.writesDescription && !c.silent;
    if (!installed) {
      EXPECT_EQ(*home, "home=nothing-installed temp=");
      if (!c.writesDescription) {
        EXPECT_TRUE(contains(log(), "ERROR: Invalid bundled JVM. Missing 'jvm' file.\n")) << log();
      }
      EXPECT_TRUE(fs::is_empty(chosen)) << "nothing is installed at the prompt's directory";
      continue;
    }
    const std::string where = c.answered ? chosen.string() : (m_temp / "twj").string();
    EXPECT_EQ(home->rfind("home=" + where, 0), 0u) << *home;
    EXPECT_TRUE(contains(*home, " temp=1")) << *home;
    // The home holds what the installer laid out; the installer itself is gone.
    std::vector<std::string> entries(home + 1, out.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"bin", "jvm"}));
    if (c.answered) {
      EXPECT_TRUE(fs::exists(chosen / "jvm")) << "a JVM installed at the prompt stays";
      EXPECT_EQ(tag(readFile(chosen / "jvm"), "JVM_HOME"), chosen.string());
    }
  }
}

TEST_F(ScriptCommands, ApplicationArchiveInTheLaunchScript) {
  struct Case {
    const char* name;
    std::string command;
    bool embedded;  // the archive carries an application archive
    std::string expected;
    int status = 0;
  };
  const std::vector<Case> cases = {
      {"the embedded application archive", "cat \"%APPLICATION_ARCHIVE%()\"", true,
       "embedded app\n"},
      {"a file beside the launcher", "cat \"%APPLICATION_ARCHIVE%(\"side.zip\")\"", false,
       "side app\n"},
      {"the first provided decides", "cat \"%APPLICATION_ARCHIVE%()\" \"%APPLICATION_ARCHIVE%(\"side.zip\")\"",
       true, "embedded app\nembedded app\n"},
      {"a missing file beside the launcher", "echo \"[%APPLICATION_ARCHIVE%(\"missing.zip\")]\"",
       false, "[]\n"},
      // A directory opens but cannot be read: the copy fails instead of passing for complete.
      {"a directory beside the launcher", "echo \"[%APPLICATION_ARCHIVE%(\"folder\")]\"", false,
       english(MSG_ERROR_WRITING_FILE) + "21 (" + std::strerror(EISDIR) + ": ", 1},
  };
  fs::create_directories(m_dir / "folder");
  file("side.zip", "side app\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Member> more;
    if (c.embedded) more.push_back({"application-archive", 60, file("app.zip", "embedded app\n")});
    fs::path setup = installerWith(instructions({"ILAUNCH 5 0"}), more,
                                   "DISPLAY_CONSOLE: 1\nCOMMAND: " + c.command + "\n");
    ProcessResult r = launch(setup, {});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The launch script's empty title comes first.
    if (c.status == 0) {
      EXPECT_EQ(r.out, "\n" + c.expected);
    } else {
      // The failure names the copy that could not be written, in a temporary directory.
      EXPECT_EQ(r.out.rfind("\n" + c.expected, 0), 0u) << r.out;
      EXPECT_TRUE(contains(r.out, "/folder)." + english(MSG_LOW_DISK_SPACE_HINT) + "\n")) << r.out;
    }
  }
}

TEST_F(ScriptCommands, ExecuteLauncherHandsOverEveryArgumentUnchanged) {
  // The embedded launcher launches a script that prints the original launcher's directory
  // (known only through "-tw:orig") and then every argument it passes on, one per line.
  fs::path printArgs = file("print-args.sh",
                            "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n", true);
  fs::path inner = m_dir / "inner" / "embedded.bin";
  fs::create_directories(inner.parent_path());
  pack(kPackTool, kLauncher,
       {{"instructions", 1, file("inner/inner.ins", instructions({"ILAUNCH 5 0"}))},
        {"jvm", 5, file("inner/any.jvm", "JVM_HOME: /nowhere\n")},
        {"launch-script", 2,
         file("inner/inner.lsc", "DISPLAY_CONSOLE: 1\nCOMMAND: /bin/sh \"" + printArgs.string() +
                                     "\" \"%LAUNCHER_DIR%()\"\n")}},
       inner);
  fs::path outer = m_dir / "outer" / "setup.bin";
  fs::create_directories(outer.parent_path());
  pack(kPackTool, kLauncher,
       {{"instructions", 1, file("outer/outer.ins", instructions({"EXECUTE_LAUNCHER 1"}))},
        {"embedded-launcher", 3, inner}},
       outer);

  struct Case {
    const char* name;
    std::vector<std::string> passed;
  };
  const std::vector<Case> cases = {
      {"quoted for the splitter",
       {"plain", "two words", "say \"hi\"", "$HOME", "`id`", "back\\slash", "-tw:javaconsole"}},
      {"without a written form for the splitter", {"ends with\\", "\\\"both\\\"", "", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = launch(outer, c.passed);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> expected = {"[" + outer.parent_path().string() + "]"};
    for (const std::string& a : c.passed) {
      if (a.rfind("-tw:", 0) != 0) expected.push_back("[" + a + "]");
    }
    std::vector<std::string> printed;  // without the console's progress dots
    for (const std::string& line : lines(r.out)) {
      if (line.rfind("[", 0) == 0) printed.push_back(line);
    }
    EXPECT_EQ(printed, expected) << r.out;
    // The embedded launcher removed its own copy and directory when it ended (the fixture
    // checks the temporary directory); the outer launcher is untouched.
    EXPECT_EQ(temporaryEntries(m_temp), std::vector<std::string>());
    EXPECT_TRUE(fs::exists(outer));
  }

  // What the outer launcher made before the hand-over is gone too: FIND_JVM leaves the
  // verification class and the description it wrote in the temporary directory.
  pack(kPackTool, kLauncher,
       {{"instructions", 1,
         file("outer/outer.ins", instructions({"FIND_JVM 0 0", "EXECUTE_LAUNCHER 3"}))},
        {"jvm", 5, file("outer/jdk.jvm", description("Test JDK", "bin/java", {kJdk.string()}))},
        {"verify-jar", 90, kVerifyJar},
        {"embedded-launcher", 3, inner}},
       outer);
  const std::vector<Case> afterFind = {
      {"through the splitter", {"after FIND_JVM"}},
      // An empty argument has no written form: the program is started with the arguments as
      // they are, and the same removal must follow.
      {"without a written form", {"after FIND_JVM", ""}},
  };
  for (const Case& c : afterFind) {
    SCOPED_TRACE(c.name);
    fs::remove(m_log);
    ProcessResult r = launch(outer, c.passed);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "[after FIND_JVM]\n")) << r.out;
    EXPECT_TRUE(contains(log(), "Matching JVM home is " + kJdk.string())) << log();
    EXPECT_EQ(temporaryEntriesOnceRemoved(m_temp, 30), std::vector<std::string>());
  }

  // A position that holds no embedded launcher is logged, and the script goes on.
  fs::remove(m_log);
  pack(kPackTool, kLauncher,
       {{"instructions", 1, file("outer/outer.ins", instructions({"EXECUTE_LAUNCHER 0"}))},
        {"embedded-launcher", 3, inner}},
       outer);
  ProcessResult r = launch(outer, {});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(log(), "ERROR: Unable to execute the embedded launcher.\n")) << log();
}

TEST_F(ScriptCommands, ExtractedFilesRunAgainFromInputTag) {
  fs::path setup = installerWith(instructions({"LAUNCH \"jdk.jvm\" 0"}));
  fs::path extracted = m_dir / "extracted";
  fs::create_directories(extracted);
  ProcessResult r = launch(setup, {"-tw:extract"}, "", extracted);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const char* name : {"setup.ins", "jdk.jvm", "lib.jar", "launch.lsc", "verify.jar", "input.tag"})
    EXPECT_TRUE(fs::exists(extracted / name)) << name;
  std::string inputTag = readFile(extracted / "input.tag");
  EXPECT_TRUE(contains(inputTag, "RUN_INSTRUCTIONS")) << inputTag;

  // The bare launcher carries nothing: what runs is the extracted set.
  r = launch(kLauncher, {"-tw:in", "input.tag"}, "", extracted);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "home=" + kJdk.string() + " temp=\n")) << r.out;

  // Extracting first loads the archive without its tag files: the embedded description
  // that an input file's script asks to verify has nothing to verify.
  fs::path script = file("verify.ins", instructions({"VERIFY 0 0 5"}));
  fs::path input =
      file("verify.tag", "ACTION: RUN_INSTRUCTIONS\nINSTRUCTIONS: " + script.string() + "\n");
  // (In a directory of its own: an extraction never replaces the files of an earlier one.)
  fs::path again = m_dir / "again";
  fs::create_directories(again);
  r = launch(setup, {"-tw:extract", "-tw:in", input.string()}, "", again);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(contains(r.out, "\nThe jvm file with file id 5 could not be read.\n")) << r.out;
}

}  // namespace
