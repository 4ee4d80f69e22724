// The bundled-runtime example end to end, on a machine view where no JVM is found: its JVM
// description is given the test's own destination as its one path hint, and it asks for a
// property that only the bundled runtime has. The first run unpacks the runtime into the
// destination that the user types; the second finds it there and unpacks nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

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
using test_support::occurrences;
using test_support::ProcessResult;
using test_support::readFile;
using test_support::runProcess;
using test_support::temporaryEntries;
using test_support::valueAfter;
using test_support::writeFile;

namespace {

const char kPrompt[] = "Supply the destination directory for the Java Virtual Machine:";
const char kDone[] = "Tarnwick sample installer: done";

struct FileStamp {
  ino_t inode = 0;
  long long changed = 0;
};

FileStamp stampOf(const fs::path& path) {
  struct stat status;
  FileStamp stamp;
  if (stat(path.c_str(), &status) == 0) {
    stamp.inode = status.st_ino;
    stamp.changed = static_cast<long long>(status.st_ctim.tv_sec) * 1000000000LL +
                    status.st_ctim.tv_nsec;
  }
  return stamp;
}

class BundledRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    destination_ = root_ / "runtime";
    for (const fs::path& dir : {root_ / "tmp", destination_}) fs::create_directory(dir);

    // The example's description, its hint pointing at this test's destination.
    std::string description = readFile(fs::path(EXAMPLE_DIR) / "jvm-runtime.tag");
    const std::string hint = "/opt/tarnwick/runtime";
    ASSERT_TRUE(contains(description, hint));
    description.replace(description.find(hint), hint.size(), destination_.string());
    writeFile(root_ / "jvm-runtime.tag", description);

    installer_ = (root_ / "bundled-installer").string();
    ProcessResult packed = runProcess(
        LAUNCHER_PACK_BINARY,
        {LAUNCHER_PACK_BINARY, "create", "-o", installer_, LAUNCHER_BINARY,
         "instructions:1:" EXAMPLE_DIR "/instructions.tag",
         "jvm:10:" + (root_ / "jvm-runtime.tag").string(),
         "launch-script:20:" EXAMPLE_DIR "/launch.tag", "classpath-jar:30:" SAMPLE_JAR,
         "verify-jar:40:" VERIFY_JAR, "jvm-installer:50:" RUNTIME_INSTALLER},
        environmentWith({}));
    ASSERT_EQ(packed.status, 0) << packed.err;
  }


  ProcessResult runInstaller(const std::string& log, const std::string& input) {
    return runProcess(installer_, {installer_, "-tw:log", (root_ / log).string(), "hello"},
                      environmentWith({{"LANG", "C"}, {"TMPDIR", (root_ / "tmp").c_str()}}),
                      root_.string(), input);
  }

  test_support::ScratchDirectory scratch_{"bundled-runtime-test-"};
  fs::path root_;
  fs::path destination_;
  std::string installer_;
};

TEST_F(BundledRuntimeTest, FirstRunUnpacksTheRuntimeTheSecondUsesIt) {
  ProcessResult first = runInstaller("first.log", destination_.string() + "\n");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_TRUE(contains(first.out, kPrompt)) << first.out;
  EXPECT_TRUE(contains(first.out, kDone)) << first.out;
  // No JVM of this machine was taken: the one found is the bundled runtime, just unpacked.
  EXPECT_TRUE(contains(readFile(root_ / "first.log"), "No matching JVM was found."));
  EXPECT_EQ(valueAfter(first.out, "  java.home:"), destination_.string()) << first.out;
  EXPECT_EQ(valueAfter(first.out, "  sample.jvm.file:"), (destination_ / "jvm").string());
  EXPECT_TRUE(fs::is_regular_file(destination_ / "bin/java"));
  EXPECT_FALSE(fs::exists(destination_ / "install-runtime")) << "the installer is removed";
  const std::string description = readFile(destination_ / "jvm");
  EXPECT_TRUE(contains(description, "JVM_HOME:  " + destination_.string())) << description;
  EXPECT_TRUE(temporaryEntries(root_ / "tmp").empty());
  const FileStamp modules = stampOf(destination_ / "lib/modules");
  ASSERT_NE(modules.inode, 0u);

  ProcessResult second = runInstaller("second.log", "");
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_FALSE(contains(second.out, kPrompt)) << second.out;
  EXPECT_EQ(occurrences(second.out, kDone), 1) << second.out;
  EXPECT_EQ(valueAfter(second.out, "  java.home:"), destination_.string()) << second.out;
  const std::string log = readFile(root_ / "second.log");
  EXPECT_TRUE(contains(log, "Matching JVM home is " + destination_.string())) << log;
  // Not unpacked again: the runtime's files are the ones the first run wrote.
  const FileStamp again = stampOf(destination_ / "lib/modules");
  EXPECT_EQ(again.inode, modules.inode);
  EXPECT_EQ(again.changed, modules.changed);
  EXPECT_FALSE(fs::exists(destination_ / "install-runtime"));
  EXPECT_TRUE(temporaryEntries(root_ / "tmp").empty());
}

TEST_F(BundledRuntimeTest, NoAnswerInstallsNothing) {
  ProcessResult run = runInstaller("run.log", "\n");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, kPrompt)) << run.out;
  EXPECT_FALSE(contains(run.out, kDone)) << run.out;
  EXPECT_TRUE(fs::is_empty(destination_));
  EXPECT_TRUE(temporaryEntries(root_ / "tmp").empty());
}

}  // namespace
