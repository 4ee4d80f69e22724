// InstallDestination: the directory of an INSTALL_JVM that the user names, made with its
// parents, checked for writing, and taken back when the installation fails.
#include "driver/install_destination.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/launcher_exception.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/scratch_directory.h"

using test_support::ScratchDirectory;

namespace {

// The failure's message, or "" when the destination was prepared.
std::string prepare(const std::string& directory, std::vector<std::string>* created = nullptr) {
  try {
    // The class has no destructor that removes anything, so the directories are still there for
    // the caller's checks after this object is gone.
    InstallDestination destination{SString(directory.c_str())};
    if (created) {
      // Copied out here because the list ends with the destination.
      for (long i = 0; i < destination.created().count; ++i)
        created->push_back(destination.created().at(i).c_str());
    }
    return "";
  } catch (const LauncherException& e) {
    return e.message.c_str();
  }
}

// stat() follows links, as it does in the constructor, so a link to a directory counts as one.
bool isDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

TEST(InstallDestination, MakesTheDirectoryWithItsMissingParents) {
  ScratchDirectory tree{"platform-test-", true};
  // Three levels are missing below the tree, two of them with a blank in the name. The list must
  // hold all three, outermost first.
  const std::string target = tree.path("with blank/a b/runtime");
  std::vector<std::string> created;
  EXPECT_EQ(prepare(target, &created), "");
  EXPECT_TRUE(isDirectory(target));
  EXPECT_EQ(created, (std::vector<std::string>{tree.path("with blank"), tree.path("with blank/a b"),
                                               target}));
  created.clear();
  // The part before the trailing separator is found to exist, and the round for the separator
  // itself is skipped, so nothing is made.
  EXPECT_EQ(prepare(target + "/", &created), "") << "an existing directory is used as it is";
  EXPECT_TRUE(created.empty());
}

TEST(InstallDestination, FailuresNameTheDirectoryAndTheSystemsReason) {
  ScratchDirectory tree{"platform-test-", true};
  const std::string file = tree.write("plain", "x");
  // Longer than the 255 bytes that common file systems allow for a name. stat() then fails with
  // something other than ENOENT, and the constructor gives up before mkdir().
  const std::string tooLong(300, 'n');
  struct FailureCase {
    const char* name;
    std::string directory;
    std::string message;
  };
  // When the failing component is the whole path, the reason stands alone. When it lies further
  // up, the message names that component before the reason, as in the second and third cases.
  const FailureCase cases[] = {
      {"a file of that name", file,
       "The directory " + file + " cannot be created: " + std::strerror(EEXIST) + "."},
      {"a file on the way", file + "/runtime",
       "The directory " + file + "/runtime cannot be created: " + file + ": " +
           std::strerror(ENOTDIR) + "."},
      {"a name the file system refuses", tree.path("made/" + tooLong + "/runtime"),
       "The directory " + tree.path("made/" + tooLong + "/runtime") + " cannot be created: " +
           tree.path("made/" + tooLong) + ": " + std::strerror(ENAMETOOLONG) + "."},
  };
  for (const FailureCase& c : cases) {
    EXPECT_EQ(prepare(c.directory), c.message) << c.name;
  }
  // What was made on the way to a failure is taken back.
  EXPECT_FALSE(tree.exists("made"));
}

TEST(InstallDestination, DirectoriesTheUserCannotWriteFail) {
  ScratchDirectory tree{"platform-test-", true};
  const std::string locked = tree.directory("locked");
  // Leaves reading and searching but no writing, so stat() works below it and mkdir() does not.
  chmod(locked.c_str(), 0555);
  // Only an unprivileged process is kept out of a directory.
  const std::string results = runUnprivileged([&] {
    // Two different checks are reached: the missing subdirectory fails in mkdir(), while the
    // existing directory passes the loop and fails in access() at the end.
    return prepare(locked + "/runtime") + "\n" + prepare(locked) + "\n";
  });
  EXPECT_EQ(results, "The directory " + locked + "/runtime cannot be created: " +
                         std::strerror(EACCES) + ".\nThe directory " + locked +
                         " cannot be written to: " + std::strerror(EACCES) + ".\n");
}

TEST(InstallDestination, RemoveCreatedTakesBackOnlyEmptyDirectoriesItMade) {
  ScratchDirectory tree{"platform-test-", true};
  tree.directory("existing");
  {
    // Makes "new" and "new/runtime". "existing" was there before, is not in the list, and so
    // stays.
    InstallDestination destination{SString(tree.path("existing/new/runtime").c_str())};
    destination.removeCreated();
  }
  EXPECT_TRUE(tree.exists("existing"));
  EXPECT_FALSE(tree.exists("existing/new"));
  {
    InstallDestination destination{SString(tree.path("existing/kept/runtime").c_str())};
    // With this file inside, rmdir() fails on "runtime" and the removal stops there, without
    // trying "kept".
    tree.write("existing/kept/runtime/left by the installer");
    destination.removeCreated();
  }
  EXPECT_TRUE(tree.exists("existing/kept/runtime/left by the installer"));
  {
    // A directory that an installer moved away is passed over; its parents still go.
    InstallDestination destination{SString(tree.path("existing/moved/runtime").c_str())};
    // rmdir() in removeCreated() now reports ENOENT for "runtime", which does not stop the walk up
    // to "moved".
    rmdir(tree.path("existing/moved/runtime").c_str());
    destination.removeCreated();
  }
  EXPECT_FALSE(tree.exists("existing/moved"));
}

}  // namespace
