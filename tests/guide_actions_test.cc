// The guide's remaining examples end to end: the SEARCH_ALL and INSTALL_JVM input files run
// against the sample installer, and the bundled-JVM installer packed with launcher-pack from
// the sample's files, the bundled-JVM instruction script and its JVM installer. Each run
// gets a private temporary directory (TMPDIR) that must hold no "twj" entry afterwards,
// apart from the description files that a search hands to its caller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "support/own_root.h"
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

const fs::path kExamples = EXAMPLES_DIR;
const char kJavaSideStarted[] = "Tarnwick sample installer: the Java side is running";

// The first value of a single-value tag, as the launcher writes it ("TAG:  value").
std::string tagValue(const std::string& text, const std::string& tag) {
  return valueAfter(text, tag + ":");
}

// The value of a "  name:   value" line printed by the sample's Java program.
std::string javaField(const std::string& output, const std::string& name) {
  return valueAfter(output, "  " + name + ":");
}

std::set<std::string> twjEntries(const fs::path& directory) {
  const std::vector<std::string> entries = temporaryEntries(directory);
  return {entries.begin(), entries.end()};
}

// The sample input file with the values of its machine-dependent tags replaced; the sample
// must hold each replaced line as the guide shows it.
std::string withValues(const std::string& sample,
                       const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = sample;
  for (const auto& value : values) {
    std::string start = value.first + ": ";
    size_t at = text.find(start);
    EXPECT_NE(at, std::string::npos) << value.first << " in\n" << sample;
    if (at == std::string::npos) continue;
    size_t end = text.find('\n', at);
    text.replace(at + start.size(), end - at - start.size(), value.second);
  }
  return text;
}

class GuideActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = m_scratch.path();
    m_tempDir = m_root / "tmp";
    fs::create_directory(m_tempDir);
  }


  // The JVM installer finds the JDK through PATH: this machine's JDK comes first.
  std::vector<std::string> environment() const {
    const char* path = std::getenv("PATH");
    const std::string searchPath =
        std::string(TEST_JAVA_HOME) + "/bin:" + (path ? path : "/usr/bin:/bin");
    return environmentWith(
        {{"LANG", "C"}, {"PATH", searchPath.c_str()}, {"TMPDIR", m_tempDir.c_str()}});
  }

  ProcessResult run(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& workingDirectory = std::string()) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(program, argv, environment(), workingDirectory);
  }

  test_support::ScratchDirectory m_scratch{"guide-actions-test-"};
  fs::path m_root;
  fs::path m_tempDir;
};

// One walk of the whole file system with the sample's three descriptions: every JVM reported
// comes with a kept description file that names it, and this machine's JDK is among them.
// The walk runs in a root of the test's own, which shows the system's programs, this JDK and
// the test's files only: what else lies on the machine cannot be met, such as the JVM home
// with a line feed in its name laid out here beside it.
TEST_F(GuideActionsTest, SearchAllInputFileReportsEveryJvmWithItsDescription) {
  if (!test_support::canHaveOwnRoot()) {
    GTEST_SKIP() << "the walk's own root needs a private mount namespace, which needs root";
  }
  // The sample's descriptions with a short verification time: a stray program named java
  // among the system's programs cannot stall the walk.
  std::string input = readFile(kExamples / "input-files/search-all.tag") + "JVM:\n";
  for (const char* name : {"jvm-debian.tag", "jvm-solaris.tag", "jvm-any.tag"}) {
    const fs::path copy = m_root / name;
    writeFile(copy, readFile(kExamples / "sample-installer" / name) + "VERIFY_TIMEOUT: 10\n");
    input += copy.string() + "\n";
  }
  const fs::path inputFile = m_root / "search-all.tag";
  writeFile(inputFile, input + "/:\n");
  test_support::ScratchDirectory elsewhere("guide-actions-elsewhere-");
  elsewhere.symlink("jdk\nhome/bin/java", std::string(TEST_JAVA_HOME) + "/bin/java");
  const fs::path ownRoot = m_root / "root";
  fs::create_directory(ownRoot);
  const std::vector<std::string> shown = {
      m_root.string(), fs::path(SAMPLE_INSTALLER).parent_path().string(),
      fs::canonical(TEST_JAVA_HOME).string()};
  ProcessResult result = test_support::runProcessPrepared(
      SAMPLE_INSTALLER, {SAMPLE_INSTALLER, "-tw:silent", "-tw:in", inputFile.string()},
      environment(), "", [&](std::string* problem) {
        return test_support::enterOwnRoot(ownRoot.string(), shown, problem);
      });
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" +
               result.err);
  EXPECT_EQ(result.status, 0);
  std::vector<std::string> printed = lines(result.out);
  ASSERT_FALSE(printed.empty());
  const int count = std::atoi(printed[0].c_str());
  ASSERT_GE(count, 1);
  ASSERT_EQ(printed.size(), 1u + 2u * static_cast<size_t>(count));

  const std::set<std::string> sampleDescriptions = {"OpenJDK on Debian", "Java on Solaris",
                                                    "any Java runtime"};
  const fs::path jdk = fs::canonical(TEST_JAVA_HOME);
  std::set<std::string> written;
  bool jdkReported = false;
  for (int i = 0; i < count; ++i) {
    const std::string& home = printed[1 + 2 * i];
    const fs::path file = printed[2 + 2 * i];
    SCOPED_TRACE(home + " with " + file.string());
    EXPECT_TRUE(fs::path(home).is_absolute());
    EXPECT_EQ(home.find('\n'), std::string::npos) << home;
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(fs::canonical(file.parent_path()), fs::canonical(m_tempDir));
    std::string text = readFile(file);
    EXPECT_EQ(tagValue(text, "JVM_HOME"), home) << text;
    EXPECT_EQ(tagValue(text, "JVM_FILE"), file.string()) << text;
    EXPECT_EQ(tagValue(text, "JVM_TEMP"), "0") << text;
    EXPECT_EQ(sampleDescriptions.count(tagValue(text, "DESC")), 1u) << text;
    written.insert(file.filename().string());
    std::error_code error;
    if (fs::canonical(home, error) == jdk && !error) jdkReported = true;
  }
  EXPECT_TRUE(jdkReported) << jdk << " was not reported";
  // Every description file is a separate one, and they are all that the run left behind.
  EXPECT_EQ(written.size(), static_cast<size_t>(count));
  EXPECT_EQ(twjEntries(m_tempDir), written);
}

