// Writing embedded files to disk, from real archives built by hand.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "archive/file_index.h"
#include "core/launcher_exception.h"
#include "driver/launcher.h"
#include "platform/platform_impl.h"
#include "support/scratch_directory.h"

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

// The catalog's texts around the error number, the system's description and the path.
std::string writingError(int errorNumber, const std::string& path) {
  return std::string(PlatformImpl::getMessageText(MSG_ERROR_WRITING_FILE).c_str()) +
         std::to_string(errorNumber) + " (" + std::strerror(errorNumber) + ": " + path + ")." +
         PlatformImpl::getMessageText(MSG_LOW_DISK_SPACE_HINT).c_str();
}

// Each test works in a scratch directory of its own: load() writes the archive to "launcher",
// where extract() finds its source again, and the extracted files go to the subdirectory target.
// The launcher's file name, the cancel flag and the umask belong to the whole process, so SetUp()
// sets them and TearDown() puts them back for the next test.
class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Launcher::m_launcherFileName = dir.path("launcher").c_str();
    PlatformImpl::hideUI(0);  // count progress without printing dots
    PlatformImpl::m_canceled = false;
    target = dir.path("target");
    // A directory below dir, so that a listing of target holds extracted files alone and a name
    // such as "../escaped" would show up in dir.
    mkdir(target.c_str(), 0755);
    // A fixed mask makes the modes predictable: a file created with 0666 comes out as 0644,
    // whatever the caller's umask was.
    previousMask = umask(022);
  }
  void TearDown() override {
    umask(previousMask);
    PlatformImpl::m_canceled = false;
    Launcher::m_launcherFileName = SString();
  }

  // Writes the archive as the running executable and loads its index.
  void load(const std::vector<Member>& members) {
    archive = buildArchive(patternBytes(777, 99), members);
    writeFile(dir.path("launcher"), archive);
    FILE* stream = std::fopen(dir.path("launcher").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    long indexOffset = 0;
    long identification = 0;
    loadTrailer(stream, indexOffset, identification);
    index.reset(new FileIndexEntryPtrDeque());
    loadFileIndexEntries(stream, indexOffset, *index);
    std::fclose(stream);
    // With equal counts, entry(i) is the entry made from members[i]; the tests rely on that
    // pairing.
    ASSERT_EQ(index->count, static_cast<long>(members.size()));
  }
  // Not const, so that a test can overwrite an offset or length after loading.
  FileIndexEntry& entry(long position) { return *index->at(position); }

  // The message of the LauncherException that extracting the entry throws, or "(none)".
  std::string extractFailure(const FileIndexEntry& e, const std::string& directory) {
    try {
      e.extract(directory.c_str());
    } catch (const LauncherException& ex) {
      // The text is copied into the returned string before the exception object goes away.
      return ex.message.c_str();
    }
    return "(none)";
  }

  ScratchDirectory dir{"archive-test-"};
  std::string target;
  // The same bytes as the file on disk, kept so that a test can work out what a cut region should
  // yield.
  std::string archive;
  std::unique_ptr<FileIndexEntryPtrDeque> index;
  mode_t previousMask = 0;
};

// The copy buffer holds 61439 bytes and each round counts one step, so the steps are the size
// divided by 61439, rounded up. 150000 bytes are two full chunks (122878) and a rest of 27122,
// which makes three; an empty file takes no round at all.
TEST_F(ExtractTest, CopiesInChunksWithOneProgressStepEach) {
  struct Case {
    const char* name;
    std::size_t size;
    long steps;
  } cases[] = {
      {"empty", 0, 0},
      {"one byte", 1, 1},
      {"one whole chunk", 61439, 1},
      {"a byte more", 61440, 2},
      {"two whole chunks", 122878, 2},
      {"150000", 150000, 3},
  };
  std::vector<Member> members;
  for (const Case& c : cases) {
    members.push_back({6, 1, std::string(c.name) + ".bin", patternBytes(c.size, unsigned(c.size))});
  }
  load(members);
  for (std::size_t i = 0; i < members.size(); ++i) {
    // The counter runs on from file to file, so only the difference belongs to this extraction.
    long before = ui_progress;
    SString path = entry(static_cast<long>(i)).extract(target.c_str());
    EXPECT_EQ(ui_progress - before, cases[i].steps) << cases[i].name;
    EXPECT_EQ(std::string(path.c_str()), target + "/" + members[i].name) << cases[i].name;
    EXPECT_EQ(readFile(path.c_str()), members[i].content) << cases[i].name;
  }
}

