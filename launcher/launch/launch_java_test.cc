// Launches of a real Java program through a launch script: what the program receives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "core/string_deque.h"
#include "driver/launcher_input_files.h"
#include "jvm/jvm_file.h"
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

const std::string g_jdk = TEST_JAVA_HOME;
const std::string g_program = TEST_PRINT_ARGS_JAR;

// A tag value written as a quoted string, as a value that begins with a double quote must be.
std::string quotedTagValue(const std::string& value) {
  std::string quoted = "\"";
  // A double quote inside the value is doubled: say "hi" becomes "say ""hi""".
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// SetUp writes the side files, a description and a launch script; launch runs them and returns
// what the Java program printed. A test may change the tags of its TagFile or replace m_launch
// before it calls launch.
class LaunchJavaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launcher::m_launcherFileName = SString(m_dir.path("launcher").c_str());
    // The side files are found by this name less its extension, so "setup.bin" leads to setup.cp1,
    // setup.sp and the others written below.
    Launcher::m_origLauncherFileName = SString(m_dir.path("setup.bin").c_str());
    m_dir.write("setup.cp1", "/side/first.jar\n");
    m_dir.write("setup.cp", "/side/middle.jar\n");
    m_dir.write("setup.cp2", "/side/last.jar\n");
    // The second line has no equals sign and so defines no property. The "@JVM_EXE@" in the first
    // becomes bin/java.
    m_dir.write("setup.sp", "side.exe=@JVM_EXE@\nignored line\n");
    // tmpl.prop is also set by the command itself, to the value of DESC; the tests can tell by the
    // value which definition won.
    m_dir.write("setup.ja", "-Dja.prop=ja\n-Dtmpl.prop=overridden\n");
    m_description = m_dir.write(
        "jdk.jvm", "DESC: Real JVM\nJVM_HOME: " + g_jdk +
                       "\nJVM_EXE: bin/java\nCLASSPATH: \"-classpath \"\nCLASSPATH_SEPARATOR: :\n"
                       "SYSTEM: -D\nSYSTEM_SEPARATOR: =\nJVM_CLASSPATH: /jvm/own.jar\n");
    // A command that begins with a double quote is written as a quoted tag value.
    const std::string command =
        "\"@JVM_HOME@/@JVM_EXE@\" "
        "%SYSTEMPROP%(\"print.properties\",\"side.exe,ja.prop,tmpl.prop,java.class.path\") "
        "%RUNTIME_SYSTEMPROP%() \"%SYSTEMPROP%(\"tmpl.prop\",\"@DESC@\")\" "
        "%RUNTIME_JAVAARGS%() %CP%(\"" +
        g_program + "\") PrintArgs";
    m_launch = m_dir.write("launch.tag",
                           "COMMAND: " + quotedTagValue(command) + "\nARCHIVE: /apps/app.jar\n");
  }
  void TearDown() override {
    // Environment mode sets CLASSPATH in the test process itself, where the java of a later test
    // would inherit it.
    unsetenv("CLASSPATH");
    PlatformImpl::cleanup();
  }

  std::string launch(TagFile& description, const std::vector<std::string>& arguments) {
    TagFile script(SString(m_launch.c_str()));
    LaunchScript launchScript(script, true);
    // The table is shared by the whole process; only the archive test loads it, so elsewhere it
    // adds nothing to the class path.
    launchScript.setClasspathArchives(&Launcher::m_inputFiles);
    JVMFile jvm(description);
    StringDeque extra;
    for (const std::string& a : arguments) extra.push_back(SString(a.c_str(), a.size()));
    // No console is requested, so the output can be read back below.
    launchScript.execute(jvm, &extra, false);
    // A JVM that prints a notice to its error stream, such as "Picked up JAVA_TOOL_OPTIONS", fails
    // the test here.
    EXPECT_EQ(str(launchScript.getStdErr()), "");
    return str(launchScript.getStdOut());
  }

  ScratchDirectory m_dir{"launch-test-"};
  WorkingDirectoryGuard m_workingDirectory;  // restored before the directory goes
  LogCapture m_log;
  std::string m_description;
  std::string m_launch;
};

TEST_F(LaunchJavaTest, ArgumentsPropertiesAndClassPathArrive) {
  TagFile description(SString(m_description.c_str()));
  // Each of these would arrive changed if it were not escaped: "$HOME" would be expanded, the
  // backticks and "$(...)" run, and the last backslash would take away the closing quote that
  // prepare adds. The empty one has to arrive as an argument of its own.
  const std::vector<std::string> arguments = {
      "two words", "say \"hi\"", "$HOME", "`id`", "back\\slash\\", "$(echo x) ; exit 3", ""};
  std::string expected;
  for (const std::string& a : arguments) expected += "arg[" + a + "]\n";
  // Side-file Java arguments come after the template's own properties, so they win.
  expected +=
      "side.exe=bin/java\nja.prop=ja\ntmpl.prop=overridden\n"
      "java.class.path=/side/first.jar:/jvm/own.jar:/side/middle.jar:" +
      g_program + ":/apps/app.jar:/side/last.jar\n";
  // The class path shows the order that classPathFunction keeps: .cp1, JVM_CLASSPATH, .cp, the
  // arguments of %CP%, the ARCHIVE entry, .cp2.
  EXPECT_EQ(launch(description, arguments), expected) << m_log.text();
}

