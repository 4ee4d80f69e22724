// Loading the running executable's archive: the trailer, the index, the log, the lookups.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "core/launcher_exception.h"
#include "driver/launcher.h"
#include "driver/launcher_input_files.h"
#include "platform/platform_impl.h"
#include "support/log_capture.h"
#include "support/scratch_directory.h"

namespace {

using archive_test::buildArchive;
using archive_test::Bytes;
using archive_test::exists;
using archive_test::Member;
using archive_test::readFile;
using archive_test::writeFile;
using test_support::LogCapture;
using test_support::ScratchDirectory;

// Loads small hand-built archives inside the test process and checks the index, the log, the error
// messages and the state left after a failure. The base fixture points the static
// Launcher::m_launcherFileName at a scratch file, so load() reads the bytes a test has just
// written instead of the running executable. A test therefore writes the launcher file first, then
// creates a LauncherInputFiles object and loads it. The derived fixture also moves the process
// into an empty directory, because extractAll() writes to the current one.
const char kSeparator[] = "------------------\n";

class LauncherInputFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launcher::m_launcherFileName = dir.path("launcher").c_str();
  }
  // The name is static and would otherwise still point into this test's scratch directory when the
  // next test runs.
  void TearDown() override { Launcher::m_launcherFileName = SString(); }

  void writeLauncher(const std::string& bytes) { writeFile(dir.path("launcher"), bytes); }
  std::string log() { return m_log.contents(); }

  // The message of the LauncherException that load(false) throws, or "(none)".
  std::string loadFailure(LauncherInputFiles& files) {
    // Only LauncherException is turned into text; another exception type escapes and fails the
    // test.
    try {
      // With false only the trailer and the index are read; no scripts or JVM files are built.
      files.load(false);
    } catch (const LauncherException& e) {
      return e.message.c_str();
    }
    return "(none)";
  }

  // Must be declared before m_log, whose initializer asks it for a path; it is then also destroyed
  // after m_log.
  ScratchDirectory dir{"archive-test-"};
  LogCapture m_log{dir.path("launcher.log")};
};

TEST_F(LauncherInputFilesTest, LoadsTheIndexAndLogsEveryEntry) {
  // "#!launcher" is 10 bytes long, so the first member starts at offset 10. Its 9 bytes put the
  // second at 19. The id -3 shows that negative ids are kept as they are.
  writeLauncher(buildArchive("#!launcher", {{5, 10, "verify.jar", "jar bytes"},
                                            {4, -3, "jre.bin", std::string(300, 'j')}}));
  LauncherInputFiles files;
  EXPECT_EQ(loadFailure(files), "(none)");
  EXPECT_TRUE(files.m_loaded);
  ASSERT_EQ(files.m_fileIndex.count, 2);
  EXPECT_EQ(log(), std::string(kSeparator) +
                       "file type: 5\n  file id: 10\n  length: 9\n  offset: 10\n"
                       "  file name: verify.jar\n"
                       "file type: 4\n  file id: -3\n  length: 300\n  offset: 19\n"
                       "  file name: jre.bin\n");
  EXPECT_EQ(files.m_instructions, nullptr);
  EXPECT_EQ(files.m_launchScript, nullptr);
}

// The offset 00 00 10 00 is hexadecimal 1000, which is 4096, the length of the filler. Its bytes
// are built with an explicit length of 4, since a C string would end at the first zero byte.
TEST_F(LauncherInputFilesTest, TrailerPointsAtTheIndex) {
  // The last 8 bytes 00 00 10 00 CA 82 CA 82 put the index at offset 4096.
  std::string bytes =
      std::string(4096, '\x7F') +
      Bytes().be32(1).entry(6, 1, 5, 0, "app.zip").raw(std::string("\x00\x00\x10\x00", 4)).str() +
      "\xCA\x82\xCA\x82";
  writeLauncher(bytes);
  LauncherInputFiles files;
  EXPECT_EQ(loadFailure(files), "(none)");
  ASSERT_EQ(files.m_fileIndex.count, 1);
  EXPECT_STREQ(files.getFileAt(0)->m_fileName.c_str(), "app.zip");
}