TEST_F(ExtractTest, ProgramsBecomeExecutableAndOtherFilesDoNot) {
  std::vector<Member> members;
  for (unsigned type = 0; type <= 7; ++type) {
    members.push_back({type, int(type), "type" + std::to_string(type), "content"});
  }
  load(members);
  for (unsigned type = 0; type <= 7; ++type) {
    SString path = entry(type).extract(target.c_str());
    // For these two types extract() calls setFileExecutable() after the copy; the others keep the
    // mode they were created with.
    bool program = type == 4 || type == 7;
    EXPECT_EQ(permissions(path.c_str()), program ? 0755u : 0644u) << "type " << type;
  }
}

TEST_F(ExtractTest, DirectoryNameJoinsWithOneSeparator) {
  load({{3, 1, "lib.jar", "jar"}});
  EXPECT_STREQ(entry(0).extract((target + "/").c_str()).c_str(), (target + "/lib.jar").c_str());

  // An empty directory is the working directory; the path is the bare name.
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(target.c_str()), 0);
  SString path = entry(0).extract(SString());
  // Read before changing back, because the bare name leads to the file only while target is the
  // working directory.
  std::string content = readFile("lib.jar");
  ASSERT_EQ(chdir(previous), 0);
  EXPECT_STREQ(path.c_str(), "lib.jar");
  EXPECT_EQ(content, "jar");
}

// Loading accepts these names as they stand; it is extract() that refuses them, before it looks at
// the free space or opens a file.
TEST_F(ExtractTest, RefusesNamesThatLeaveTheDirectory) {
  struct Case {
    const char* name;
    std::string fileName;
  } cases[] = {
      {"parent", "../escaped"},
      {"absolute", dir.path("absolute")},
      {"subdirectory", "sub/file"},
      {"dot", "."},
      {"dot dot", ".."},
      {"empty", ""},
  };
  std::vector<Member> members;
  for (const Case& c : cases) members.push_back({4, 1, c.fileName, "#!/bin/sh\n"});
  load(members);
  // Taken after load(), so that the launcher file is already in the listing and any later
  // difference comes from extract().
  std::vector<std::string> before = listDirectory(dir.path());
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(extractFailure(entry(static_cast<long>(i)), target),
              "Invalid file name in file index: \"" + cases[i].fileName + "\".")
        << cases[i].name;
  }
  EXPECT_TRUE(listDirectory(target).empty()) << "nothing written into the target";
  EXPECT_EQ(listDirectory(dir.path()), before) << "nothing written beside it";
}

TEST_F(ExtractTest, NotEnoughFreeSpaceWritesNothing) {
  // The free space is checked before the source or the target is opened, so the ENOSPC in the
  // message is set by extract() itself and not by a failed write.
  load({{3, 1, "lib.jar", "jar"}});
  // A file system that reports no space available to anyone.
  EXPECT_EQ(extractFailure(entry(0), "/proc"), writingError(ENOSPC, "/proc/lib.jar"));
  EXPECT_FALSE(exists("/proc/lib.jar"));
}

TEST_F(ExtractTest, TargetThatCannotBeCreatedReportsItsErrorNumber) {
  load({{3, 1, "in-the-way", "bytes"}});
  // A directory of that name makes opening for writing fail with EISDIR. The removal of
  // half-written files runs only when the target was opened, so the directory stays.
  ASSERT_EQ(mkdir((target + "/in-the-way").c_str(), 0755), 0);
  EXPECT_EQ(extractFailure(entry(0), target), writingError(EISDIR, target + "/in-the-way"));
  EXPECT_TRUE(archive_test::exists(target + "/in-the-way")) << "what was there is left alone";
}

