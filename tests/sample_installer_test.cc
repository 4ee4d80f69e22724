// The sample installer end to end: the packed executable, a real JVM of this machine, the
// Java program it starts, and the temporary directory left empty afterwards. Also the input
// files that the installer authors' guide shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/temporary_entries.h"
#include "support/test_process.h"
#include "support/test_text.h"

namespace fs = std::filesystem;

using test_support::contains;
using test_support::environmentWith;
using test_support::lines;
using test_support::ProcessResult;
using test_support::readFile;
using test_support::runProcess;
using test_support::temporaryEntries;
using test_support::valueAfter;
using test_support::writeFile;

namespace {

const char kJavaSideStarted[] = "Tarnwick sample installer: the Java side is running";

// The value of a "  name:   value" line printed by the sample's Java program.
std::string javaField(const std::string& output, const std::string& name) {
  return valueAfter(output, "  " + name + ":");
}

// A private temporary directory for the launcher (TMPDIR) and a place for its log.
class SampleInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = m_scratch.path();
    m_tempDir = m_root / "tmp";
    fs::create_directory(m_tempDir);
  }


  ProcessResult runSample(const std::vector<std::string>& arguments,
                        const std::string& workingDirectory = std::string()) {
    std::vector<std::string> argv = {SAMPLE_INSTALLER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(SAMPLE_INSTALLER, argv,
                      environmentWith({{"LANG", "C"}, {"TMPDIR", m_tempDir.c_str()}}),
                      workingDirectory);
  }

  // The launcher operations arrive after the rest of the launcher; until then the launcher
  // says so on the console and these tests have nothing to run.
  static bool reportsOperationsMissing(const ProcessResult& result) {
    return result.status != 0 &&
           contains(result.out + result.err, "not available");
  }

  // A silent run shows no message, so a failed one is repeated without "-tw:silent" to see
  // why.
  ProcessResult runSilentTool(const std::string& inputFile, const std::string& workingDirectory,
                            bool& operationsMissing) {
    ProcessResult result = runSample({"-tw:silent", "-tw:in", inputFile}, workingDirectory);
    operationsMissing = false;
    if (result.status != 0) {
      operationsMissing = reportsOperationsMissing(runSample({"-tw:in", inputFile},
                                                             workingDirectory));
    }
    return result;
  }

  test_support::ScratchDirectory m_scratch{"sample-installer-test-"};
  fs::path m_root;
  fs::path m_tempDir;
};

TEST_F(SampleInstallerTest, FindsVerifiesAndLaunchesWithThisMachinesJvm) {
  fs::path log = m_root / "run.log";
  const std::vector<std::string> passed = {"hello", "two words", "say \"hi\" to $HOME `now`"};
  std::vector<std::string> arguments = {"-tw:log", log.string()};
  arguments.insert(arguments.end(), passed.begin(), passed.end());
  ProcessResult result = runSample(arguments);
  if (!contains(result.out, kJavaSideStarted) && reportsOperationsMissing(result)) {
    GTEST_SKIP() << "the launcher reports an operation as unavailable:\n"
                 << result.out << result.err;
  }
  const std::string& out = result.out;
  SCOPED_TRACE("standard output:\n" + out + "\nstandard error:\n" + result.err);

  EXPECT_EQ(result.status, 0);
  // The console: the status lines and a row of progress dots.
  EXPECT_TRUE(contains(out, "Initializing Tarnwick Sample Installer..."));
  EXPECT_TRUE(contains(out, "Searching for Java(tm) Virtual Machine..."));
  EXPECT_TRUE(contains(out, "Verifying "));
  EXPECT_TRUE(contains(out, "Running Tarnwick Sample Installer..."));
  bool dots = false;
  for (const std::string& line : lines(out)) {
    if (!line.empty() && line.find_first_not_of('.') == std::string::npos) dots = true;
  }
  EXPECT_TRUE(dots);

  // The Java program ran on the JVM that was found and verified.
  ASSERT_TRUE(contains(out, kJavaSideStarted));
  EXPECT_TRUE(contains(out, "Tarnwick sample installer: done"));
  std::string javaHome = javaField(out, "java.home");
  std::string launcherHome = javaField(out, "JAVA_HOME");
  ASSERT_TRUE(fs::exists(launcherHome)) << launcherHome;
  EXPECT_EQ(fs::canonical(launcherHome), fs::canonical(javaHome));
  std::string logText = readFile(log);
  EXPECT_TRUE(contains(logText, "Found matching JVM at " + launcherHome)) << logText;
  EXPECT_TRUE(contains(logText, "Matching JVM home is " + launcherHome)) << logText;
  std::string description = javaField(out, "sample.jvm.desc");
  EXPECT_TRUE(description == "OpenJDK on Debian" || description == "Java on Solaris" ||
              description == "any Java runtime")
      << description;
  EXPECT_EQ(javaField(out, "sample.jvm.file exists"), "true");

  // The side files next to the installer, and the arguments passed through unchanged.
  EXPECT_EQ(javaField(out, "sample.side.file"), "sample-installer.sp");
  EXPECT_EQ(javaField(out, "sample.java.args"), launcherHome);
  EXPECT_TRUE(contains(javaField(out, "class path"), "sample-installer.jar"));
  EXPECT_EQ(javaField(out, "argument count"), std::to_string(passed.size()));
  for (size_t i = 0; i < passed.size(); ++i) {
    EXPECT_EQ(javaField(out, "argument " + std::to_string(i + 1)), "[" + passed[i] + "]");
  }

  // The run cleaned up after itself.
  EXPECT_EQ(temporaryEntries(m_tempDir), std::vector<std::string>());
}

