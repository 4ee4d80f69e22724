/*
 * Checks how the launcher picks a temporary directory, creates and lists entries in it, and
 * deletes them at clean-up. The launcher keeps this state in static members of PlatformImpl and
 * Launcher, so the fixture resets them around each test, and the tests read and set them directly.
 * A typical test builds a scratch tree, sets the directory option or TMPDIR, creates an entry,
 * then compares its parent directory, the clean-up lists and the log text. Cases that need other
 * privileges or mounts run in a child and hand their result back as text.
 */
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/scratch_directory.h"

using test_support::LogCapture;
using test_support::ScopedEnv;
using test_support::ScratchDirectory;

namespace {

// Each test starts with empty clean-up lists, the default temporary directory and a log file
// of its own, and puts the launcher's state back afterwards.
class TempFilesTest : public ::testing::Test {
 protected:
  // Resetting on both sides keeps a test independent of what ran before it and leaves nothing
  // behind for later code in the same process, because the static members outlive the fixture
  // object.
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    // Clearing the lists only forgets the entries; the files stay on disk. A test that creates
    // something in a shared directory such as /var/tmp therefore has to unlink it or call
    // cleanup() itself.
    PlatformImpl::m_sdqCreatedFiles.clear();
    PlatformImpl::m_sdqCreatedDrs.clear();
    // Assigned directly because setSystemTempDir("") leaves the previous directory in place and so
    // could not restore the default.
    PlatformImpl::m_tempDir = "";
    PlatformImpl::m_deleteLauncher = false;
    Launcher::m_launcherFileName = "";
  }
  // The log lines written so far, without the separator line.
  std::string logged() { return m_log.text(); }

  // Declaration order matters: m_log takes its path from m_tree, so the tree has to be constructed
  // first, and it is destroyed after the log.
  ScratchDirectory m_tree{"platform-test-", true};
  LogCapture m_log{m_tree.path("launcher.log")};
  // Null unsets TMPDIR, so a value from the environment of the test run cannot decide where
  // entries are created.
  ScopedEnv m_tmpdir{"TMPDIR", nullptr};
};

// stat follows links, so a link to a directory counts as one; a missing path gives false.
bool isDir(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The -1 for a path that cannot be examined keeps a missing file apart from an empty one, which
// gives 0.
off_t fileSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Purely textual: "/var/tmp/twjab" gives "/var/tmp" here and "twjab" from baseOf. Nothing is
// looked up on disk, so both still work after the file has been unlinked.
std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string baseOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST_F(TempFilesTest, SystemTempDirectoryDefaultsAndAcceptsOnlyDirectories) {
  EXPECT_STREQ(PlatformImpl::getSystemTempDirectory().c_str(), "/var/tmp/");
  std::string dir = m_tree.directory("temp");
  PlatformImpl::setSystemTempDir(dir.c_str());
  EXPECT_EQ(PlatformImpl::getSystemTempDirectory().c_str(), dir);  // no separator added
  // A plain file, a missing path and an empty string are ignored without an exception, so the
  // directory set before them must still be the answer.
  PlatformImpl::setSystemTempDir(m_tree.write("plain").c_str());
  PlatformImpl::setSystemTempDir(m_tree.path("missing").c_str());
  PlatformImpl::setSystemTempDir("");
  EXPECT_EQ(PlatformImpl::getSystemTempDirectory().c_str(), dir);
  // A link to a directory is followed.
  std::string link = m_tree.symlink("link", dir);
  // The link's own path is kept, not the path of its target.
  PlatformImpl::setSystemTempDir(link.c_str());
  EXPECT_EQ(PlatformImpl::getSystemTempDirectory().c_str(), link);
}

TEST_F(TempFilesTest, TempFilesAreNewEmptyAndListed) {
  PlatformImpl::setSystemTempDir(m_tree.directory("temp").c_str());
  std::string first = PlatformImpl::createTempFile().c_str();
  std::string second = PlatformImpl::createTempFile().c_str();
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(parentOf(path), m_tree.path("temp"));
    EXPECT_EQ(baseOf(path).compare(0, 3, "twj"), 0) << path;
    EXPECT_EQ(fileSize(path), 0) << path;
  }
  // An assertion that ends the test, since the at() calls below need both entries to be present.
  ASSERT_EQ(PlatformImpl::m_sdqCreatedFiles.count, 2);
  EXPECT_EQ(PlatformImpl::m_sdqCreatedFiles.at(0).c_str(), first);
  EXPECT_EQ(PlatformImpl::m_sdqCreatedFiles.at(1).c_str(), second);
}

