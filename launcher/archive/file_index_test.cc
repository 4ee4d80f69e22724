// The index reader on real files holding hand-built bytes.
#include "archive/file_index.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "archive/archive_test_fixture.h"
#include "core/launcher_exception.h"
#include "core/scoped_file.h"
#include "support/scratch_directory.h"
#include "tagfile/tag_file.h"

namespace {

using archive_test::Bytes;
using test_support::ScratchDirectory;

using Stream = ScopedFile;

// These tests write hand-built bytes to scratch files and check what the trailer reader, the index
// reader and the tag file loader make of them. Most index tests go through indexFailure, which
// turns a thrown LauncherException into its message and fills a deque owned by the caller, so that
// a test can also see which entries survived a failure. The trailer tests call loadTrailer
// directly, and two of its failures need a simulated stream instead of a file. The last two tests
// need no stream, since they look only at an entry object.
class FileIndexTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file and opens it for reading.
  Stream open(const std::string& bytes) {
    // The counter gives each call a fresh name (file1, file2 and so on), so a test can open a
    // second stream while its first is still open without overwriting the first one's bytes.
    std::string path = dir.path("file" + std::to_string(++files));
    archive_test::writeFile(path, bytes);
    return Stream(path.c_str(), "rb");
  }

  // The message of the LauncherException that reading the index throws, or "(none)".
  std::string indexFailure(const std::string& bytes, long indexOffset,
                           FileIndexEntryPtrDeque& entries) {
    Stream stream = open(bytes);
    try {
      loadFileIndexEntries(stream.get(), indexOffset, entries);
    } catch (const LauncherException& e) {
      // The return type copies the characters into a std::string, so the message outlives the
      // exception object.
      return e.message.c_str();
    }
    return "(none)";
  }

  ScratchDirectory dir{"archive-test-"};
  // The framework builds a new fixture for each test, so numbering restarts at zero beside a new
  // directory object.
  int files = 0;
};

TEST_F(FileIndexTest, ReadsEveryFieldOfEveryEntry) {
  std::string longName(200, 'n');
  // The arguments of entry() are type, id, length, offset and name. The values are chosen to
  // expose misreading: 0x01020304 has four different bytes, so a wrong byte order shows, -5 needs
  // the sign kept, and 0x10000 does not fit in 16 bits.
  std::string index = Bytes()
                          .be32(3)
                          .entry(0, 1, 120, 4096, "instructions.tag")
                          .entry(7, -5, 0, 0x7FFFFFFF, "")
                          .entry(5, 0x01020304, 0x10000, 77, longName)
                          .str();
  FileIndexEntryPtrDeque entries;
  // The six bytes of "prefix" put the index at offset 6, which proves that reading starts at the
  // given offset and not at the start of the file.
  EXPECT_EQ(indexFailure("prefix" + index, 6, entries), "(none)");
  ASSERT_EQ(entries.count, 3);

  const FileIndexEntry* first = entries.at(0);
  EXPECT_EQ(first->m_fileType, FILE_TYPE_INSTRUCTIONS);
  EXPECT_EQ(first->m_fileId, 1);
  EXPECT_EQ(first->m_length, 120);
  EXPECT_EQ(first->m_offset, 4096);
  EXPECT_STREQ(first->m_fileName.c_str(), "instructions.tag");
  EXPECT_EQ(first->m_tagFile, nullptr);

  const FileIndexEntry* second = entries.at(1);
  EXPECT_EQ(second->m_fileType, FILE_TYPE_EMBEDDED_LAUNCHER);
  EXPECT_EQ(second->m_fileId, -5);
  EXPECT_EQ(second->m_offset, 0x7FFFFFFF);
  EXPECT_TRUE(second->m_fileName.empty());

  const FileIndexEntry* third = entries.at(2);
  EXPECT_EQ(third->m_fileId, 0x01020304);
  EXPECT_EQ(third->m_length, 0x10000);
  EXPECT_EQ(third->m_fileName.length(), 200u) << "the name length is a full 16-bit number";
}