// The guide's input file for the SEARCH action, run against the sample installer.
TEST_F(SampleInstallerTest, SearchInputFilePrintsTheFoundJvm) {
  bool operationsMissing = false;
  ProcessResult result = runSilentTool(std::string(EXAMPLES_DIR) + "/input-files/search.tag",
                                     std::string(), operationsMissing);
  if (operationsMissing) GTEST_SKIP() << "the launcher reports an operation as unavailable";
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" +
               result.err);
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> printed = lines(result.out);
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[0], "1");
  EXPECT_TRUE(fs::is_regular_file(fs::path(printed[1]) / "bin" / "java"));
  // The description written for the JVM stays after the run, and nothing else.
  fs::path written = printed[2];
  ASSERT_TRUE(fs::is_regular_file(written));
  EXPECT_EQ(fs::canonical(written.parent_path()), fs::canonical(m_tempDir));
  std::string text = readFile(written);
  EXPECT_TRUE(contains(text, "JVM_HOME:  " + printed[1] + "\n")) << text;
  EXPECT_TRUE(contains(text, "JVM_FILE:  " + written.string() + "\n")) << text;
  EXPECT_TRUE(contains(text, "JVM_TEMP:  0\n")) << text;
  EXPECT_EQ(temporaryEntries(m_tempDir), std::vector<std::string>{written.filename().string()});
}

// The guide's input file for the VERIFY_JVM action names Debian's JDK 17 and the sample's
// Debian description; the description is read from the working directory.
TEST_F(SampleInstallerTest, VerifyInputFileAcceptsDebiansJdk) {
  const fs::path home = "/usr/lib/jvm/java-17-openjdk-amd64";
  if (!fs::exists(home / "bin" / "java")) GTEST_SKIP() << home << " is not installed here";
  std::string input = std::string(EXAMPLES_DIR) + "/input-files/verify-jvm.tag";
  bool operationsMissing = false;
  ProcessResult result =
      runSilentTool(input, std::string(EXAMPLES_DIR) + "/sample-installer", operationsMissing);
  if (operationsMissing) GTEST_SKIP() << "the launcher reports an operation as unavailable";
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" +
               result.err);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "1\n");
  EXPECT_EQ(temporaryEntries(m_tempDir), std::vector<std::string>());
}