TEST_F(TempFilesTest, TempDirectoriesAreNewAndListed) {
  // The trailing separator is the point of this setup: a second one would give "temp//twj...",
  // whose parentOf is "temp/" and not "temp".
  PlatformImpl::setSystemTempDir((m_tree.directory("temp") + "/").c_str());
  std::string first = PlatformImpl::createTempSubDirectory().c_str();
  std::string second = PlatformImpl::createTempSubDirectory().c_str();
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(parentOf(path), m_tree.path("temp")) << "one separator between the parts";
    EXPECT_EQ(baseOf(path).compare(0, 3, "twj"), 0) << path;
    EXPECT_TRUE(isDir(path)) << path;
  }
  ASSERT_EQ(PlatformImpl::m_sdqCreatedDrs.count, 2);
  EXPECT_EQ(PlatformImpl::m_sdqCreatedDrs.at(1).c_str(), second);
}

TEST_F(TempFilesTest, TheDirectoryGivenComesFirstThenTmpdir) {
  struct DirCase {
    const char* name;
    std::string given;   // the temporary-directory option; empty: not given
    std::string tmpdir;  // empty: unset
    std::string expectedParent;
  };
  // The rows are evaluated from top to bottom, so directory() in the first row has already created
  // "own" and "fromenv" when later rows name them with path().
  const DirCase cases[] = {
      {"given and TMPDIR usable: the one given", m_tree.directory("own"),
       m_tree.directory("fromenv"), m_tree.path("own")},
      {"given, TMPDIR unset", m_tree.path("own"), "", m_tree.path("own")},
      {"given but removed since: TMPDIR", m_tree.path("gone"), m_tree.path("fromenv"),
       m_tree.path("fromenv")},
      {"not given: TMPDIR", "", m_tree.path("fromenv"), m_tree.path("fromenv")},
      {"not given, TMPDIR missing", "", m_tree.path("nothere"), "/var/tmp"},
      {"not given, TMPDIR a file", "", m_tree.write("afile"), "/var/tmp"},
      {"not given, TMPDIR unset", "", "", "/var/tmp"},
  };
  m_tree.directory("gone");
  for (const DirCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Returns to the default directory, so that a row with no directory given does not inherit the
    // one from the row before.
    reset();
    if (!c.given.empty()) PlatformImpl::setSystemTempDir(c.given.c_str());
    rmdir(m_tree.path("gone").c_str());
    ScopedEnv tmpdir("TMPDIR", c.tmpdir.empty() ? nullptr : c.tmpdir.c_str());
    const std::string file = PlatformImpl::createTempFile().c_str();
    EXPECT_EQ(parentOf(file), c.expectedParent);
    // Removed by hand because the next reset() drops the file from the list, and several rows
    // create theirs in the real /var/tmp.
    unlink(file.c_str());
  }
}

TEST_F(TempFilesTest, DirectoriesThatAClassPathCannotTakeArePassedOverOrRefused) {
  // A colon separates the entries of a Unix class path, so a directory with one in its name would
  // be read as two entries.
  for (const char* name : {"with:colon", "with\nline feed"}) {
    SCOPED_TRACE(name);
    reset();
    const std::string bad = m_tree.directory(name);
    {
      // From TMPDIR: passed over, and the log says why.
      ScopedEnv tmpdir("TMPDIR", bad.c_str());
      const std::string file = PlatformImpl::createTempFile().c_str();
      EXPECT_EQ(parentOf(file), "/var/tmp");
      unlink(file.c_str());
      // Searched for, not compared whole, because the log may still hold the warning of the
      // previous name. The path in the text ties the match to this round.
      EXPECT_NE(logged().find("WARNING: Temporary directory " + bad +
                              " (TMPDIR) passed over: its path holds a line feed or \":\", "
                              "which a Java class path cannot take"),
                std::string::npos)
          << logged();
    }
    // Given with the option: refused with a message, the previous directory kept.
    try {
      // Unlike a missing path or a plain file, which the setter ignores, such a directory raises
      // an exception.
      PlatformImpl::setSystemTempDir(bad.c_str());
      ADD_FAILURE() << "no exception";
    } catch (const LauncherException& e) {
      EXPECT_EQ(std::string(e.message.c_str()),
                "The temporary directory given with -tw:tempdir cannot be used: " + bad +
                    ": its path holds a line feed or \":\", which a Java class path cannot "
                    "take.");
    }
    // Still the default from reset(): the refused value must not have been stored before the
    // exception was thrown.
    EXPECT_STREQ(PlatformImpl::getSystemTempDirectory().c_str(), "/var/tmp/");
  }
}