TEST_F(LaunchJavaTest, EnvironmentModeHandsTheClassPathOver) {
  TagFile description(SString(m_description.c_str()));
  // The description reads its tag file at each call, so a tag set after loading takes effect
  // without a new file.
  description.setTagValue("USE_CP_ENV_VAR", SString("1"));
  description.setTagValue("CP_ENV_VAR", SString("CLASSPATH"));
  const std::string classPath = "/side/first.jar:/jvm/own.jar:/side/middle.jar:" + g_program +
                                ":/apps/app.jar:/side/last.jar";
  const std::string output = launch(description, {"only"});
  EXPECT_NE(output.find("arg[only]\n"), std::string::npos) << m_log.text();
  // The command has no class path option in this mode, so java takes the path from CLASSPATH. The
  // jar's quotes in the command must be gone by then, as no shell would remove them from a
  // variable.
  EXPECT_NE(output.find("java.class.path=" + classPath + "\n"), std::string::npos) << output;
  const std::string log = m_log.text();
  EXPECT_NE(log.find("Set env var CLASSPATH to " + classPath + "\n"), std::string::npos);
  // %CP% expands to nothing here, so the CLASSPATH tag's text must not show up in the logged
  // command either.
  EXPECT_EQ(log.find("-classpath"), std::string::npos) << log;
}

TEST_F(LaunchJavaTest, AHomeWithShellCharactersStartsItsOwnJava) {
  // The JDK linked into a directory whose name the shell would otherwise act on.
  const std::string home = m_dir.path("j d k \"q\" $HOME `false` \\x #PATH# @DESC@ %%");
  // The home reaches the command as a marker until the last macro pass is done, and then as a
  // shell parameter. Otherwise "@DESC@" or "#PATH#" in the name would be taken for a macro and the
  // path would no longer lead to the link.
  ASSERT_EQ(symlink(g_jdk.c_str(), home.c_str()), 0);
  TagFile description(SString(m_description.c_str()));
  description.setTagValue("JVM_HOME", SString(home.c_str()));
  const std::string output = launch(description, {"from a linked home"});
  // Finding the text at position 0 means that the output starts with it; the property lines that
  // follow are not checked.
  EXPECT_EQ(output.rfind("arg[from a linked home]\n", 0), 0u) << m_log.text();
}

TEST_F(LaunchJavaTest, TheProgramComesOutOfTheLauncherArchive) {
  const std::string jarBytes = test_support::readFile(g_program);
  m_dir.write("launcher", archive_test::buildArchive(
                              "#!/bin/sh\n", {archive_test::Member{FILE_TYPE_CLASSPATH_JAR, 30,
                                                                   "program.jar", jarBytes}}));
  Launcher::m_inputFiles.load(false);
  // Without the side files, only JVM_CLASSPATH and the archive are left to supply the class path.
  for (const char* ext : {".cp1", ".cp", ".cp2", ".sp", ".ja"})
    std::remove((m_dir.path(std::string("setup") + ext)).c_str());
  // This command gives %CP% no arguments and the script has no ARCHIVE tag, so PrintArgs can only
  // be found in the jar taken from the launcher.
  m_launch = m_dir.write("launch.tag", "COMMAND: " +
                                           quotedTagValue("\"@JVM_HOME@/@JVM_EXE@\" %SYSTEMPROP%("
                                                          "\"print.properties\",\"java.class."
                                                          "path\") %CP%() PrintArgs") +
                                           "\n");
  TagFile description(SString(m_description.c_str()));
  const std::string output = launch(description, {"packed"});
  // The extraction directory gets its name during the launch, so the expected path is built from
  // the last directory recorded as created.
  const std::string directory = str(PlatformImpl::m_sdqCreatedDrs.back());
  EXPECT_EQ(output, "arg[packed]\njava.class.path=/jvm/own.jar:" + directory + "/program.jar\n")
      << m_log.text();
  // The table outlives this test; left filled, it would put program.jar on the class path of any
  // launch that runs later in the same process.
  Launcher::m_inputFiles.m_fileIndex.clear();
  Launcher::m_inputFiles.m_loaded = false;
}

}  // namespace
