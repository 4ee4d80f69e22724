// Verification of candidate JVM homes, run against stand-in "java" programs (shell scripts)
// so that every outcome can be produced; the real JVMs are in jvm_verify_test.cc.
#include "jvm/jvm_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/launcher_exception.h"
#include "core/pointer_deques.h"
#include "jvm/jvm_match.h"
#include "jvm/string_pair.h"
#include "jvm/verify_marker.h"
#include "launch/launch_script.h"
#include "launch/test_support.h"
#include "platform/platform_impl.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"
#include "support/test_text.h"
#include "tagfile/tag_file.h"

using test_support::LogCapture;
using test_support::ScratchDirectory;

namespace {

// A std::string, so that the expected outputs can be put together with + from string literals.
const std::string g_marker = VERIFY_MARKER;

// The pairs in expected stand in the order of the printed lines. Their names only make the table
// readable, as the comparison looks at the values alone.
struct OutputCase {
  const char* name;
  std::string output;
  std::vector<std::pair<const char*, const char*>> expected;
  bool matches;
};

TEST(VerifyJVMOutputTest, ComparesTheLinesBehindTheMarker) {
  const OutputCase cases[] = {
      {"exact", g_marker + "\n1.3.1\nx86\n", {{"java.version", "1.3.1"}, {"os.arch", "x86"}}, true},
      {"prefix 1.3", g_marker + "\n1.3\n", {{"java.version", "1.3..."}}, true},
      {"prefix 1.3.0", g_marker + "\n1.3.0\n", {{"java.version", "1.3..."}}, true},
      {"prefix 1.3.1_02", g_marker + "\n1.3.1_02\n", {{"java.version", "1.3..."}}, true},
      {"prefix rejects 1.2.2", g_marker + "\n1.2.2\n", {{"java.version", "1.3..."}}, false},
      {"prefix rejects a shorter line", g_marker + "\n1.\n", {{"java.version", "1.3..."}}, false},
      {"second value differs",
       g_marker + "\n1.3.1\nsparc\n",
       {{"java.version", "1.3..."}, {"os.arch", "x86"}},
       false},
      {"exact value is not a prefix", g_marker + "\n1.3.1\n", {{"java.version", "1.3"}}, false},
      {"warnings before the marker",
       "Picked up JAVA_TOOL_OPTIONS: -Xmx8m\nwarning\n" + g_marker + "\n17\n",
       {{"java.specification.version", "17"}},
       true},
      {"carriage returns and blanks dropped",
       "  " + g_marker + " \r\n 17\r\n",
       {{"java.specification.version", "17"}},
       true},
      {"output ends after the marker", g_marker + "\n", {{"os.arch", "x86"}}, true},
      {"unset property prints an empty line",
       g_marker + "\n\nx86\n",
       {{"twj.unset", ""}, {"os.arch", "x86"}},
       true},
      {"empty expectation against a value", g_marker + "\nvalue\n", {{"twj.unset", ""}}, false},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so that a line logged by one case cannot fail the next.
    LogCapture log;
    StringPairPtrDeque expected;
    for (const auto& pair : c.expected)
      expected.push_back(new StringPair(SString(pair.first), SString(pair.second)));
    EXPECT_EQ(JVMFile::verifyJVMOutput(SString(c.output.c_str()), expected), c.matches);
    // A differing value is rejected silently. Only a missing marker is logged, and every case here
    // has one.
    EXPECT_TRUE(log.lines().empty());
  }
}

// The rejected values fail at different points: "9999999999" by its length before a digit is read,
// "-5", "2.5", "3s" and "soon" at a character that is no digit, and "0" at the lower bound after
// conversion.
TEST(VerifyTimeoutTest, WholeSecondsOrTheDefault) {
  const std::pair<const char*, int> cases[] = {
      {"", 60},   {"3", 3},     {" 10 ", 10}, {"1", 1},       {"0", 60},
      {"-5", 60}, {"2.5", 60},  {"3s", 60},   {"soon", 60},   {"9999999999", 60},
      {"600", 600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JVMFile::verifyTimeoutSeconds(c.first), c.second) << "\"" << c.first << "\"";
  }
}

// The second case ends without a newline, and its last line must still be read and reported. The
// third has no output at all, which leaves the message with nothing behind its colon.
TEST(VerifyJVMOutputTest, WithoutMarkerLogsTheLastLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"Error: Could not find or load main class Verify\n",
       "ERROR: Invalid magic value: Error: Could not find or load main class Verify"},
      {"1234567890\nlast line", "ERROR: Invalid magic value: last line"},
      {"", "ERROR: Invalid magic value: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    LogCapture log;
    StringPairPtrDeque expected;
    expected.push_back(new StringPair(SString("os.arch"), SString("x86")));
    EXPECT_FALSE(JVMFile::verifyJVMOutput(SString(c.first), expected));
    // The message carries a newline of its own, which shows up in the capture as a second, empty
    // line.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{c.second, ""}));
  }
}