TEST_F(TempFilesTest, RelativeDirectoriesGiveAbsolutePathsThatOutliveAChangeOfDirectory) {
  // A launch may change the launcher's working directory before the clean-up runs.
  struct RelativeCase {
    const char* name;
    const char* tmpdir;   // null: unset
    const char* tempDir;  // the temporary-directory option
    const char* expectedParent;
  };
  // The TMPDIR rows pass the default directory as the option, and TMPDIR is still expected to win
  // over it.
  const RelativeCase cases[] = {
      {"relative TMPDIR", "fromenv", "/var/tmp/", "fromenv"},
      {"relative temporary directory", nullptr, "own", "own"},
      {"relative with a trailing separator", "fromenv/", "/var/tmp/", "fromenv"},
  };
  m_tree.directory("fromenv");
  m_tree.directory("own");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  std::string start = m_tree.path();
  for (const RelativeCase& c : cases) {
    // Relative names are resolved against the scratch tree, and the previous round ended in "/",
    // so each round has to come back here first.
    ASSERT_EQ(chdir(start.c_str()), 0);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    PlatformImpl::setSystemTempDir(c.tempDir);
    std::string file = PlatformImpl::createTempFile().c_str();
    std::string dir = PlatformImpl::createTempSubDirectory().c_str();
    EXPECT_EQ(parentOf(file), m_tree.path(c.expectedParent)) << c.name;
    EXPECT_EQ(parentOf(dir), m_tree.path(c.expectedParent)) << c.name;
    // From here a listed path such as "fromenv/twjab" would point below "/" and cleanup would miss
    // the file. Only paths made absolute at creation still lead to it.
    ASSERT_EQ(chdir("/"), 0);
    PlatformImpl::cleanup();
    EXPECT_NE(access(file.c_str(), F_OK), 0) << c.name;
    EXPECT_NE(access(dir.c_str(), F_OK), 0) << c.name;
    EXPECT_EQ(logged(), "") << c.name;
    // cleanup() leaves its lists filled, so without this the next round would try to delete the
    // same entries again and log warnings.
    reset();
  }
  // The working directory belongs to the whole process, so later tests would otherwise run in "/".
  EXPECT_EQ(chdir(saved), 0);
}

TEST_F(TempFilesTest, UnusableTempDirectoryFallsBackToVarTmp) {
  std::string own = m_tree.directory("own");
  PlatformImpl::setSystemTempDir(own.c_str());
  // Removed only after the setter has accepted it, so the directory has to be checked again at
  // creation. With TMPDIR unset, /var/tmp is the next choice.
  rmdir(own.c_str());
  std::string path = PlatformImpl::createTempFile().c_str();
  EXPECT_EQ(parentOf(path), "/var/tmp");
  PlatformImpl::cleanup();
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(TempFilesTest, TmpIsTheLastChoice) {
  // /var/tmp is made read-only for one process only: a mount namespace of its own, where a
  // read-only file system covers it. Only a privileged process may do that.
  int status = -1;
  // The child reports through its exit status and its output: status 2 means the mounts could not
  // be set up and the test is skipped, otherwise the text is the directory chosen.
  std::string result = runInChildProcess(
      [] {
        if (unshare(CLONE_NEWNS) != 0) {
          std::printf("no mount namespace: %s", std::strerror(errno));
          _exit(2);
        }
        // Nothing mounted here may reach the other processes of the machine.
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/var/tmp", "tmpfs", MS_RDONLY, nullptr) != 0) {
          std::printf("no private read-only mount: %s", std::strerror(errno));
          _exit(2);
        }
        // Set directly, since setSystemTempDir would ignore a path that does not exist and the
        // first choice would not be exercised.
        PlatformImpl::m_tempDir = "/nonexistent/temp";
        std::string made = PlatformImpl::createTempFile().c_str();
        // /tmp is not covered by a mount here, so the file lies in the machine's real directory
        // and would stay there.
        unlink(made.c_str());
        std::printf("%s", parentOf(made).c_str());
        // _exit does not flush stdio buffers, so without this the parent could receive no text.
        std::fflush(stdout);
        _exit(0);
      },
      &status);
  if (status == 2) GTEST_SKIP() << result;
  EXPECT_EQ(result, "/tmp");
}