// The INSTALL_JVM input file with its two paths pointing here: the sample's JVM installer
// lays out a runtime in the destination, the launcher completes the "jvm" description there
// and prints its path; the runtime runs.
TEST_F(GuideActionsTest, InstallJvmInputFileLaysOutARuntimeInTheDestination) {
  const fs::path destination = m_root / "sample-jvm";
  fs::create_directory(destination);
  const fs::path input = m_root / "install-jvm.tag";
  writeFile(input, withValues(readFile(kExamples / "input-files/install-jvm.tag"),
                              {{"INSTALL_JVM_EXE", (kExamples / "bundled-jvm/install-jvm.sh").string()},
                               {"INSTALL_JVM_DEST", destination.string()}}));
  ProcessResult result = run(SAMPLE_INSTALLER, {"-tw:silent", "-tw:in", input.string()});
  SCOPED_TRACE("standard output:\n" + result.out + "\nstandard error:\n" +
               result.err);
  EXPECT_EQ(result.status, 0);
  const fs::path description = destination / "jvm";
  EXPECT_EQ(result.out, description.string() + "\n");

  std::string text = readFile(description);
  EXPECT_EQ(tagValue(text, "DESC"), "Bundled Java runtime") << text;
  EXPECT_EQ(tagValue(text, "JVM_HOME"), destination.string()) << text;
  EXPECT_EQ(tagValue(text, "JVM_FILE"), description.string()) << text;
  EXPECT_EQ(tagValue(text, "JVM_TEMP"), "0") << text;

  ProcessResult java = run((destination / "bin" / "java").string(), {"-version"});
  EXPECT_EQ(java.status, 0) << java.err;
  EXPECT_TRUE(twjEntries(m_tempDir).empty());
}

// The bundled-JVM installer, packed as a user packs one: its description finds no earlier
// installation, so the script installs the bundled runtime into a temporary directory and
// launches the sample's Java program on it; that directory is gone afterwards, the JDK the
// runtime links to is untouched.
TEST_F(GuideActionsTest, BundledJvmIsInstalledAndLaunchedWhenNoneIsFound) {
  if (fs::exists("/opt/tarnwick/java")) GTEST_SKIP() << "/opt/tarnwick/java exists here";
  const fs::path bundled = kExamples / "bundled-jvm";
  const fs::path installer = m_root / "bundled-installer";
  ProcessResult pack = run(LAUNCHER_PACK,
                         {"create", "-o", installer.string(), LAUNCHER_BINARY,
                          "instructions:1:" + (bundled / "instructions.tag").string(),
                          "jvm:10:" + (bundled / "jvm-tarnwick.tag").string(),
                          "launch-script:20:" + (kExamples / "sample-installer/launch.tag").string(),
                          "classpath-jar:30:" SAMPLE_JAR, "verify-jar:40:" VERIFY_JAR,
                          "jvm-installer:50:" + (bundled / "install-jvm.sh").string()});
  ASSERT_EQ(pack.status, 0) << pack.out << pack.err;
  ProcessResult check = run(LAUNCHER_PACK, {"check", installer.string()});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, installer.string() + ": ok, 7 embedded files, checksums verified\n");

  ProcessResult result = run(installer.string(), {"hello"});
  const std::string& out = result.out;
  SCOPED_TRACE("standard output:\n" + out + "\nstandard error:\n" + result.err);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(contains(out, "Searching for Tarnwick Java runtime"));
  EXPECT_TRUE(contains(out, "Preparing Java(tm) Virtual Machine..."));
  ASSERT_TRUE(contains(out, kJavaSideStarted));
  EXPECT_TRUE(contains(out, "Tarnwick sample installer: done"));

  // The program ran from the installed runtime: a "twj" directory of the private temporary
  // directory, described by its "jvm" file.
  const fs::path home = javaField(out, "JAVA_HOME");
  EXPECT_EQ(home.parent_path(), m_tempDir);
  EXPECT_EQ(home.filename().string().compare(0, 3, "twj"), 0) << home;
  EXPECT_EQ(javaField(out, "sample.jvm.desc"), "Bundled Java runtime");
  EXPECT_EQ(javaField(out, "sample.jvm.file"), (home / "jvm").string());
  EXPECT_EQ(javaField(out, "sample.jvm.file exists"), "true");
  EXPECT_EQ(fs::path(javaField(out, "java.home")), fs::canonical(TEST_JAVA_HOME));
  EXPECT_EQ(javaField(out, "argument 1"), "[hello]");

  EXPECT_TRUE(twjEntries(m_tempDir).empty());
  EXPECT_TRUE(fs::is_regular_file(fs::path(TEST_JAVA_HOME) / "bin" / "java"));
}

}  // namespace