// A description file on disk and stand-in JVMs beside it.
class VerifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launcher::m_launcherFileName = SString(m_dir.path("launcher").c_str());
    m_classPath = "\"" + m_dir.path("verify dir/verify.jar") + "\"";
  }
  void TearDown() override { PlatformImpl::cleanup(); }

  // Loads a description made of the given tag lines plus DESC and JVM_EXE.
  TagFile& describe(const std::string& tagLines) {
    const std::string path = m_dir.write("test.jvm",
                                         "DESC: Test JVM\nJVM_EXE: bin/java\n"
                                         "CLASSPATH: \"-classpath \"\n" +
                                             tagLines);
    // The JVMFile works on this tag file without owning it, so the tag file is made first and both
    // are replaced together. A test that changes m_tags afterwards changes what m_jvm sees.
    m_tags.reset(new TagFile(SString(path.c_str())));
    m_jvm.reset(new JVMFile(*m_tags));
    return *m_tags;
  }

  // A "java" under home/bin that writes its arguments to home/args and prints the output.
  std::string fakeJava(const std::string& home, const std::string& output) {
    // The script finds its home by cutting "/bin/java" off its own path, so the args file appears
    // under the home that was really run. Each argument is bracketed on a line of its own, which
    // shows where one ends. The quoted delimiter keeps the shell from expanding the output, and
    // the output must end in a newline or be empty, or the closing delimiter would not stand on
    // its own line.
    m_dir.write(home + "/bin/java",
                "#!/bin/sh\n"
                "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"${0%/bin/java}/args\"\n"
                "cat <<'END_OF_OUTPUT'\n" +
                    output + "END_OF_OUTPUT\n",
                true);
    return m_dir.path(home);
  }
  std::string argsOf(const std::string& home) { return test_support::readFile(home + "/args"); }

  // The result belongs to the caller, which has to wrap it when a match is expected. The class
  // name is passed with quotes, which the shell removes, so the program sees a bare Verify.
  JVMMatch* verify(const std::string& home) {
    return m_jvm->verify(SString(home.c_str()), SString(m_classPath.c_str()),
                         SString("\"Verify\""));
  }

  ScratchDirectory m_dir{"launch-test-"};
  WorkingDirectoryGuard m_workingDirectory;  // restored before the directory goes
  LogCapture m_log;
  std::unique_ptr<TagFile> m_tags;
  // Declared after m_tags and so destroyed before it, as it refers to that tag file.
  std::unique_ptr<JVMFile> m_jvm;
  std::string m_classPath;
};

const char* const g_properties = "JVM_PROPERTIES:\n  java.version=1.3...\n  os.arch=x86\n/:\n";