TEST_F(TempFilesTest, WithoutAUsableDirectoryTheMessageNamesEachOneTried) {
  // /var/tmp and /tmp are made read-only for one process only, as above.
  const std::string missing = m_tree.path("missing");
  // Exists but is not a directory, which makes the reason for TMPDIR ENOTDIR, distinct from the
  // ENOENT of the missing option directory.
  const std::string file = "/dev/null";
  int status = -1;
  std::string result = runInChildProcess(
      [&] {
        if (unshare(CLONE_NEWNS) != 0) {
          std::printf("no mount namespace: %s", std::strerror(errno));
          _exit(2);
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/var/tmp", "tmpfs", MS_RDONLY, nullptr) != 0 ||
            mount("tmpfs", "/tmp", "tmpfs", MS_RDONLY, nullptr) != 0) {
          std::printf("no private read-only mount: %s", std::strerror(errno));
          _exit(2);
        }
        PlatformImpl::m_tempDir = missing.c_str();
        // Changes the environment of the child alone, so nothing has to be restored.
        setenv("TMPDIR", file.c_str(), 1);
        try {
          PlatformImpl::createTempSubDirectory();
          std::printf("created");
        } catch (const LauncherException& e) {
          std::printf("%s", e.message.c_str());
        }
        std::fflush(stdout);
        _exit(0);
      },
      &status);
  if (status == 2) GTEST_SKIP() << result;
  // The expected text also fixes the order of the choices: the option, TMPDIR, /var/tmp/, /tmp,
  // each with its own error. The two read-only mounts give EROFS.
  EXPECT_EQ(result, "No usable temporary directory. Tried: " + missing + " (-tw:tempdir): " +
                        std::strerror(ENOENT) + ", " + file + " (TMPDIR): " +
                        std::strerror(ENOTDIR) + ", /var/tmp/: " + std::strerror(EROFS) +
                        ", /tmp: " + std::strerror(EROFS) + ".");
}

TEST_F(TempFilesTest, UnwritableDirectoriesArePassedOver) {
  // Only an unprivileged process can be kept out of a directory.
  std::string locked = m_tree.directory("locked");
  // Readable and searchable but not writable. Root is not held back by these bits, hence the
  // unprivileged child.
  chmod(locked.c_str(), 0555);
  std::string result = runUnprivileged([&] {
    ScopedEnv tmpdir("TMPDIR", locked.c_str());
    // The option and TMPDIR both name the locked directory, so two choices have to be passed over
    // before /var/tmp is reached.
    PlatformImpl::m_tempDir = locked.c_str();
    try {
      std::string made = PlatformImpl::createTempFile().c_str();
      unlink(made.c_str());
      return parentOf(made);
    } catch (const LauncherException& e) {
      return std::string("threw: ") + e.message.c_str();
    }
  });
  EXPECT_EQ(result, "/var/tmp");
}