TEST_F(LauncherInputFilesTest, ExecutableWithoutArchiveLoadsAsEmpty) {
  // "program" is 7 bytes long, so trailer(7) points right behind it. The first identification
  // value differs from the valid one only in its last bit. "12345678" has the 8 bytes of a trailer
  // but not its identification, so it counts as a program without archive, not as an error.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"other identification value",
       "program" + Bytes().be32(1).entry(0, 1, 0, 0, "i.tag").trailer(7, 0xCA82CA83u).str()},
      {"plain program", "a program without any archive behind it"},
      {"exactly a trailer's size", "12345678"},
      {"file count of 0", "program" + Bytes().be32(0).trailer(7).str()},
  };
  for (const Case& c : cases) {
    writeLauncher(c.bytes);
    LauncherInputFiles files;
    EXPECT_EQ(loadFailure(files), "(none)") << c.name;
    EXPECT_TRUE(files.m_loaded) << c.name;
    EXPECT_EQ(files.m_fileIndex.count, 0) << c.name;
    // Checked in every pass: an empty archive must not even cause a separator line.
    EXPECT_FALSE(exists(dir.path("launcher.log"))) << c.name << ": nothing logged";
  }
}

TEST_F(LauncherInputFilesTest, FailureLeavesTheArchiveUnloaded) {
  const std::string entry = Bytes().entry(3, 1, 4, 0, "a.jar").str();
  // "CA82CA8" is 7 bytes, one short of a trailer. The offset FFFFFFFF is -1 as a signed 32-bit
  // number. The offset 4096 lies behind the end of an 8-byte file, so the failure comes only when
  // the count is read.
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file at all
    const char* message;
    // Entries read before the fault stay in the index although m_loaded remains false; the bad
    // second entry leaves a count of 1.
    long entriesKept;
  } cases[] = {
      {"no executable", "", "Cannot open launcher file.", 0},
      {"shorter than a trailer", "CA82CA8", "Invalid launcher format.", 0},
      {"index before the file start", Bytes().be32(0).trailer(0xFFFFFFFFu).str(),
       "Invalid file index offset.", 0},
      {"index behind the file end", Bytes().trailer(4096).str(), "Unable to read the file count.",
       0},
      {"type 9 after a good entry",
       Bytes().be32(2).raw(entry).entry(9, 2, 0, 0, "b").trailer(0).str(),
       "Invalid file type in file index.", 1},
  };
  for (const Case& c : cases) {
    // Removes the file of the previous case, so that a case without bytes really finds no
    // executable.
    std::remove(dir.path("launcher").c_str());
    if (!c.bytes.empty()) writeLauncher(c.bytes);
    LauncherInputFiles files;
    EXPECT_EQ(loadFailure(files), c.message) << c.name;
    EXPECT_FALSE(files.m_loaded) << c.name;
    EXPECT_EQ(files.m_fileIndex.count, c.entriesKept) << c.name;
  }
}

TEST_F(LauncherInputFilesTest, CutIndexFieldFailsThroughTheLoad) {
  // An index cut off right before the trailer: the reader goes on into the trailer's bytes and
  // takes them as the entry (type 0 from the index offset's top byte, a file id from the
  // next four), so the file ends three bytes into the length.
  std::string bytes = std::string(20, 'L') + Bytes().be32(1).trailer(20).str();
  writeLauncher(bytes);
  LauncherInputFiles files;
  EXPECT_EQ(loadFailure(files), "Unable to load file length.");
  EXPECT_FALSE(files.m_loaded);
}

TEST_F(LauncherInputFilesTest, LoadsOnlyOnce) {
  writeLauncher(buildArchive("L", {{3, 1, "one.jar", "1"}}));
  LauncherInputFiles files;
  files.load(false);
  writeLauncher(buildArchive("L", {{3, 1, "one.jar", "1"}, {3, 2, "two.jar", "2"}}));
  // The file now holds two members, but m_loaded makes this call keep the index in memory; it may
  // open the file again only to check content.
  files.load(true);
  EXPECT_EQ(files.m_fileIndex.count, 1);
}