TEST_F(VerifyTest, MatchingJVMIsFoundAndRunAsDescribed) {
  describe(g_properties);
  const std::string home =
      fakeJava("jdk", "Picked up _JAVA_OPTIONS: -Xmx8m\n" + g_marker + "\n1.3.1_02\nx86\n");
  std::unique_ptr<JVMMatch> match(verify(home));
  ASSERT_TRUE(match);
  EXPECT_EQ(str(match->getHome()), home);
  EXPECT_EQ(&match->getTagFile(), m_tags.get());
  // The quotes around the class path are gone and its blank is kept within one argument, so the
  // quoting survived both the macro pass and the shell.
  EXPECT_EQ(argsOf(home), "[-classpath]\n[" + m_dir.path("verify dir/verify.jar") +
                              "]\n[Verify]\n[java.version]\n[os.arch]\n");

  // The home reaches the shell as a parameter, which the log shows beneath the command.
  const std::vector<std::string> lines = m_log.lines();
  // Only the first four lines are compared as a block. The output of the program follows them, and
  // is checked by a search in the whole text below.
  const std::vector<std::string> head(lines.begin(), lines.begin() + 4);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "Verifying JVM at " + home + "/bin/java", "   for JVM: Test JVM",
                      "Executing launch script command: \"${TW_PATH_1}/bin/java\" -classpath " +
                          m_classPath + " \"Verify\" java.version os.arch in working directory " +
                          m_dir.path(),
                      "  TW_PATH_1=" + home}));
  EXPECT_EQ(lines.back(), "Found matching JVM at " + home);
  EXPECT_NE(m_log.text().find("StdOut:\nPicked up"), std::string::npos);
}

// The command builder stores the home before the program runs, so a rejected candidate is still
// found in JVM_HOME afterwards. Both kinds of rejection are covered, a differing property and a
// missing marker.
TEST_F(VerifyTest, RejectionsLeaveTheLastHomeInTheDescription) {
  struct Case {
    const char* name;
    std::string output;
    const char* logged;
  };
  const Case cases[] = {
      {"property differs", g_marker + "\n1.2.2\nx86\n", nullptr},
      {"no marker", "Error: Could not find or load main class Verify\n",
       "ERROR: Invalid magic value: Error: Could not find or load main class Verify"},
  };
  describe(g_properties);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.clear();
    // The case name doubles as the directory of the home, which gives each case its own path and
    // makes a JVM_HOME left over from the previous case stand out.
    const std::string home = fakeJava(c.name, c.output);
    EXPECT_EQ(verify(home), nullptr);
    EXPECT_EQ(str(m_tags->getTagValue("JVM_HOME", 0)), home);
    const std::vector<std::string> lines = m_log.lines();
    EXPECT_EQ(m_log.text().find("Found matching JVM"), std::string::npos);
    // A differing property has no message of its own, so that case only checks that no match was
    // reported.
    if (c.logged) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), c.logged), lines.end());
    }
  }
}

TEST_F(VerifyTest, AMissingExecutableIsPassedOverWithOneLogLineAndNothingOnTheConsole) {
  describe(g_properties);
  // With the UI shown, progress output for the missing program would land in the captured console
  // text and move the counter, so both are checked.
  PlatformImpl::showUI();
  ui_progress = 0;  // a fresh row of dots, whatever ran before in this process
  ui_progressBlock = 0;
  testing::internal::CaptureStdout();
  // The home ends in a slash and the expected path has just one before "bin", so this also covers
  // the join in executablePath.
  EXPECT_EQ(verify(m_dir.path("nowhere/")), nullptr);
  const std::string console = testing::internal::GetCapturedStdout();
  PlatformImpl::hideUI(0);
  EXPECT_EQ(console, "");
  EXPECT_EQ(ui_progress, 0);
  const std::string exe = m_dir.path("nowhere/bin/java");
  EXPECT_EQ(m_log.lines(), (std::vector<std::string>{exe + " does not exist"}));
}

TEST_F(VerifyTest, NothingToVerifyWithoutHomeOrExecutable) {
  describe(g_properties);
  EXPECT_EQ(verify(""), nullptr);
  m_tags->setTagValue("JVM_EXE", SString());
  EXPECT_EQ(verify(fakeJava("jdk", g_marker + "\n")), nullptr);
  EXPECT_TRUE(m_log.lines().empty());
}

TEST_F(VerifyTest, WithoutPropertiesNothingIsVerified) {
  // A home and a path hint are given, so the absent properties are the one thing that stops the
  // first two searches.
  describe("JVM_HOME: /opt/jdk\nPATH_HINT: opt/jdk\n");
  const std::string name = m_dir.path("test.jvm");
  const SString cp(m_classPath.c_str()), cn("\"Verify\"");
  EXPECT_EQ(m_jvm->verify(cp, cn), nullptr);
  EXPECT_EQ(m_jvm->verifyWithPathHints(cp, cn), nullptr);
  EXPECT_EQ(m_jvm->verifyWithPlatformHints(cp, cn), nullptr);
  const std::string warning =
      "WARNING: Unable to verify " + name + " because the JVM_PROPERTIES tag was not specified.";
  // One warning for each of the three calls. No "Searching for" line appears, because the hint
  // searches check the properties before they log anything.
  EXPECT_EQ(m_log.lines(), (std::vector<std::string>{warning, warning, warning}));
}