TEST_F(FileIndexTest, CutIndexFailsWithTheMessageOfTheCutField) {
  const std::string whole = Bytes().be32(1).entry(3, 9, 1000, 2000, "abc").str();
  // Byte positions: count 0-3, type 4, id 5-8, length 9-12, offset 13-16, name length 17-18,
  // name 19-21.
  struct Case {
    const char* name;
    // The number of leading bytes left in the file. With 8, bytes 0-7 remain, so the id at 5-8
    // lacks its last byte; with 20, only the "a" of "abc" is left, which is accepted as a shorter
    // name.
    std::size_t keep;
    const char* message;
  } cases[] = {
      {"nothing of the count", 0, "Unable to read the file count."},
      {"inside the count", 3, "Unable to read the file count."},
      {"no type byte", 4, "Invalid file type in file index."},
      {"no file id", 5, "Unable to load file id."},
      {"one byte short of the file id", 8, "Unable to load file id."},
      {"inside the length", 10, "Unable to load file length."},
      {"one byte short of the offset", 16, "Unable to load offset to file bytes."},
      {"no name length", 17, "Unable to load the string value."},
      {"inside the name length", 18, "Unable to load the string value."},
      {"inside the name", 20, "(none)"},
      {"whole", whole.size(), "(none)"},
  };
  for (const Case& c : cases) {
    FileIndexEntryPtrDeque entries;
    EXPECT_EQ(indexFailure(whole.substr(0, c.keep), 0, entries), c.message) << c.name;
    // An entry joins the deque only once it has been read through, so a cut in one of its fixed
    // fields leaves the count at 0.
    EXPECT_EQ(entries.count, std::string(c.message) == "(none)" ? 1 : 0) << c.name;
  }
}

TEST_F(FileIndexTest, NameCutShortIsKeptAsFarAsItGoes) {
  FileIndexEntryPtrDeque entries;
  std::string index = Bytes().be32(1).entry(6, 1, 0, 0, "application.zip").str();
  // The name is the last thing in the index, so dropping four bytes removes ".zip" while the
  // stored name length still says 15.
  EXPECT_EQ(indexFailure(index.substr(0, index.size() - 4), 0, entries), "(none)");
  ASSERT_EQ(entries.count, 1);
  EXPECT_STREQ(entries.at(0)->m_fileName.c_str(), "application");
}

TEST_F(FileIndexTest, BadEntryKeepsTheEntriesBeforeIt) {
  struct Case {
    const char* name;
    Bytes badEntry;
    const char* message;
  } cases[] = {
      {"type 9", Bytes().entry(9, 2, 0, 0, "x"), "Invalid file type in file index."},
      {"type 255", Bytes().entry(255, 2, 0, 0, "x"), "Invalid file type in file index."},
      // A name length with the top bit set would overrun the name buffer.
      {"name length 0x8000", Bytes().u8(1).be32(2).be32(0).be32(0).be16(0x8000),
       "Invalid file name length in file index."},
      {"name length 0xFFFF", Bytes().u8(1).be32(2).be32(0).be32(0).be16(0xFFFF).raw("abc"),
       "Invalid file name length in file index."},
  };
  for (const Case& c : cases) {
    FileIndexEntryPtrDeque entries;
    // The count promises three entries but only two follow. The second one must stop the reading,
    // or the missing third would produce a failure of its own.
    std::string index = Bytes().be32(3).entry(4, 1, 10, 20, "first").raw(c.badEntry.str()).str();
    EXPECT_EQ(indexFailure(index, 0, entries), c.message) << c.name;
    ASSERT_EQ(entries.count, 1) << c.name;
    EXPECT_STREQ(entries.at(0)->m_fileName.c_str(), "first") << c.name;
  }
}

TEST_F(FileIndexTest, CountOfZeroOrLessReadsNoEntries) {
  // As signed 32-bit numbers the last two are -1 and -2147483648. A valid entry follows the count,
  // so a reader that ignored the sign would add it and break the check on entries.count.
  for (std::uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    FileIndexEntryPtrDeque entries;
    std::string index = Bytes().be32(count).entry(0, 1, 0, 0, "never read").str();
    EXPECT_EQ(indexFailure(index, 0, entries), "(none)") << count;
    EXPECT_EQ(entries.count, 0) << count;
  }
}

