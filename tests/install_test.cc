// The installed tools: `cmake --install` of this build into a fresh prefix, then the sample
// installer packed and run with nothing but what was installed and the author's own files.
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
using test_support::runProcess;
using test_support::temporaryEntries;

namespace {

// Installs the build into a prefix of its own before each test, then judges the result from
// outside, by starting programs and reading their exit status and captured output. One test looks
// at the files that land in the prefix, one has readelf describe the installed launcher, and one
// takes a sample installer through packing, listing, checking and running. SetUp must succeed
// first, since the tests take the tools from m_prefix.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = m_scratch.path();
    m_prefix = m_root / "prefix";
    fs::create_directory(m_root / "tmp");
    // The argument list begins with argv[0], which is why the program is named twice.
    ProcessResult installed =
        runProcess(CMAKE_COMMAND, {CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", m_prefix},
                   environmentWith({}));
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test examines a
    // half-filled prefix.
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  }


  test_support::ScratchDirectory m_scratch{"install-test-"};
  fs::path m_root;
  fs::path m_prefix;
};

TEST_F(InstallTest, InstallsTheToolsTheJarAndTheGuideInConventionalPlaces) {
  for (const char* file : {"bin/launcher", "bin/launcher-pack", "share/tarnwick/verify.jar",
                           "share/doc/tarnwick/installer-guide.md", "share/doc/tarnwick/README.md"}) {
    EXPECT_TRUE(fs::is_regular_file(m_prefix / file)) << file;
  }
  // The mask keeps just the owner's execute bit: mode 0755 leaves 0100, while 0644 leaves none and
  // fails.
  EXPECT_NE(fs::status(m_prefix / "bin/launcher").permissions() & fs::perms::owner_exec,
            fs::perms::none);
}

TEST_F(InstallTest, InstalledLauncherNeedsOnlyTheCLibraryAndIsStripped) {
  const std::string launcher = (m_prefix / "bin/launcher").string();
  // LANG=C keeps readelf's output untranslated, because the loop below searches for its English
  // wording.
  ProcessResult dynamic = runProcess("/usr/bin/readelf", {"readelf", "-d", launcher},
                                     environmentWith({{"LANG", "C"}}));
  ASSERT_EQ(dynamic.status, 0) << dynamic.err;
  std::vector<std::string> needed;
  for (const std::string& line : lines(dynamic.out)) {
    std::string::size_type open = line.find("Shared library: [");
    if (open == std::string::npos) continue;
    // 17 is the length of "Shared library: [". In "Shared library: [libc.so.6]" the name starts
    // there and the bracket follows 9 characters later, giving "libc.so.6".
    std::string::size_type start = open + 17;
    needed.push_back(line.substr(start, line.find(']', start) - start));
  }
  // With an empty list the loop below would check nothing and still pass.
  EXPECT_FALSE(needed.empty()) << dynamic.out;
  // The dot in the prefixes matters: "libc.so.6" is accepted, but "libcrypt.so.1" is not, as its
  // first five characters are "libcr".
  for (const std::string& library : needed) {
    // The C library: libc, libm and the dynamic loader that belongs to them.
    bool cLibrary = library.compare(0, 5, "libc.") == 0 || library.compare(0, 5, "libm.") == 0 ||
                    library.compare(0, 3, "ld-") == 0;
    EXPECT_TRUE(cLibrary) << library;
  }
  EXPECT_FALSE(contains(dynamic.out, "libstdc++")) << dynamic.out;
  EXPECT_FALSE(contains(dynamic.out, "libgcc_s")) << dynamic.out;

  ProcessResult sections = runProcess("/usr/bin/readelf", {"readelf", "-S", "-W", launcher},
                                      environmentWith({{"LANG", "C"}}));
  ASSERT_EQ(sections.status, 0) << sections.err;
  EXPECT_FALSE(contains(sections.out, ".debug_info")) << "not stripped";
  // Stripping removes .symtab but keeps .dynsym, which the dynamic loader needs, so .dynsym is no
  // sign of an unstripped file.
  EXPECT_FALSE(contains(sections.out, ".symtab")) << "not stripped";
}

TEST_F(InstallTest, SampleInstallerPackedWithOnlyTheInstalledTools) {
  const std::string pack = (m_prefix / "bin/launcher-pack").string();
  const fs::path sample = fs::path(EXAMPLES_DIR) / "sample-installer";
  const std::string installer = (m_root / "sample-installer").string();
  // The author names only their own files: no launcher, no verification jar.
  ProcessResult packed = runProcess(
      pack,
      {pack, "create", "-o", installer, "instructions:1:" + (sample / "instructions.tag").string(),
       "jvm:10:" + (sample / "jvm-debian.tag").string(),
       "jvm:11:" + (sample / "jvm-solaris.tag").string(),
       "jvm:12:" + (sample / "jvm-any.tag").string(),
       "launch-script:20:" + (sample / "launch.tag").string(), "classpath-jar:30:" SAMPLE_JAR},
      environmentWith({}));
  ASSERT_EQ(packed.status, 0) << packed.err;
  // Joining both streams requires each to be empty: a successful pack prints nothing.
  EXPECT_EQ(packed.out + packed.err, "");

  ProcessResult listed = runProcess(pack, {pack, "list", installer}, environmentWith({}));
  // The installed verification jar was added under file id -2.
  std::string verifyRow;
  // If no row matches, verifyRow stays empty and both checks on it fail.
  for (const std::string& line : lines(listed.out)) {
    if (contains(line, " verify-jar ")) verifyRow = line;
  }
  EXPECT_TRUE(contains(verifyRow, " -2 ")) << listed.out;
  // The blanks make the size match as a whole column: 5120 is not found in 15120 or 51200.
  EXPECT_TRUE(contains(verifyRow,
                       " " + std::to_string(fs::file_size(m_prefix / "share/tarnwick/verify.jar")) +
                           " "))
      << listed.out;
  EXPECT_TRUE(contains(listed.out, "checksums: yes")) << listed.out;
  ProcessResult checked = runProcess(pack, {pack, "check", "--strict", installer},
                                     environmentWith({}));
  EXPECT_EQ(checked.status, 0) << checked.err;

  const fs::path tmp = m_root / "tmp";
  ProcessResult run = runProcess(installer, {installer, "hello"},
                                 environmentWith({{"LANG", "C"}, {"TMPDIR", tmp.c_str()}}));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "Tarnwick sample installer: done")) << run.out;
  // This counts only because the run above got this directory as TMPDIR and has already ended.
  EXPECT_TRUE(temporaryEntries(tmp).empty());
}

}  // namespace