TEST_F(ExtractTest, ShortWriteReportsItsErrorNumberAndLeavesNoPartialFile) {
  load({{6, 1, "big.zip", patternBytes(150000, 7)}});
  // In a child, so that the file size limit binds only there.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    // The signal's default action would end the child at the limit; ignored, it lets the write
    // fail with EFBIG instead.
    signal(SIGXFSZ, SIG_IGN);
    // The first chunk of 61439 bytes fits below 70000, the second would reach 122878. The failure
    // therefore comes when part of the file is already on disk.
    struct rlimit limit = {70000, 70000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string message = extractFailure(entry(0), target);
    ssize_t written = write(pipeEnds[1], message.data(), message.size());
    // Leaves without returning into the test framework, so that TearDown() and the removal of the
    // scratch directory happen only in the parent.
    _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  // While the parent holds a write end of its own, the read loop below would never see the end of
  // the pipe.
  close(pipeEnds[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  // Waited for only after the pipe is drained, so that the child cannot hang on a full pipe while
  // the parent waits for it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(message, writingError(EFBIG, target + "/big.zip"));
  EXPECT_FALSE(exists(target + "/big.zip"));
}

TEST_F(ExtractTest, TruncatedExecutableGivesWhatIsThere) {
  // Larger than 122879 bytes, so that each offset counted back from the end of the archive stays
  // positive.
  load({{3, 1, "cut.jar", patternBytes(130000, 8)}});
  const long size = static_cast<long>(archive.size());
  // Each round reads one chunk and counts one progress step, also the round that finds the
  // executable at its end.
  struct Case {
    const char* name;
    long offset;
    long length;
    long steps;
  } cases[] = {
      {"ends inside the first chunk", size - 1000, 1000000, 1},
      {"ends inside the third chunk", size - 122879, 1000000, 3},
      {"ends after exactly one chunk", size - 61439, 1000000, 2},
      {"ends after a chunk and a byte", size - 61440, 1000000, 2},
      {"starts behind the end", size + 100, 10, 1},
      {"starts at the end", size, 61439, 1},
  };
  // With 122879 bytes left, the rounds read 61439, 61439 and 1, which is three steps. With exactly
  // 61439 left, the first round is full and a second one has to find the end, which makes two.
  for (const Case& c : cases) {
    FileIndexEntry& cut = entry(0);
    // The index on disk stays as it was; only the loaded entry changes. It has no checksum, so a
    // copy shorter than m_length is no failure.
    cut.m_offset = c.offset;
    cut.m_length = c.length;
    // substr() throws for a position behind the end of the string, so those cases get the empty
    // string directly.
    std::string expected =
        c.offset >= size ? std::string() : archive.substr(static_cast<std::size_t>(cut.m_offset));
    long before = ui_progress;
    EXPECT_EQ(extractFailure(cut, target), "(none)") << c.name;
    EXPECT_EQ(ui_progress - before, c.steps) << c.name;
    // The rounds share one file name, so this also shows that the default extraction replaces the
    // file of the round before.
    EXPECT_EQ(readFile(target + "/cut.jar"), expected) << c.name;
  }
}

TEST_F(ExtractTest, CancelRequestStopsTheCopyAndRemovesTheFile) {
  load({{6, 1, "app.zip", patternBytes(200000, 3)}});
  // Set before the copy starts: the target is created, the first chunk's callback sees the flag
  // and stops, and the new file has to be removed again.
  PlatformImpl::m_canceled = true;
  EXPECT_EQ(extractFailure(entry(0), target), PlatformImpl::getMessageText(MSG_CANCELED).c_str());
  EXPECT_FALSE(exists(target + "/app.zip"));
}

TEST_F(ExtractTest, ExecutableGoneOrOffsetInvalidWritesNothing) {
  load({{3, 1, "a.jar", "a"}, {3, 2, "b.jar", "b"}});
  // Seeking to a negative position fails, and extract() seeks in the source before it creates the
  // target.
  entry(1).m_offset = -1;
  EXPECT_EQ(extractFailure(entry(1), target), "Invalid offset to file bytes.");
  // Removed only now, because the offset case above needs a launcher file that opens.
  std::remove(dir.path("launcher").c_str());
  EXPECT_EQ(extractFailure(entry(0), target), "Cannot open launcher file.");
  EXPECT_TRUE(listDirectory(target).empty());
}

TEST_F(ExtractTest, ArchiveFromAnIndependentWriterComesOutByteForByte) {
  std::vector<Member> members = {
      {0, 1, "install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n"},
      {5, 2, "verify.jar", patternBytes(61439, 11)},
      {4, 3, "jre-installer.bin", patternBytes(150000, 12)},
      {3, 4, "empty.jar", ""},
      {7, 5, "second-launcher", patternBytes(4096, 13)},
  };
  load(members);
  for (long i = 0; i < index->count; ++i) {
    SString path = entry(i).extract(target.c_str());
    EXPECT_EQ(readFile(path.c_str()), members[i].content) << members[i].name;
  }
  // The whole listing is compared, so a leftover file under another name would fail the test too.
  std::vector<std::string> names = listDirectory(target);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"empty.jar", "install.tag", "jre-installer.bin",
                                             "second-launcher", "verify.jar"}));
}

}  // namespace