TEST_F(LauncherInputFilesTest, FindsEntriesByPositionAndById) {
  writeLauncher(buildArchive(
      "L", {{3, 7, "first.jar", "a"}, {1, 8, "jvm.tag", "b"}, {3, 7, "same-id.jar", "c"}}));
  LauncherInputFiles files;
  files.load(false);
  // With three entries, -1 and 3 are the nearest positions outside the range; both must give null.
  struct Position {
    long index;
    const char* name;  // null: no entry
  } positions[] = {{-1, nullptr}, {0, "first.jar"}, {2, "same-id.jar"}, {3, nullptr}};
  for (const Position& p : positions) {
    const FileIndexEntry* entry = files.getFileAt(p.index);
    if (p.name) {
      ASSERT_NE(entry, nullptr) << p.index;
      EXPECT_STREQ(entry->m_fileName.c_str(), p.name) << p.index;
    } else {
      EXPECT_EQ(entry, nullptr) << p.index;
    }
  }
  // Id 7 occurs at positions 0 and 2, and the search by id returns the earlier entry.
  ASSERT_NE(files.getFile(7), nullptr);
  EXPECT_STREQ(files.getFile(7)->m_fileName.c_str(), "first.jar") << "the first of two with id 7";
  EXPECT_STREQ(files.getFile(8)->m_fileName.c_str(), "jvm.tag");
  EXPECT_EQ(files.getFile(9), nullptr);
  EXPECT_EQ(files.getFile(-1), nullptr);
}

// Extracting everything into the working directory, with an input file for running it again.
class ExtractAllTest : public LauncherInputFilesTest {
 protected:
  void SetUp() override {
    LauncherInputFilesTest::SetUp();
    PlatformImpl::hideUI(0);
    // A fixed mask makes the permission checks independent of the caller's: 0777 becomes 0755 and
    // 0666 becomes 0644.
    previousMask = umask(022);
    // A subdirectory of its own keeps the launcher and its log out of the directory listings
    // below.
    target = dir.path("target");
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(target.c_str()), 0);
  }
  void TearDown() override {
    // Leaves the target before the scratch directory goes away with the fixture object. Directory
    // and mask belong to the whole process, so later tests depend on both being restored.
    EXPECT_EQ(chdir(previous), 0);
    umask(previousMask);
    LauncherInputFilesTest::TearDown();
  }

  std::string target;
  char previous[4096] = {};
  mode_t previousMask = 0;
};

TEST_F(ExtractAllTest, WritesEveryFileAndAnInputFileNamingTheScripts) {
  std::vector<Member> members = {
      {0, 1, "first.tag", "INSTRUCTIONS:\n  SET S1 = first\n/:\n"},
      {1, 2, "jdk11.tag", "JVM_EXE: bin/java\n"},
      {2, 3, "launch.tag", "DESC: Sample\n"},
      {0, 4, "second.tag", "INSTRUCTIONS:\n  SET S1 = second\n/:\n"},
      {1, 5, "jdk17.tag", "JVM_EXE: bin/java\n"},
      {4, 6, "jre-installer.bin", archive_test::patternBytes(70000, 21)},
      {5, 7, "verify.jar", archive_test::patternBytes(500, 22)},
  };
  writeLauncher(buildArchive("#!launcher", members));
  LauncherInputFiles files;
  files.load(false);
  files.extractAll();

  for (const Member& m : members) EXPECT_EQ(readFile(m.name), m.content) << m.name;
  // The JRE installer, type 4, must be executable after extraction; the jar, type 5, must not be.
  EXPECT_EQ(archive_test::permissions("jre-installer.bin"), 0755u);
  EXPECT_EQ(archive_test::permissions("verify.jar"), 0644u);
  // Of the two instruction scripts the input file names the later one, second.tag, while both JVM
  // files are listed in archive order.
  EXPECT_EQ(readFile("input.tag"),
            "ACTION:  RUN_INSTRUCTIONS\n"
            "INSTRUCTIONS:  second.tag\n"
            "JVM:\n  jdk11.tag\n  jdk17.tag\n/:\n"
            "LAUNCHSCRIPT:  launch.tag\n");
  EXPECT_EQ(archive_test::listDirectory(".").size(), members.size() + 1)
      << "the files and input.tag, nothing else";
}

TEST_F(ExtractAllTest, StopsAtTheFirstFailureWithoutWritingTheInputFile) {
  writeLauncher(
      buildArchive("L", {{3, 1, "a.jar", "a"}, {3, 2, "../b.jar", "b"}, {3, 3, "c.jar", "c"}}));
  LauncherInputFiles files;
  files.load(false);
  try {
    files.extractAll();
    ADD_FAILURE() << "no failure";
  } catch (const LauncherException& e) {
    EXPECT_STREQ(e.message.c_str(), "Invalid file name in file index: \"../b.jar\".");
  }
  // The first entry was already written when the second was refused, and it stays. Neither c.jar
  // nor input.tag follows.
  EXPECT_EQ(archive_test::listDirectory("."), std::vector<std::string>{"a.jar"});
  // "../b.jar" seen from the target directory would have landed here.
  EXPECT_FALSE(exists(dir.path("b.jar")));
}

}  // namespace