TEST_F(TempFilesTest, CreationFailuresRaise) {
  // A directory whose path leaves no room for the entry's name: it can be used, but nothing
  // can be created in it.
  std::string relative(200, 'd');
  while (m_tree.path(relative).size() < 3880) relative += "/" + std::string(200, 'd');
  // Brings the path to exactly 4090 characters. The loop ends between 3880 and 4080, so this last
  // name has 9 to 209 characters, within the usual limit of 255 for one name. Adding "/twjXXXXXX"
  // makes 4100, more than Linux's PATH_MAX of 4096 allows.
  relative += "/" + std::string(4090 - m_tree.path(relative).size() - 1, 'e');
  std::string deep = m_tree.directory(relative);
  PlatformImpl::setSystemTempDir(deep.c_str());
  // Had the setter ignored the directory, entries would be created elsewhere and the failures
  // below would not occur.
  ASSERT_EQ(PlatformImpl::getSystemTempDirectory().c_str(), deep);
  // The messages name the path and the system's description of the error.
  try {
    PlatformImpl::createTempSubDirectory();
    ADD_FAILURE() << "no exception";
  } catch (const LauncherException& e) {
    EXPECT_EQ(std::string(e.message.c_str()), "Error creating temporary directory " + deep +
                                                  "/twjXXXXXX: " +
                                                  std::strerror(ENAMETOOLONG));
  }
  try {
    PlatformImpl::createTempFile();
    ADD_FAILURE() << "no exception";
  } catch (const LauncherException& e) {
    EXPECT_EQ(std::string(e.message.c_str()),
              "Error creating tmp file " + deep + "/twjXXXXXX: " + std::strerror(ENAMETOOLONG));
  }
  // Counts are not negative, so a sum of 0 means that neither list took an entry for a failed
  // creation.
  EXPECT_EQ(PlatformImpl::m_sdqCreatedDrs.count + PlatformImpl::m_sdqCreatedFiles.count, 0);
}

TEST_F(TempFilesTest, CleanupDeletesFilesThenTreesAndLogsNothing) {
  PlatformImpl::setSystemTempDir(m_tree.directory("temp").c_str());
  std::string dir = PlatformImpl::createTempSubDirectory().c_str();
  std::string file = PlatformImpl::createTempFile().c_str();
  // write() takes a path relative to the tree, so the root and its separator are cut off: with
  // root "/r", "/r/temp/twjab" becomes "temp/twjab".
  m_tree.write(dir.substr(m_tree.path().size() + 1) + "/sub/member.jar", "data");
  std::string inside = dir + "/listed.txt";
  m_tree.write(inside.substr(m_tree.path().size() + 1), "x");
  // Listed on its own although it lies inside a listed directory. If the directories went first,
  // this file would already be gone and cleanup would log a warning, which the empty log below
  // rules out.
  PlatformImpl::addFileToCleanupList(inside.c_str());
  PlatformImpl::cleanup();
  EXPECT_NE(access(file.c_str(), F_OK), 0);
  EXPECT_NE(access(inside.c_str(), F_OK), 0);
  EXPECT_NE(access(dir.c_str(), F_OK), 0);
  EXPECT_EQ(logged(), "");
  EXPECT_EQ(PlatformImpl::m_sdqCreatedFiles.count, 2);  // the lists stay as they were
}

TEST_F(TempFilesTest, CleanupWarnsAboutAFileAlreadyGoneAndGoesOn) {
  std::string gone = m_tree.path("gone.txt");
  std::string kept = m_tree.write("kept.txt");
  // The missing file is listed first, so the deletion of the second one shows that the failure did
  // not end the clean-up.
  PlatformImpl::addFileToCleanupList(gone.c_str());
  PlatformImpl::addFileToCleanupList(kept.c_str());
  PlatformImpl::cleanup();
  EXPECT_EQ(logged(), "WARNING: Could not delete " + gone + " :  " + std::strerror(ENOENT) + "\n");
  EXPECT_FALSE(m_tree.exists("kept.txt"));
}

TEST_F(TempFilesTest, RemovingFromTheListsTakesTheFirstExactMatch) {
  PlatformImpl::addFileToCleanupList("/a/jvm");
  PlatformImpl::addFileToCleanupList("/a/jvm");
  PlatformImpl::addFileToCleanupList("/a/jvm2");
  // Only the beginning of the listed paths, so nothing is removed. The next call takes one of the
  // two equal entries, leaving "/a/jvm" and "/a/jvm2".
  PlatformImpl::removeFileFromCleanupList("/a/jv");
  PlatformImpl::removeFileFromCleanupList("/a/jvm");
  ASSERT_EQ(PlatformImpl::m_sdqCreatedFiles.count, 2);
  EXPECT_STREQ(PlatformImpl::m_sdqCreatedFiles.at(0).c_str(), "/a/jvm");
  EXPECT_STREQ(PlatformImpl::m_sdqCreatedFiles.at(1).c_str(), "/a/jvm2");

  PlatformImpl::m_sdqCreatedDrs.push_back("/t/twj1");
  // Paths are compared as text: the trailing separator is enough to prevent a match, though both
  // name the same directory.
  PlatformImpl::removeDirFromCleanupList("/t/twj1/");
  EXPECT_EQ(PlatformImpl::m_sdqCreatedDrs.count, 1);
  PlatformImpl::removeDirFromCleanupList("/t/twj1");
  EXPECT_EQ(PlatformImpl::m_sdqCreatedDrs.count, 0);
}

