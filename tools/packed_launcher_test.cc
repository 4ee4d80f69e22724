// The real launcher reading archives: one packed by launcher-pack, one hand-built with a file
// name that tries to leave the extraction directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "support/scratch_directory.h"
#include "support/test_process.h"

using test_support::environmentWith;
using test_support::ProcessResult;
using test_support::runProcess;

namespace {

using archive_test::buildArchive;
using archive_test::exists;
using archive_test::listDirectory;
using archive_test::Member;
using archive_test::patternBytes;
using archive_test::permissions;
using archive_test::readFile;
using archive_test::writeFile;
using test_support::ScratchDirectory;

// Each test gets a scratch directory with a "work" directory inside it. Inputs and the installer
// live in the outer one and the launcher runs in the inner one, so a listing of `work` shows just
// what the launcher left there.
class PackedLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = dir.path("work");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  }
  // Runs the packed installer with the arguments, in the work directory.
  ProcessResult runInstaller(const std::string& installer, std::vector<std::string> args) {
    // The program's own name goes first, because argv[0] is part of the list that runProcess
    // receives.
    args.insert(args.begin(), installer);
    return runProcess(installer, args, environmentWith({{"LANG", "C"}}), work);
  }

  ScratchDirectory dir{"archive-test-"};
  std::string work;
};

TEST_F(PackedLauncherTest, ExtractsWhatLauncherPackPacked) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n"},
      {"jdk.tag", "JVM_EXE: bin/java\n"},
      {"setup.bin", patternBytes(150000, 5)},
      {"lib.jar", patternBytes(61440, 6)},
  };
  std::vector<std::string> args = {"create", "-o", dir.path("installer"), LAUNCHER_BINARY};
  // Each prefix belongs to the file at the same index in `files`; the second argument becomes
  // "jvm:2:" followed by the path of jdk.tag. A new file needs a prefix here too, or the loop
  // below reads past the array.
  const char* types[] = {"instructions:1:", "jvm:2:", "jvm-installer:3:", "classpath-jar:4:"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    writeFile(dir.path(files[i].first), files[i].second);
    args.push_back(types[i] + dir.path(files[i].first));
  }
  args.insert(args.begin(), LAUNCHER_PACK);
  ProcessResult packed = runProcess(LAUNCHER_PACK, args, environmentWith({}));
  ASSERT_EQ(packed.status, 0) << packed.err;

  ProcessResult extracted = runInstaller(dir.path("installer"), {"-tw:silent", "-tw:extract"});
  EXPECT_EQ(extracted.status, 0) << extracted.out << extracted.err;
  for (const auto& file : files) {
    EXPECT_EQ(readFile(work + "/" + file.first), file.second) << file.first;
  }
  // All three execute bits must be set, for owner, group and others.
  EXPECT_EQ(permissions(work + "/setup.bin") & 0111, 0111u);
  EXPECT_EQ(readFile(work + "/input.tag"),
            "ACTION:  RUN_INSTRUCTIONS\nINSTRUCTIONS:  install.tag\nJVM:  jdk.tag\n");
}

TEST_F(PackedLauncherTest, RefusesToExtractOutsideTheDirectory) {
  std::string installer = dir.path("installer");
  writeFile(installer, buildArchive(readFile(LAUNCHER_BINARY), {{3, 1, "first.jar", "first"},
                                                                {3, 2, "../escaped.jar", "evil"},
                                                                {3, 3, "last.jar", "last"}}));
  // This archive is written by the test itself, so the file must be made executable before it can
  // be run.
  chmod(installer.c_str(), 0755);
  ProcessResult run = runInstaller(installer, {"-tw:extract"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Invalid file name in file index: \"../escaped.jar\"."), std::string::npos)
      << run.out;
  // "../escaped.jar" resolved from `work` would land in the scratch directory, one level up.
  EXPECT_FALSE(exists(dir.path("escaped.jar")));
  // Extraction stops at the bad name: the member before it stays on disk, and the one after it is
  // not written.
  EXPECT_EQ(listDirectory(work), std::vector<std::string>{"first.jar"});
}

}  // namespace
