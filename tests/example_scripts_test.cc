// The examples' JVM installer scripts run on any POSIX shell: each one under the machine's
// /bin/sh, posh (POSIX and nothing more) and ksh93 (Solaris 11's /bin/sh), and neither uses
// what a Bourne shell or the tools of Solaris 10 lack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/test_process.h"
#include "support/test_text.h"

namespace fs = std::filesystem;

using test_support::contains;
using test_support::environmentWith;
using test_support::ProcessResult;
using test_support::readFile;
using test_support::runProcess;

namespace {

const fs::path kExamples = EXAMPLES_DIR;

// The name labels failures, becomes the shell's argv[0] and, with its slashes replaced, names the
// destination directory; path is what is executed.
struct Shell {
  const char* name;
  const char* path;
  const char* package;  // the Debian package that installs it
};
const Shell kShells[] = {
    {"/bin/sh", "/bin/sh", "dash"},
    {"posh", "/bin/posh", "posh"},
    {"ksh93", "/bin/ksh93", "ksh"},
};

// The JDK first on PATH, as a user's shell would find it.
std::vector<std::string> environment() {
  const char* path = std::getenv("PATH");
  // With a JDK in /jdk and PATH "/usr/bin" this gives "/jdk/bin:/usr/bin"; an unset PATH falls
  // back to the two standard directories.
  const std::string searchPath =
      std::string(TEST_JAVA_HOME) + "/bin:" + (path ? path : "/usr/bin:/bin");
  return environmentWith({{"LANG", "C"}, {"PATH", searchPath.c_str()}});
}

class ExampleScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Shell& shell : kShells) {
      if (access(shell.path, X_OK) != 0) {
        // The skip returns from SetUp and keeps the test body from running, so the first missing
        // shell skips the whole test, not just that shell's turn.
        GTEST_SKIP() << shell.path << " is not installed (Debian package " << shell.package
                     << ")";
      }
    }
  }

  // Runs the script with the shell in a fresh destination directory; the directory.
  fs::path install(const Shell& shell, const fs::path& script, ProcessResult& result) {
    std::string name = shell.name;
    // "/bin/sh" becomes "_bin_sh". The slashes have to go: appending an absolute path to a
    // fs::path replaces the left side, and remove_all below would then act on the shell itself.
    for (char& c : name) c = c == '/' ? '_' : c;
    const fs::path destination = fs::path(m_scratch.path()) / name;
    fs::remove_all(destination);
    fs::create_directories(destination);
    // The script gets no arguments; the destination reaches it as its working directory.
    result = runProcess(shell.path, {shell.name, script.string()}, environment(),
                        destination.string());
    return destination;
  }

  // Checks the "jvm" description in the destination, then starts the java found there, which shows
  // that the layout works and not just that files exist. The line feed behind the description
  // makes a longer text with the same beginning fail.
  void expectRuntime(const fs::path& destination, const std::string& description) {
    const std::string jvm = readFile(destination / "jvm");
    EXPECT_TRUE(contains(jvm, "DESC: " + description + "\n")) << jvm;
    EXPECT_TRUE(contains(jvm, "JVM_EXE: bin/java\n")) << jvm;
    const std::string java = (destination / "bin" / "java").string();
    ProcessResult version = runProcess(java, {java, "-version"}, environment());
    EXPECT_EQ(version.status, 0) << version.err;
  }

  test_support::ScratchDirectory m_scratch{"example-scripts-test-"};
};

TEST_F(ExampleScriptsTest, TheBundledJvmInstallerRunsOnEveryShell) {
  for (const Shell& shell : kShells) {
    SCOPED_TRACE(shell.name);
    ProcessResult result;
    const fs::path destination =
        install(shell, kExamples / "bundled-jvm" / "install-jvm.sh", result);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    expectRuntime(destination, "Bundled Java runtime");
    // The JDK's entries, linked.
    EXPECT_EQ(fs::read_symlink(destination / "bin").parent_path(), fs::canonical(TEST_JAVA_HOME));
  }
}

TEST_F(ExampleScriptsTest, TheBundledRuntimeInstallerRunsOnEveryShell) {
  for (const Shell& shell : kShells) {
    SCOPED_TRACE(shell.name);
    ProcessResult result;
    const fs::path destination = install(shell, RUNTIME_INSTALLER, result);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    expectRuntime(destination, "Tarnwick bundled runtime");
    // is_regular_file follows symbolic links, so a link to a release file passes as well as a
    // copy.
    EXPECT_TRUE(fs::is_regular_file(destination / "release"));
  }
}

TEST_F(ExampleScriptsTest, TheScriptsUseNothingThatABourneShellOrSolarisToolsLack) {
  struct Construct {
    const char* name;
    const char* text;
  };
  // These are plain substrings, matched anywhere in a line: "grep -" rules out every grep option,
  // and "$((1+1))" is reported twice, since it also holds "$(".
  const Construct forbidden[] = {
      {"command substitution with $( )", "$("},
      {"arithmetic expansion", "$(("},
      {"readlink -f, which Solaris lacks", "readlink"},
      {"grep -a and -m, GNU options", "grep -"},
      {"tar -z, a GNU option", "tar -z"},
      {"tar -xzf", "xzf"},
      {"tar czf", "czf"},
      {"tail -n, which Solaris 10's tail lacks", "tail -n"},
      {"command -v, which the Bourne shell lacks", "command -v"},
      {"local variables", "local "},
      {"[[ ]]", "[["},
  };
  for (const fs::path& script : {kExamples / "bundled-jvm" / "install-jvm.sh",
                                 kExamples / "bundled-runtime" / "install-runtime.sh"}) {
    const std::string text = readFile(script);
    // The comments may name what the script avoids.
    std::string code;
    for (const std::string& line : test_support::lines(text)) {
      // Only lines whose first character after spaces is "#" are dropped. A comment behind code,
      // or one indented with a tab, is still searched; blank lines give npos and are kept.
      const size_t start = line.find_first_not_of(' ');
      if (start != std::string::npos && line[start] == '#') continue;
      code += line + "\n";
    }
    // EXPECT_FALSE does not stop the test, so one run reports every forbidden construct in both
    // scripts.
    for (const Construct& c : forbidden) {
      EXPECT_FALSE(contains(code, c.text)) << script.filename() << ": " << c.name;
    }
  }
}

}  // namespace
