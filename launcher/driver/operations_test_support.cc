/*
 * Builds the text of JVM descriptions and instruction scripts, packs files with a launcher by
 * running the pack tool, and gives each test case its own directory. makeSuiteDirectory has to run
 * before the first SetUp, because suiteRoot dereferences the suite's pointer. SetUp then sets the
 * paths that file and toolLauncher write under, and TearDown checks the temporary directory before
 * deleting it all.
 */
#include "driver/operations_test_support.h"

#include <algorithm>
#include <system_error>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace ops_test {

std::string description(const std::string& desc, const std::string& exe,
                        const std::vector<std::string>& pathHints, const std::string& version,
                        const std::string& more) {
  // The tests' descriptions look only where they say: not at the machine's JAVA_HOME nor at
  // the java on its PATH, unless `more` asks for it (USE_ENVIRONMENT: 1, the last value).
  std::string text = "DESC: " + desc + "\nJVM_EXE: " + exe + "\nUSE_ENVIRONMENT: 0\n" +
                     "JVM_PROPERTIES:\n" +
                     "java.specification.version=" + (version.empty() ? kSpecVersion : version) +
                     "\n/:\nCLASSPATH: \"-classpath \"\nCLASSPATH_SEPARATOR: :\n";
  if (!pathHints.empty()) {
    text += "PATH_HINT:\n";
    for (const std::string& hint : pathHints) text += hint + "\n";
    text += "/:\n";
  }
  // Comes after the hint block is closed, so that these lines are not taken for hints.
  return text + more;
}

std::string instructions(const std::vector<std::string>& lines) {
  std::string text = "INSTRUCTIONS:\n";
  for (const std::string& line : lines) text += line + "\n";
  return text + "/:\n";
}

void pack(const std::string& packTool, const std::string& launcher,
          const std::vector<Member>& members, const fs::path& output) {
  std::vector<std::string> args = {packTool, "create", "-o", output.string(), launcher};
  for (const Member& m : members)
    args.push_back(m.type + ":" + std::to_string(m.id) + ":" + m.file.string());
  ProcessResult r = runProcess(packTool, args, environmentWith({}));
  // A fatal assertion leaves only this function: toolLauncher, for one, still returns its path,
  // with the test already marked as failed.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
}

std::unique_ptr<test_support::ScratchDirectory> LauncherRunTest::s_suiteDirectory;

void LauncherRunTest::makeSuiteDirectory(const std::string& prefix) {
  s_suiteDirectory.reset(new test_support::ScratchDirectory(prefix));
}

void LauncherRunTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info->name();
  // Parameterized tests have names such as "Runs/0", where the slash would make a nested
  // directory.
  std::replace(name.begin(), name.end(), '/', '_');
  m_dir = suiteRoot() / name;
  fs::remove_all(m_dir);
  m_temp = m_dir / "tmp";
  fs::create_directories(m_temp);
  m_log = m_dir / "launcher.log";
}

void LauncherRunTest::TearDown() {
  // Not fatal, so the removal below still runs when entries are found.
  EXPECT_EQ(temporaryEntries(m_temp), std::vector<std::string>())
      << "the launcher left temporary files behind";
  // With an error code, remove_all reports a failed deletion here instead of throwing, and the
  // case's result stands.
  std::error_code ignored;
  fs::remove_all(m_dir, ignored);
}

fs::path LauncherRunTest::file(const std::string& name, const std::string& text,
                               bool executable) {
  fs::path path = m_dir / name;
  writeFile(path, text, executable);
  return path;
}

fs::path LauncherRunTest::toolLauncher() {
  fs::path output = m_dir / "tool.bin";
  pack(kPackTool, kLauncher, {{"verify-jar", 90, kVerifyJar}}, output);
  return output;
}

}  // namespace ops_test