TEST_F(VerifyTest, OwnHomeAndPropertiesWithBlanksOrWithoutEquals) {
  const std::string home = fakeJava("jdk", g_marker + "\n17.0.2\nx86\n");
  // The home comes from the description here, with a slash at its end that must not be doubled.
  // The entry without "=" sits between two good ones: were it counted, "x86" would be compared
  // with the wrong value.
  describe("JVM_HOME: " + home +
           "/\nJVM_PROPERTIES:\n  java.version  =  17...\n  bogus\n"
           "  os.arch= x86\n/:\n");
  std::unique_ptr<JVMMatch> match(
      m_jvm->verify(SString(m_classPath.c_str()), SString("\"Verify\"")));
  ASSERT_TRUE(match);
  // The match reports the home as the description wrote it, slash included, although the logged
  // path has a single slash.
  EXPECT_EQ(str(match->getHome()), home + "/");
  EXPECT_EQ(argsOf(home), "[-classpath]\n[" + m_dir.path("verify dir/verify.jar") +
                              "]\n[Verify]\n[java.version]\n[os.arch]\n");
  const std::vector<std::string> lines = m_log.lines();
  EXPECT_EQ(lines[0], "Verifying JVM at " + home + "/bin/java");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "WARNING: Invalid JVM_PROPERTIES setting (bogus) in JVM File " +
                          m_dir.path("test.jvm")),
            lines.end());
}

TEST_F(VerifyTest, HostileHomeReachesTheProgramLiterally) {
  describe(g_properties);
  // Shell quoting, variables, command substitution and every macro delimiter.
  const std::string home =
      fakeJava("a b\"c$HOME`false`\\d%CP%(e)@JVM_EXE@f#HOME#g", g_marker + "\n1.3.1\nx86\n");
  std::unique_ptr<JVMMatch> match(verify(home));
  ASSERT_TRUE(match);
  EXPECT_EQ(str(match->getHome()), home);
  // The 13 characters are "[-classpath]" and its newline. Finding them under this very home shows
  // that the script ran from the literal path, with nothing in the name expanded.
  EXPECT_EQ(argsOf(home).substr(0, 13), "[-classpath]\n");
}

TEST_F(VerifyTest, AHomeEndingInABackslashIsProbedWhereTheLaunchRunsIt) {
  // The "@" macro of the home drops one trailing backslash: the verification looks at and
  // runs the file that a launch command built from the macro runs, never another.
  describe(g_properties);
  const std::string jdk = fakeJava("jdk", g_marker + "\n1.3.1\nx86\n");
  m_dir.directory("jdk\\");  // the raw home: a directory of its own, without a java
  // Two directories are in play, "jdk" with a java and "jdk\" without one. A match is possible
  // only if the probe goes through the macro form of the home, while the match itself keeps the
  // raw one.
  std::unique_ptr<JVMMatch> match(verify(jdk + "\\"));
  ASSERT_TRUE(match);
  EXPECT_EQ(str(match->getHome()), jdk + "\\");
  EXPECT_EQ(m_log.lines()[0], "Verifying JVM at " + jdk + "/bin/java");
  EXPECT_EQ(argsOf(jdk).substr(0, 13), "[-classpath]\n");

  // Removes the record of the verification run, so that the arguments read at the end can only
  // come from the launch.
  std::remove((jdk + "/args").c_str());
  LaunchScript launch(SString("\"@JVM_HOME@/@JVM_EXE@\" launched"), true, false);
  launch.execute(*m_jvm, nullptr, false);
  EXPECT_EQ(argsOf(jdk), "[launched]\n");
}

