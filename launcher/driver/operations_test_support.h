// Fixtures of the operations' end-to-end tests: archives packed by launcher-pack, the suite of
// launcher runs in scratch directories, with the shared child process and file helpers at hand.
#ifndef LAUNCHER_DRIVER_OPERATIONS_TEST_SUPPORT_H
#define LAUNCHER_DRIVER_OPERATIONS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/temporary_entries.h"
#include "support/test_process.h"
#include "support/test_text.h"

namespace ops_test {

using test_support::contains;
using test_support::environmentWith;
using test_support::lines;
using test_support::occurrences;
using test_support::ProcessResult;
using test_support::readFile;
using test_support::runProcess;
using test_support::temporaryEntries;
using test_support::temporaryEntriesOnceRemoved;
using test_support::writeFile;

// What the build gives these tests: the programs, this machine's JDK and its version, the
// verification jar.
inline const std::string kLauncher = LAUNCHER_BINARY;
inline const std::string kPackTool = LAUNCHER_PACK;
inline const std::filesystem::path kJdk = TEST_JAVA_HOME;
inline const std::filesystem::path kVerifyJar = VERIFY_JAR;
inline const std::string kSpecVersion = TEST_JAVA_SPEC_VERSION;

// A JVM description file's text. Every description here accepts a runtime of the JDK's
// version; one with an expected version of its own accepts what begins with it. More lines
// (tags) follow at its end.
std::string description(const std::string& desc, const std::string& exe,
                        const std::vector<std::string>& pathHints = {},
                        const std::string& version = "", const std::string& more = "");

// An instruction script of the lines, one a line.
std::string instructions(const std::vector<std::string>& lines);

// One archive member for launcher-pack: its type (by name), file id and file.
struct Member {
  std::string type;
  long id;
  std::filesystem::path file;
};

// Packs the launcher with the members into output; fails the test on an error.
void pack(const std::string& packTool, const std::string& launcher,
          const std::vector<Member>& members, const std::filesystem::path& output);

// A suite of launcher runs: one scratch directory for the suite (made by the suite's
// SetUpTestSuite with makeSuiteDirectory), in it a directory for each case holding the
// launcher's temporary directory and log. A case after which the launcher left temporary
// entries behind fails.
class LauncherRunTest : public ::testing::Test {
 protected:
  static void makeSuiteDirectory(const std::string& prefix);
  static void removeSuiteDirectory() { s_suiteDirectory.reset(); }
  static std::filesystem::path suiteRoot() { return s_suiteDirectory->path(); }

  void SetUp() override;
  void TearDown() override;

  // Writes a file into the case's directory.
  std::filesystem::path file(const std::string& name, const std::string& text,
                             bool executable = false);
  std::string log() { return readFile(m_log); }
  // A launcher that carries only the verification class: the tool actions' launcher.
  std::filesystem::path toolLauncher();

  std::filesystem::path m_dir;
  std::filesystem::path m_temp;
  std::filesystem::path m_log;

 private:
  static std::unique_ptr<test_support::ScratchDirectory> s_suiteDirectory;
};

}  // namespace ops_test

#endif