TEST_F(FileIndexTest, IndexOffsetThatCannotBeSoughtFails) {
  FileIndexEntryPtrDeque entries;
  EXPECT_EQ(indexFailure(Bytes().be32(0).str(), -1, entries), "Invalid file index offset.");
  // Beyond the end the seek succeeds and the count is missing.
  EXPECT_EQ(indexFailure(Bytes().be32(0).str(), 100, entries), "Unable to read the file count.");
}

TEST_F(FileIndexTest, TrailerLocatesTheIndex) {
  // The file is 4096 filler bytes, a 4-byte count and the 8-byte trailer, so the stored offset
  // 4096 is where the count begins.
  Stream stream = open(std::string(4096, 'L') + Bytes().be32(0).trailer(4096).str());
  long indexOffset = 0;
  long identification = 0;
  loadTrailer(stream.get(), indexOffset, identification);
  EXPECT_EQ(indexOffset, 4096);
  EXPECT_TRUE(isArchiveIdentification(identification));
  // This is 0xCA82CA82 read as a signed 32-bit number, so the value stays negative even where long
  // is wider. The trailer below differs from it only in the lowest bit.
  EXPECT_EQ(identification, -897398142L);

  Stream other = open(Bytes().trailer(4096, 0xCA82CA83u).str());
  loadTrailer(other.get(), indexOffset, identification);
  EXPECT_FALSE(isArchiveIdentification(identification));
}

TEST_F(FileIndexTest, FileShorterThanTheTrailerIsNoLauncher) {
  // The trailer takes 8 bytes, so 7 is the longest file that must still be refused.
  for (std::size_t size : {0, 1, 7}) {
    Stream stream = open(std::string(size, '\xCA'));
    long indexOffset = 0;
    long identification = 0;
    try {
      loadTrailer(stream.get(), indexOffset, identification);
      ADD_FAILURE() << size << " bytes read as a trailer";
    } catch (const LauncherException& e) {
      EXPECT_STREQ(e.message.c_str(), "Invalid launcher format.") << size;
    }
  }
}

// A regular file always holds the 8 bytes that a successful seek to the trailer promises, so
// the two trailer read failures need a stream that ends early: one that claims a size but
// delivers only some of its bytes, as a failing device would.
struct ShortStream {
  std::size_t claimedSize;
  std::size_t delivered;  // bytes it delivers from the trailer's start before ending
  // Shared by the read and seek callbacks, which have no other record of where the stream stands.
  long position = 0;
};

// The stream keeps a pointer to state as its cookie, so state must outlive the returned FILE. No
// close callback is set because there is nothing to release.
FILE* openShortStream(ShortStream& state) {
  cookie_io_functions_t functions = {};
  functions.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    ShortStream* s = static_cast<ShortStream*>(cookie);
    long trailerStart = static_cast<long>(s->claimedSize) - 8;
    // With a claimed size of 100 and 3 delivered bytes, the trailer starts at 92 and the data ends
    // at 95.
    long end = trailerStart + static_cast<long>(s->delivered);
    // This also covers a position beyond the end, where the subtraction below would go negative
    // and turn into a huge unsigned size.
    if (s->position >= end) return 0;
    // Buffered input may ask for far more than the trailer, so the request is cut to what remains
    // before the simulated end.
    std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(end - s->position));
    std::memset(buffer, 0, n);
    s->position += static_cast<long>(n);
    return static_cast<ssize_t>(n);
  };
  functions.seek = [](void* cookie, off64_t* offset, int whence) -> int {
    ShortStream* s = static_cast<ShortStream*>(cookie);
    long base = whence == SEEK_END   ? static_cast<long>(s->claimedSize)
                : whence == SEEK_CUR ? s->position
                                     : 0;
    long target = base + static_cast<long>(*offset);
    // A seek to before the start fails and leaves the position alone, as it does on a real file.
    if (target < 0) return -1;
    // The callback must also report the new absolute position through offset, as fopencookie
    // requires.
    s->position = target;
    *offset = target;
    return 0;
  };
  return fopencookie(&state, "r", functions);
}