TEST_F(VerifyTest, ExpansionErrorsShowTheWholeCommand) {
  // The class path argument is the one part of the verification command that the function
  // language can reject; the command logged and the position counted include the home, as
  // it is.
  struct Case {
    const char* name;
    const char* home;
    std::string classPath;      // "DIR" stands for the test directory
    const char* message;
    const char* positionAfter;  // the error lies just behind the first such text
  };
  // In the second case the class path lacks its closing quote, so it is passed on unchanged and
  // its string runs on to the quote that opens "Verify". The right parenthesis is swallowed on the
  // way, and the error is therefore placed behind that quote, not behind the class path.
  const Case cases[] = {
      {"unquoted class path", "jdk", "DIR/verify.jar", "Expected string arg.", "%CP%("},
      {"class path with an opening quote only", "jdk", "\"DIR/verify.jar",
       "Expected right parenthesis.", ") \""},
      {"home with shell and macro characters", "a$b%%c@@d##e", "DIR/verify.jar",
       "Expected string arg.", "%CP%("},
  };
  describe(g_properties);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.clear();
    const std::string home = fakeJava(c.home, g_marker + "\n");
    std::string classPath = c.classPath;
    classPath.replace(classPath.find("DIR"), 3, m_dir.path());
    // The command as it is logged: the home written out in full, JVM_EXE still a macro. The
    // position is counted in this text, so a longer home moves it.
    const std::string command = "\"" + home + "/@JVM_EXE@\" %CP%(" +
                                classPath + ") \"Verify\" java.version os.arch";
    const unsigned long position =
        command.find(c.positionAfter) + std::string(c.positionAfter).size();
    try {
      m_jvm->verify(SString(home.c_str()), SString(classPath.c_str()), SString("\"Verify\""));
      // Reached only if verify returns, which would mean that the bad class path was accepted.
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& e) {
      EXPECT_EQ(str(e.message), std::string("Launch script error: ") + c.message +
                                    " (near character " + std::to_string(position) + ")");
    }
    // The log stops at the command and has no line about executing it, since the expansion fails
    // before a program is started.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"Verifying JVM at " + home + "/bin/java",
                                                       "   for JVM: Test JVM", "Launch command:",
                                                       command}));
  }
}

TEST_F(VerifyTest, PathHintsAreTriedInOrderUntilOneMatches) {
  // This directory is never created, so the first hint is checked and passed over.
  const std::string none = m_dir.path("none");
  const std::string second = fakeJava("second", g_marker + "\n1.3.1\nx86\n");
  const std::string third = fakeJava("third", g_marker + "\n1.3.1\nx86\n");
  // One hint without its leading separator: hints are relative to the search root "/".
  describe(std::string(g_properties) + "PATH_HINT:\n  " + none + "\n  " + second.substr(1) +
           "\n  " + third + "\n/:\n");
  // Both "second" and "third" would match. The order of the hints decides, and the third must not
  // even be logged as checked.
  std::unique_ptr<JVMMatch> match(
      m_jvm->verifyWithPathHints(SString(m_classPath.c_str()), SString("\"Verify\"")));
  ASSERT_TRUE(match);
  EXPECT_EQ(str(match->getHome()), second);

  std::vector<std::string> checked;
  // Keeps the lines of the search itself and drops those of the verification runs. A result of 0
  // from rfind with position 0 means that the line starts with the text.
  for (const std::string& line : m_log.lines())
    if (line.rfind("Checking path hint ", 0) == 0 || line.rfind("Searching for ", 0) == 0)
      checked.push_back(line);
  EXPECT_EQ(checked, (std::vector<std::string>{"Searching for Test JVM using path hints",
                                               "Checking path hint " + none,
                                               "Checking path hint " + second}));
}

TEST_F(VerifyTest, PlatformHintsNameNoHomeHere) {
  describe(std::string(g_properties) + "PLATFORM_HINT:\n  JAVA2_HOME\n  \"\"\n  JDK\n/:\n");
  EXPECT_EQ(m_jvm->verifyWithPlatformHints(SString(m_classPath.c_str()), SString("\"Verify\"")),
            nullptr);
  // The heading is the whole log, so no hint led to a candidate.
  EXPECT_EQ(m_log.lines(),
            (std::vector<std::string>{"Searching for Test JVM using platform hints"}));
}

}  // namespace