TEST_F(TempFilesTest, DeleteFileOnALinkToADirectoryRemovesOnlyTheLink) {
  m_tree.write("real/content.txt", "keep me");
  std::string link = m_tree.symlink("link", m_tree.path("real"));
  // Following the link would delete the contents of the real directory, which the last check reads
  // back.
  PlatformImpl::deleteFile(link.c_str());
  EXPECT_FALSE(m_tree.exists("link"));
  EXPECT_EQ(readFile(m_tree.path("real/content.txt")), "keep me");
}

TEST_F(TempFilesTest, UndeletableFileSparesTheDirectoriesAboveIt) {
  // top/ is open to everyone; top/locked/ belongs to the test and may not be changed by the
  // unprivileged child that deletes top.
  m_tree.write("top/a.txt");
  m_tree.write("top/other/b.txt");
  m_tree.write("top/lockedx/c.txt");  // a sibling whose name begins like the locked one
  std::string file = m_tree.write("top/locked/stuck.txt");
  std::string locked = m_tree.path("top/locked");
  // Deleting an entry needs write permission on the directory that holds it, so these are opened
  // to the child while "locked" is not.
  for (const char* dir : {"top", "top/other", "top/lockedx"}) chmod(m_tree.path(dir).c_str(), 0777);
  chmod(locked.c_str(), 0555);
  // The log is created in advance and made writable for everyone, because the unprivileged child
  // has to write its warnings to it.
  m_tree.write("launcher.log");
  chmod(m_log.file().c_str(), 0666);
  runUnprivileged([&] {
    PlatformImpl::deleteFile(m_tree.path("top").c_str());
    return std::string();
  });
  // The file fails with EACCES and its directory, still holding it, with ENOTEMPTY. There is no
  // third line for "top": it is kept without a warning of its own.
  EXPECT_EQ(logged(), "WARNING: Could not delete " + file + " :  " + std::strerror(EACCES) +
                          "\nWARNING: Could not delete " + locked + " :  " +
                          std::strerror(ENOTEMPTY) + "\n");
  EXPECT_TRUE(m_tree.exists("top/locked/stuck.txt"));
  EXPECT_FALSE(m_tree.exists("top/a.txt"));
  EXPECT_FALSE(m_tree.exists("top/other"));
  // A check by bare prefix would take "top/lockedx" for part of "top/locked" and spare it as well.
  EXPECT_FALSE(m_tree.exists("top/lockedx"));
}

TEST_F(TempFilesTest, DeleteLauncherRemovesTheFileAndItsEmptyDirectory) {
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape.
  std::string launcher = m_tree.write("embedded/launcher.bin", "\x7f" "ELF");
  Launcher::m_launcherFileName = launcher.c_str();
  PlatformImpl::m_deleteLauncher = true;
  PlatformImpl::cleanup();
  EXPECT_FALSE(m_tree.exists("embedded"));

  // A directory that still holds something stays, without complaint.
  launcher = m_tree.write("busy/launcher.bin");
  m_tree.write("busy/other");
  Launcher::m_launcherFileName = launcher.c_str();
  // Called directly, without cleanup(). The directory still holds "other", and the empty log below
  // shows that keeping it is not reported as a failure.
  PlatformImpl::deleteLauncher();
  EXPECT_FALSE(m_tree.exists("busy/launcher.bin"));
  EXPECT_TRUE(m_tree.exists("busy/other"));
  EXPECT_EQ(logged(), "");
}

TEST_F(TempFilesTest, DeleteLauncherIsNotPartOfCleanupUnlessAsked) {
  std::string launcher = m_tree.write("bin/launcher");
  Launcher::m_launcherFileName = launcher.c_str();
  // m_deleteLauncher is false after reset(), so knowing the launcher's file name is not enough for
  // cleanup to delete it.
  PlatformImpl::cleanup();
  EXPECT_TRUE(m_tree.exists("bin/launcher"));
}

}  // namespace