// The sample's script when no JVM matches: the messages, then EXIT 1, so that a script that
// runs the installer sees the failure.
TEST_F(SampleInstallerTest, WithoutAJvmTheSampleEndsWithStatusOne) {
  const fs::path sample = fs::path(EXAMPLES_DIR) / "sample-installer";
  const fs::path none = m_root / "none.jvm";
  writeFile(none, "DESC: no such JVM\nJVM_EXE: bin/java\nPATH_HINT: " +
                      (m_root / "nowhere").string() + "\nJVM_PROPERTIES: java.version=...\n");
  const fs::path input = m_root / "no-jvm.tag";
  writeFile(input, "ACTION: RUN_INSTRUCTIONS\nINSTRUCTIONS: " +
                       (sample / "instructions.tag").string() + "\nLAUNCHSCRIPT: " +
                       (sample / "launch.tag").string() + "\nJVM: " + none.string() + "\n");
  ProcessResult result = runSample({"-tw:in", input.string()});
  if (reportsOperationsMissing(result)) {
    GTEST_SKIP() << "the launcher reports an operation as unavailable:\n" << result.out;
  }
  const std::string advice =
      "The Tarnwick sample installer needs Java 8 or later. On Debian: apt install default-jre";
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_TRUE(contains(result.out, "No matching JVM was found.\n" + advice + "\n")) << result.out;
  EXPECT_FALSE(contains(result.out, kJavaSideStarted)) << result.out;
  EXPECT_EQ(temporaryEntries(m_tempDir), std::vector<std::string>());

  // Silent, the same reasons go to standard error.
  result = runSample({"-tw:silent", "-tw:in", input.string()});
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "No matching JVM was found.\n" + advice + "\n");
}

// The guide's way to look inside an installer: "-tw:extract" in an empty directory, then
// "-tw:in input.tag" there runs the extracted set again.
TEST_F(SampleInstallerTest, ExtractedFilesRunAgainFromTheirInputFile) {
  fs::path unpacked = m_root / "unpacked";
  fs::create_directory(unpacked);
  ProcessResult extract = runSample({"-tw:extract"}, unpacked.string());
  if (reportsOperationsMissing(extract)) {
    GTEST_SKIP() << "the launcher reports an operation as unavailable:\n"
                 << extract.out;
  }
  SCOPED_TRACE("extraction:\n" + extract.out + extract.err);
  ASSERT_EQ(extract.status, 0);
  // Every embedded file comes out as it went in.
  const fs::path sample = fs::path(EXAMPLES_DIR) / "sample-installer";
  for (const char* name : {"instructions.tag", "jvm-debian.tag", "jvm-solaris.tag",
                           "jvm-any.tag", "launch.tag"}) {
    EXPECT_EQ(readFile(unpacked / name), readFile(sample / name)) << name;
  }
  EXPECT_TRUE(fs::is_regular_file(unpacked / "sample-installer.jar"));
  EXPECT_TRUE(fs::is_regular_file(unpacked / "verify.jar"));
  std::string input = readFile(unpacked / "input.tag");
  for (const char* line : {"ACTION:  RUN_INSTRUCTIONS\n", "INSTRUCTIONS:  instructions.tag\n",
                           "  jvm-debian.tag\n  jvm-solaris.tag\n  jvm-any.tag\n",
                           "LAUNCHSCRIPT:  launch.tag\n"}) {
    EXPECT_TRUE(contains(input, line)) << line << " in\n" << input;
  }
  EXPECT_EQ(temporaryEntries(m_tempDir), std::vector<std::string>());

  ProcessResult rerun = runSample({"-tw:in", "input.tag", "again"}, unpacked.string());
  if (!contains(rerun.out, kJavaSideStarted) && reportsOperationsMissing(rerun)) {
    GTEST_SKIP() << "the launcher reports an operation as unavailable:\n"
                 << rerun.out;
  }
  SCOPED_TRACE("run from input.tag:\n" + rerun.out + rerun.err);
  EXPECT_EQ(rerun.status, 0);
  EXPECT_TRUE(contains(rerun.out, kJavaSideStarted));
  EXPECT_EQ(javaField(rerun.out, "argument 1"), "[again]");
  EXPECT_EQ(temporaryEntries(m_tempDir), std::vector<std::string>());
}

}  // namespace
