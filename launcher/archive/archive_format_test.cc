/*
 * Checks the stored form of the archive's numbers, index entries and trailer against bytes written
 * out by hand, so a mistake made alike in the writer and the reader still shows. Number cases run
 * both ways, decoding the stored bytes and encoding the expected value. The rest covers the file
 * type codes 0 to 8 with their names and groups, and the rule for plain file names. The tests
 * share only the bytes helper and no state, so they can run in any order.
 */
#include "archive/archive_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Built byte by byte rather than from a C string, so zero bytes are kept. Unsigned values let 0xCA
// be listed without a narrowing error where char is signed.
std::string bytes(std::initializer_list<unsigned> values) {
  std::string out;
  for (unsigned v : values) out.push_back(static_cast<char>(v));
  return out;
}

// The writer's byte order against the reader's: what encodeInt32 stores, the decoder beside
// it, which the index reader reads through, gives back.
TEST(ArchiveFormatTest, StoresBigEndianNumbersThatTheReaderDecodes) {
  struct Case {
    const char* name;
    std::string stored;
    // Signed reading of the four bytes: 0xCA82CA82 is 3397569154 unsigned, and less 4294967296
    // that gives -897398142.
    long expected;
  } cases[] = {
      {"small", bytes({0x00, 0x00, 0x01, 0x02}), 258},
      {"index offset 4096", bytes({0x00, 0x00, 0x10, 0x00}), 4096},
      {"identification value", bytes({0xCA, 0x82, 0xCA, 0x82}), -897398142L},
      {"minus one", bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1},
      {"largest", bytes({0x7F, 0xFF, 0xFF, 0xFF}), 2147483647L},
      {"smallest", bytes({0x80, 0x00, 0x00, 0x00}), -2147483647L - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiveFormat::decodeInt32(c.stored.data()), c.expected) << c.name;
    unsigned char encoded[4];
    ArchiveFormat::encodeInt32(static_cast<std::int32_t>(c.expected), encoded);
    // The length is passed because encoded has no terminator and may hold zeros; 258 starts with
    // two.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(encoded), 4), c.stored) << c.name;
  }
}

TEST(ArchiveFormatTest, StoresSixteenBitNumbersInBothBytes) {
  struct Case {
    const char* name;
    std::string stored;
    // Low bytes with the top bit set catch sign extension: 0x00 0xC8 must give 200, not -56.
    int expected;
  } cases[] = {
      {"both bytes count", bytes({0x01, 0x80}), 384},
      {"negative", bytes({0xFF, 0xFE}), -2},
      {"name of 200 bytes", bytes({0x00, 0xC8}), 200},
      {"longest name", bytes({0x7F, 0xFF}), 32767},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiveFormat::decodeInt16(c.stored.data()), c.expected) << c.name;
    unsigned char encoded[2];
    ArchiveFormat::encodeInt16(static_cast<std::int16_t>(c.expected), encoded);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(encoded), 2), c.stored) << c.name;
  }
}

TEST(ArchiveFormatTest, WritesEntriesAndTrailerInStoredOrder) {
  std::string out;
  ArchiveFormat::appendFileCount(out, 1);
  ArchiveFormat::IndexEntry entry;
  entry.fileType = FILE_TYPE_VERIFY_JAR;
  entry.fileId = 7;
  // Unequal bytes in a field expose a swapped order: 0x0102 must be stored as 0, 0, 1, 2.
  entry.length = 0x0102;
  entry.offset = 0x10000;
  entry.name = "v.jar";
  ArchiveFormat::appendIndexEntry(out, entry);
  ArchiveFormat::appendTrailer(out, 4096);
  // Each append adds at the end, so call order is stored order. The name carries its length, 5,
  // and no terminator.
  EXPECT_EQ(out, bytes({0, 0, 0, 1,  // file count
                        5,           // file type
                        0, 0, 0, 7,  // file id
                        0, 0, 1, 2,  // length
                        0, 1, 0, 0,  // offset
                        0, 5}) +     // name length
                     "v.jar" +
                     bytes({0, 0, 0x10, 0, 0xCA, 0x82, 0xCA, 0x82}));
}

TEST(ArchiveFormatTest, NamesFileTypesBothWays) {
  struct Case {
    const char* text;
    int type;
  } cases[] = {
      {"instructions", 0},  {"jvm", 1},        {"launch-script", 2},       {"classpath-jar", 3},
      {"jvm-installer", 4}, {"verify-jar", 5}, {"application-archive", 6}, {"embedded-launcher", 7},
      {"checksums", 8},
  };
  for (const Case& c : cases) {
    // -1 is no valid type, so a match below proves that the parser set it.
    int type = -1;
    EXPECT_TRUE(ArchiveFormat::parseFileType(c.text, type)) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
    EXPECT_STREQ(ArchiveFormat::fileTypeName(c.type), c.text);
    EXPECT_TRUE(ArchiveFormat::parseFileType(std::to_string(c.type), type)) << c.type;
    EXPECT_EQ(type, c.type);
  }
  // Numbers pass only in their shortest form: "7" is accepted, "07" and "1 " are not. Names must
  // match in full and in case.
  for (const char* bad : {"", "9", "-1", "07", "Jvm", "jar", "1 "}) {
    int type = -1;
    EXPECT_FALSE(ArchiveFormat::parseFileType(bad, type)) << '"' << bad << '"';
    // Refused text leaves the caller's value untouched.
    EXPECT_EQ(type, -1);
  }
  // Codes outside 0 to 8 have no name, so a caller must check for null before printing one.
  EXPECT_EQ(ArchiveFormat::fileTypeName(9), nullptr);
  EXPECT_EQ(ArchiveFormat::fileTypeName(-1), nullptr);
}

TEST(ArchiveFormatTest, KnowsWhichTypesAreTagFilesAndPrograms) {
  for (int type = 0; type <= 8; ++type) {
    EXPECT_TRUE(ArchiveFormat::isValidFileType(type)) << type;
    EXPECT_EQ(ArchiveFormat::isTagFileType(type), type <= 2) << type;
    // Only jvm-installer (4) and embedded-launcher (7) count as programs.
    EXPECT_EQ(ArchiveFormat::isExecutableFileType(type), type == 4 || type == 7) << type;
  }
  EXPECT_FALSE(ArchiveFormat::isValidFileType(9));
  EXPECT_FALSE(ArchiveFormat::isValidFileType(-1));
}

TEST(ArchiveFormatTest, TellsPlainFileNamesFromPaths) {
  struct Case {
    const char* name;
    std::string text;
    bool plain;
  } cases[] = {
      {"simple", "setup.jar", true},
      {"dots inside", "a..b", true},
      {"leading dot", ".profile", true},
      {"three dots", "...", true},
      {"backslash is a plain byte here", "a\\b", true},
      {"empty", "", false},
      {"dot", ".", false},
      {"dot dot", "..", false},
      {"parent path", "../evil", false},
      {"absolute", "/etc/passwd", false},
      {"subdirectory", "dir/file", false},
      {"trailing slash", "file/", false},
      {"zero byte", std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    // The size goes along so that bytes after a zero are seen; cut at the zero, the last case
    // would pass as "a".
    EXPECT_EQ(ArchiveFormat::isPlainFileName(c.text.data(), c.text.size()), c.plain) << c.name;
  }
}

}  // namespace