TEST_F(FileIndexTest, TrailerCutOffFailsWithItsFieldMessage) {
  struct Case {
    const char* name;
    std::size_t delivered;
    const char* message;
  } cases[] = {
      {"index offset cut", 3, "Unable to read file index offset."},
      {"identification cut", 6, "Unable to read launcher identification value."},
  };
  for (const Case& c : cases) {
    // Declared before the stream so that it is destroyed after it.
    ShortStream state{100, c.delivered};
    Stream stream(openShortStream(state));
    ASSERT_TRUE(stream);
    long indexOffset = 0;
    long identification = 0;
    try {
      loadTrailer(stream.get(), indexOffset, identification);
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const LauncherException& e) {
      EXPECT_STREQ(e.message.c_str(), c.message) << c.name;
    }
  }
}

TEST_F(FileIndexTest, TagFileOfAnEntryIsReadFromItsRegionOnly) {
  const std::string first = "A: 1\n";
  // The regions are "LAUNCHER" at 0-7, the A line at 8-12 and the B line at 13-17. A tag missing
  // from the parsed region reads as an empty string, which is how the table shows that a
  // neighbouring region was not read.
  const std::string bytes = "LAUNCHER" + first + "B: 2\n";
  struct Case {
    const char* name;
    int type;
    long offset;
    long length;
    bool parsed;
    const char* a;
    const char* b;
  } cases[] = {
      {"its own bytes", 1, 8, static_cast<long>(first.size()), true, "1", ""},
      {"launch script", 2, 8 + static_cast<long>(first.size()), 5, true, "", "2"},
      {"empty region", 0, 8, 0, true, "", ""},
      // offset + length beyond the largest long: up to the end of the file.
      {"region past the largest offset", 0, 8, 0x7FFFFFFF, true, "1", "2"},
      {"not a tag file type", 3, 8, 5, false, "", ""},
  };
  for (const Case& c : cases) {
    Stream stream = open(bytes);
    FileIndexEntry entry;
    entry.m_fileType = c.type;
    entry.m_offset = c.offset;
    entry.m_length = c.length;
    entry.m_fileName = "part.tag";
    entry.loadTagFile(stream.get());
    ASSERT_EQ(entry.m_tagFile != nullptr, c.parsed) << c.name;
    // For a type that holds no tags, loadTagFile leaves the pointer null, so there is nothing more
    // to check.
    if (!entry.m_tagFile) continue;
    EXPECT_TRUE(entry.m_tagFile->isLoaded()) << c.name;
    EXPECT_STREQ(entry.m_tagFile->getTagValue("A").c_str(), c.a) << c.name;
    EXPECT_STREQ(entry.m_tagFile->getTagValue("B").c_str(), c.b) << c.name;
  }
}

TEST(FileIndexDescriptionTest, DescribesAnEntryAsTheLogShowsIt) {
  FileIndexEntry entry;
  entry.m_fileType = 4;
  entry.m_fileId = -2;
  entry.m_length = 150000;
  entry.m_offset = 81920;
  entry.m_fileName = "jre-installer.bin";
  // The type appears as its number, the lines after the first are indented by two spaces, and no
  // line break ends the text.
  EXPECT_STREQ(describeFileIndexEntry(entry).c_str(),
               "file type: 4\n  file id: -2\n  length: 150000\n  offset: 81920\n"
               "  file name: jre-installer.bin");
}

TEST(FileIndexDescriptionTest, NewEntryHasNoIdNoNameAndNoTagFile) {
  FileIndexEntry entry;
  // The tests above accept negative ids from an index, so -1 alone does not prove that an entry
  // was never filled in.
  EXPECT_EQ(entry.m_fileId, -1);
  EXPECT_TRUE(entry.m_fileName.empty());
  EXPECT_EQ(entry.m_tagFile, nullptr);
}

}  // namespace
