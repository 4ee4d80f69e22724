/*
 * Exercises the file, environment, byte-order and free-space services of PlatformImpl against the
 * running system rather than against fakes. File tests work in a scratch directory, and the
 * environment tests put their variable in a known state through ScopedEnv first, since the
 * environment is shared by the whole process. The free-space tests depend on the machine, so they
 * use requests whose answer holds on nearly any disk.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/launcher_exception.h"
#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/scratch_directory.h"

using test_support::ScopedEnv;
using test_support::ScratchDirectory;

namespace {

TEST(ByteOrder, BigEndianNumbers) {
  struct LongCase {
    unsigned char bytes[4];
    long value;
  };
  // The first byte weighs most: 00 00 01 02 is 1 * 256 + 2 = 258. The top bit is the sign even
  // where long has 64 bits; without narrowing to 32 bits first, ff ff ff fe would give 4294967294
  // instead of -2.
  const LongCase longs[] = {
      {{0x00, 0x00, 0x01, 0x02}, 258},
      {{0x7f, 0xff, 0xff, 0xff}, 2147483647L},
      {{0x80, 0x00, 0x00, 0x00}, -2147483647L - 1},
      {{0xff, 0xff, 0xff, 0xfe}, -2},
  };
  for (const LongCase& c : longs) {
    char bytes[4];
    // The table holds unsigned bytes because 0xff in braces does not fit a signed char; the copy
    // supplies the writable char array that the call takes.
    std::memcpy(bytes, c.bytes, 4);
    EXPECT_EQ(PlatformImpl::convertToLong(bytes), c.value) << c.value;
  }
  struct ShortCase {
    unsigned char bytes[2];
    short value;
  };
  // In 01 80 the low byte has its top bit set. Read as a signed char it would spread ones over the
  // high byte and give -128 instead of 384.
  const ShortCase shorts[] = {{{0x01, 0x80}, 384}, {{0xff, 0xfe}, -2}, {{0x80, 0x00}, -32768}};
  for (const ShortCase& c : shorts) {
    char bytes[2];
    std::memcpy(bytes, c.bytes, 2);
    EXPECT_EQ(PlatformImpl::convertToShort(bytes), c.value) << c.value;
  }
}

TEST(FileServices, FileExistsFollowsLinks) {
  ScratchDirectory tree{"platform-test-", true};
  tree.write("present");
  tree.symlink("good", tree.path("present"));
  tree.symlink("dangling", tree.path("absent"));
  EXPECT_TRUE(PlatformImpl::fileExists(tree.path("present").c_str()));
  EXPECT_TRUE(PlatformImpl::fileExists(tree.path().c_str()));
  EXPECT_TRUE(PlatformImpl::fileExists(tree.path("good").c_str()));
  // The link itself exists, so a check with lstat would wrongly answer true here.
  EXPECT_FALSE(PlatformImpl::fileExists(tree.path("dangling").c_str()));
  EXPECT_FALSE(PlatformImpl::fileExists(tree.path("absent").c_str()));
  EXPECT_FALSE(PlatformImpl::fileExists(""));
}

TEST(FileServices, SetFileExecutableAddsExecuteForEveryone) {
  ScratchDirectory tree{"platform-test-", true};
  std::string path = tree.write("installer.bin");
  chmod(path.c_str(), 0640);
  PlatformImpl::setFileExecutable(path.c_str());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file-type bits that st_mode also carries. 0640 | 0111 is 0751: the old
  // permissions stay and each class gains execute.
  EXPECT_EQ(info.st_mode & 07777, 0751u);
  PlatformImpl::setFileExecutable(tree.path("absent").c_str());  // nothing happens
  EXPECT_FALSE(tree.exists("absent"));
}

TEST(FileServices, EnvironmentVariables) {
  ScopedEnv unset("PLATFORM_TEST_VAR", nullptr);
  EXPECT_STREQ(PlatformImpl::getEnvironmentVariable("PLATFORM_TEST_VAR").c_str(), "");
  PlatformImpl::setEnvironmentVariable("PLATFORM_TEST_VAR", "a=b c");
  EXPECT_STREQ(PlatformImpl::getEnvironmentVariable("PLATFORM_TEST_VAR").c_str(), "a=b c");
  PlatformImpl::setEnvironmentVariable("PLATFORM_TEST_VAR", "");
  // An empty value reads just like the unset variable above, so only getenv can tell the two
  // apart.
  EXPECT_STREQ(PlatformImpl::getEnvironmentVariable("PLATFORM_TEST_VAR").c_str(), "");
  EXPECT_NE(std::getenv("PLATFORM_TEST_VAR"), nullptr);  // set, but empty
}

TEST(FileServices, BadEnvironmentNameIsLoggedAndChangesNothing) {
  test_support::LogCapture log;
  // Taken as a plain "name=value" text, the call below would define PLATFORM as "X=1", so PLATFORM
  // must be unset beforehand for the check to mean anything.
  ScopedEnv unset("PLATFORM", nullptr);
  PlatformImpl::setEnvironmentVariable("PLATFORM=X", "1");
  EXPECT_EQ(std::getenv("PLATFORM"), nullptr);
  EXPECT_NE(log.contents().find("WARNING: Could not set environment variable PLATFORM=X: "),
            std::string::npos);
}

TEST(FileServices, PlatformConstants) {
  EXPECT_STREQ(PlatformImpl::getPathSeparator().c_str(), "/");
  EXPECT_STREQ(PlatformImpl::getPlatformHint("SOLARIS_HINT").c_str(), "");
  StringDeque roots;
  // An entry already in the list shows that the roots are appended and the caller's own are kept.
  roots.push_back("/already");
  PlatformImpl::getJVMSearchPartitions(roots);
  ASSERT_EQ(roots.count, 2);
  EXPECT_STREQ(roots.at(1).c_str(), "/");
}

// Free space of the file system holding path, as unprivileged users see it.
double available(const char* path) {
  struct statvfs stats;
  // ASSERT_EQ cannot be used here, since it returns without a value and this function returns a
  // double.
  EXPECT_EQ(statvfs(path, &stats), 0);
  return static_cast<double>(stats.f_frsize) * static_cast<double>(stats.f_bavail);
}

TEST(FreeSpace, ComparesWithTheSpaceLeft) {
  ScratchDirectory tree{"platform-test-", true};
  SString dir(tree.path().c_str());
  EXPECT_TRUE(PlatformImpl::checkFreeSpace(dir, 0));
  // A request is rounded up to whole fragments: with fragments of 4096 bytes, 1 byte needs 4096
  // free.
  EXPECT_TRUE(PlatformImpl::checkFreeSpace(dir, 1));
  // A negative request counts as zero.
  EXPECT_TRUE(PlatformImpl::checkFreeSpace(dir, -5));
  // Where long has 32 bits, LONG_MAX is only about 2 GB and may well be free, so the refusal is
  // expected only when the space is smaller.
  if (available(tree.path().c_str()) < static_cast<double>(LONG_MAX)) {
    EXPECT_FALSE(PlatformImpl::checkFreeSpace(dir, LONG_MAX));
  }
}

TEST(FreeSpace, RelativeAndEmptyDirectoriesMeanTheCurrentDirectory) {
  ScratchDirectory tree{"platform-test-", true};
  std::string missing = "no/such/relative/dir";
  EXPECT_TRUE(PlatformImpl::checkFreeSpace("", 1));
  EXPECT_TRUE(PlatformImpl::checkFreeSpace(missing.c_str(), 1));  // not examined itself
  try {
    // An absolute path is examined as given, so a missing one makes statvfs fail, and the
    // exception carries the system's text for that error.
    PlatformImpl::checkFreeSpace(tree.path("absent").c_str(), 1);
    ADD_FAILURE() << "no exception";
  } catch (const LauncherException& e) {
    EXPECT_STREQ(e.message.c_str(), std::strerror(ENOENT));
  }
}

}  // namespace
