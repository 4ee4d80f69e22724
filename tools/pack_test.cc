// launcher-pack's create, list and check, on real files in a temporary directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "archive/file_index.h"
#include "pack_create.h"
#include "pack_inspect.h"
#include "support/scratch_directory.h"
#include "test_jar.h"

namespace {

using archive_test::Bytes;
using archive_test::exists;
using archive_test::listDirectory;
using archive_test::patternBytes;
using archive_test::readFile;
using archive_test::writeFile;
using test_support::ScratchDirectory;

// Directory listings come in no fixed order, so both sides of a comparison are sorted. The
// parameter is a copy, which leaves the caller's vector alone.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// How many of the lines hold the text.
long countHolding(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<long>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(text) != std::string::npos;
  }));
}

// Reads the archive's fields with nothing but this test's own big-endian decoding.
struct ParsedEntry {
  unsigned type;
  // Signed, as the archive's fields are read: the stored bytes FF FF FF FB are the id -5.
  std::int32_t id, length, offset;
  std::string name;
};

// Each byte goes through unsigned char first. Where char is signed, 0x82 would otherwise widen to
// 0xFFFFFF82 and its high bits would overwrite the neighbouring bytes. The at() calls throw on a
// short archive instead of reading past its end.
std::uint32_t be32(const std::string& bytes, std::size_t at) {
  return (std::uint32_t(static_cast<unsigned char>(bytes.at(at))) << 24) |
         (std::uint32_t(static_cast<unsigned char>(bytes.at(at + 1))) << 16) |
         (std::uint32_t(static_cast<unsigned char>(bytes.at(at + 2))) << 8) |
         std::uint32_t(static_cast<unsigned char>(bytes.at(at + 3)));
}

// Works from the end: the last four bytes are the identification value, the four before them the
// index offset. The index there starts with a 32-bit count, followed by the entries without gaps.
// It expects the value of an archive created without checksums, so its caller has to pass
// withoutChecksums().
std::vector<ParsedEntry> parseIndependently(const std::string& archive) {
  std::vector<ParsedEntry> entries;
  std::size_t size = archive.size();
  EXPECT_EQ(be32(archive, size - 4), 0xCA82CA82u);
  std::size_t at = be32(archive, size - 8);
  std::uint32_t count = be32(archive, at);
  at += 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    ParsedEntry entry;
    // An entry has 15 fixed bytes: type at 0, id at 1, length at 5, offset at 9 and a two-byte
    // name length at 13. The name follows without a terminator, so an entry named app.jar takes 15
    // + 7 = 22 bytes.
    entry.type = static_cast<unsigned char>(archive.at(at));
    entry.id = static_cast<std::int32_t>(be32(archive, at + 1));
    entry.length = static_cast<std::int32_t>(be32(archive, at + 5));
    entry.offset = static_cast<std::int32_t>(be32(archive, at + 9));
    std::size_t nameLength = (std::size_t(static_cast<unsigned char>(archive.at(at + 13))) << 8) |
                             static_cast<unsigned char>(archive.at(at + 14));
    entry.name = archive.substr(at + 15, nameLength);
    at += 15 + nameLength;
    entries.push_back(entry);
  }
  EXPECT_EQ(at, size - 8) << "the index ends where the trailer begins";
  return entries;
}

// For tests that compare the whole index or the exact bytes: with checksums on, create adds a list
// entry and a seal that the inputs do not account for.
CreateOptions withoutChecksums() {
  CreateOptions options;
  options.checksums = false;
  return options;
}

// Googletest builds a new fixture object for each test, so each starts with its own scratch
// directory and no files from another test. The helpers turn names and contents into the paths,
// members and listings that the tests compare.
class PackTest : public ::testing::Test {
 protected:
  // Several loops call this again with one name, so the file must afterwards hold just the new
  // content, even when that is shorter.
  std::string input(const std::string& name, const std::string& content) {
    std::string path = dir.path(name);
    writeFile(path, content);
    return path;
  }

  // Uses EXPECT, not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one. After a failure the test goes on with whatever the parser left in
  // the member.
  PackMember member(const std::string& text) {
    PackMember result;
    std::string error;
    EXPECT_TRUE(parsePackMember(text, result, error)) << text << ": " << error;
    return result;
  }

  // Captures the raw listing, listArchive's default form, through a temporary stream. ok and error
  // are handed back so that a test can look at a partial listing and the failure together.
  std::string list(const std::string& path, bool& ok, std::string& error) {
    FILE* out = std::tmpfile();
    ok = listArchive(path, out, error);
    std::string text;
    // A stream that was written must be repositioned before it is read; this also goes back to the
    // first byte.
    std::rewind(out);
    // c is an int so that the byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
  }

  ScratchDirectory dir{"archive-test-"};
};

// Sends one member of each type from 0 to 7 through create and compares what four readers make of
// the result: the parser above, list, check and the launcher's own index functions. The parser
// shares no code with the others, so a mistake common to writer and reader would still show.
TEST_F(PackTest, RoundTripThroughListCheckAndTheLauncherReader) {
  const std::string launcherBytes = patternBytes(5000, 1);
  std::string launcher = input("launcher", launcherBytes);
  struct Input {
    const char* typeAndId;  // the member's "TYPE:ID:" in front of its path
    std::string name;
    std::string content;
    unsigned type;
    std::int32_t id;
  } inputs[] = {
      {"instructions:1:", "install.tag", "INSTRUCTIONS:\n  FIND_JVM\n/:\n", 0, 1},
      {"jvm:2:", "jdk17.tag", "JVM_EXE: bin/java\n", 1, 2},
      {"launch-script:3:", "launch.tag", "DESC: Sample\n", 2, 3},
      {"classpath-jar:4:", "app.jar", patternBytes(70000, 2), 3, 4},
      {"jvm-installer:-5:", "jre.bin", patternBytes(150000, 3), 4, -5},
      {"verify-jar:6:", "verify.jar", patternBytes(1234, 4), 5, 6},
      {"6:7:", "payload.zip", std::string(), 6, 7},  // a type by number, an empty file
      {"embedded-launcher:2147483647:", "second", patternBytes(64, 5), 7, 2147483647},
  };
  std::vector<PackMember> members;
  // The stored name is the last component of the path, and input() puts the file under in.name, so
  // that is the name expected in the index.
  for (const Input& in : inputs)
    members.push_back(member(in.typeAndId + input(in.name, in.content)));

  std::vector<std::string> warnings;
  std::string error;
  std::string output = dir.path("installer.bin");
  ASSERT_TRUE(createArchive(launcher, members, output, warnings, error, withoutChecksums()))
      << error;
  // The mask 0111 picks the execute bits of owner, group and others; all three must be set.
  EXPECT_EQ(archive_test::permissions(output) & 0111, 0111u) << "the installer is executable";
  // create warns about exactly what check warns about (here: descriptions without tags, jars
  // that are no zips, a FIND_JVM without arguments).
  CheckReport report;
  std::string checkFault;
  ASSERT_TRUE(checkArchive(output, report, checkFault)) << checkFault;
  EXPECT_FALSE(report.warnings.empty());
  // Compares the whole vectors, so the order and the wording of the warnings have to agree too.
  EXPECT_EQ(warnings, report.warnings);

  // This test's own reader: the launcher's bytes come first, unchanged; each member's bytes
  // lie where its entry says.
  const std::string archive = readFile(output);
  EXPECT_EQ(archive.substr(0, launcherBytes.size()), launcherBytes);
  std::vector<ParsedEntry> parsed = parseIndependently(archive);
  // Fatal, because the loop below uses the same index for parsed and inputs.
  ASSERT_EQ(parsed.size(), std::size(inputs));
  std::string expectedListing;
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    EXPECT_EQ(parsed[i].type, inputs[i].type) << i;
    EXPECT_EQ(parsed[i].id, inputs[i].id) << i;
    EXPECT_EQ(parsed[i].name, inputs[i].name) << i;
    EXPECT_EQ(archive.substr(parsed[i].offset, parsed[i].length), inputs[i].content) << i;
    // Lengths and offsets come from the independent parser, not from fixed numbers, so the listing
    // is checked against the bytes in the archive without prescribing a layout.
    expectedListing += "file type: " + std::to_string(inputs[i].type) +
                       "\n  file id: " + std::to_string(inputs[i].id) +
                       "\n  length: " + std::to_string(parsed[i].length) +
                       "\n  offset: " + std::to_string(parsed[i].offset) +
                       "\n  file name: " + inputs[i].name + "\n";
  }

  bool ok = false;
  EXPECT_EQ(list(output, ok, error), expectedListing);
  EXPECT_TRUE(ok) << error;

  long fileCount = 0;
  std::string fault;
  EXPECT_TRUE(checkArchive(output, fileCount, fault)) << fault;
  EXPECT_EQ(fileCount, 8);

  // The launcher's reader sees the same entries.
  FILE* stream = std::fopen(output.c_str(), "rb");
  // Fatal, since the calls below would otherwise work on a null stream.
  ASSERT_NE(stream, nullptr);
  long indexOffset = 0;
  long identification = 0;
  loadTrailer(stream, indexOffset, identification);
  EXPECT_TRUE(isArchiveIdentification(identification));
  FileIndexEntryPtrDeque entries;
  loadFileIndexEntries(stream, indexOffset, entries);
  std::fclose(stream);
  ASSERT_EQ(entries.count, 8);
  for (long i = 0; i < entries.count; ++i) {
    const FileIndexEntry* entry = entries.at(i);
    EXPECT_EQ(entry->m_fileType, static_cast<int>(parsed[i].type)) << i;
    EXPECT_EQ(entry->m_fileId, parsed[i].id) << i;
    EXPECT_EQ(entry->m_length, parsed[i].length) << i;
    EXPECT_EQ(entry->m_offset, parsed[i].offset) << i;
    EXPECT_EQ(std::string(entry->m_fileName.c_str()), parsed[i].name) << i;
  }
}

// The launcher is 10 bytes long, so the index starts at offset 10. It is nothing but a zero count
// of 4 bytes, and with the 8-byte trailer the file has 22 bytes.
TEST_F(PackTest, ArchiveWithoutFilesHoldsAnEmptyIndex) {
  std::string launcher = input("launcher", "#!/bin/sh\n");
  std::string output = dir.path("out");
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(createArchive(launcher, {}, output, warnings, error, withoutChecksums())) << error;
  EXPECT_EQ(readFile(output), "#!/bin/sh\n" + Bytes().be32(0).trailer(10).str());
  // Starts at -1 so that the 0 expected below must have been written by the check.
  long fileCount = -1;
  std::string fault;
  EXPECT_TRUE(checkArchive(output, fileCount, fault)) << fault;
  EXPECT_EQ(fileCount, 0);
}

TEST_F(PackTest, ReadsFileArguments) {
  // The accepted forms at their edges: a type by name or by number, a sign in front of the id, and
  // the smallest 32-bit id. Only the first two colons separate, so "4:-7:a:b" has the path a:b.
  // The id is written -2147483647 - 1 because the literal 2147483648 does not fit an int.
  struct Good {
    const char* text;
    int type;
    std::int32_t id;
    const char* path;
    const char* name;
  } good[] = {
      {"jvm:3:dir/jdk.tag", 1, 3, "dir/jdk.tag", "jdk.tag"},
      {"4:-7:a:b", 4, -7, "a:b", "a:b"},
      {"verify-jar:+12:/abs/v.jar", 5, 12, "/abs/v.jar", "v.jar"},
      {"0:-2147483648:x", 0, -2147483647 - 1, "x", "x"},
  };
  for (const Good& g : good) {
    PackMember m;
    std::string error;
    ASSERT_TRUE(parsePackMember(g.text, m, error)) << g.text << ": " << error;
    EXPECT_EQ(m.fileType, g.type) << g.text;
    EXPECT_EQ(m.fileId, g.id) << g.text;
    EXPECT_EQ(m.path, g.path) << g.text;
    EXPECT_EQ(m.name, g.name) << g.text;
  }
  // Each text breaks one rule, and reason is a fragment of the message it must cause. 2147483648
  // is one past the largest 32-bit id, "jvm::x" has an empty id, and "dir/" and "dir/.." leave no
  // usable last component to store as the name.
  struct Bad {
    const char* text;
    const char* reason;
  } bad[] = {
      {"jvm:3", "TYPE:ID:PATH"},
      {"bogus:1:x", "unknown file type \"bogus\""},
      {"9:1:x", "unknown file type \"9\""},
      {"jvm:abc:x", "not a 32-bit decimal number"},
      {"jvm::x", "not a 32-bit decimal number"},
      {"jvm:2147483648:x", "not a 32-bit decimal number"},
      {"jvm:1:", "the path is empty"},
      {"jvm:1:dir/", "does not end in a file name"},
      {"jvm:1:dir/..", "does not end in a file name"},
      {"jvm:1:a\nb", "line feed"},
  };
  for (const Bad& b : bad) {
    PackMember m;
    std::string error;
    EXPECT_FALSE(parsePackMember(b.text, m, error)) << b.text;
    EXPECT_NE(error.find(b.reason), std::string::npos) << b.text << ": " << error;
  }
  PackMember longName;
  std::string error;
  // 32767 is the largest length that leaves the top bit of the two-byte field clear. One more
  // character would set it, and the index reader refuses such a length, so the limit is tried from
  // both sides.
  EXPECT_FALSE(parsePackMember("jvm:1:" + std::string(32768, 'n'), longName, error));
  EXPECT_NE(error.find("longer than 32767"), std::string::npos) << error;
  EXPECT_TRUE(parsePackMember("jvm:1:" + std::string(32767, 'n'), longName, error)) << error;
}

// Two members share both the id 1 and the stored name a.tag; the third draws a warning by its name
// alone. None of this stops the archive from being written, since strict is off.
TEST_F(PackTest, WarnsAboutFilesThatTheLauncherCannotTellApart) {
  std::string launcher = input("launcher", "L");
  std::string a = input("a.tag", "A: 1\n");
  std::string sub = dir.path("sub");
  // A second directory is needed to get two different files with one stored name: the index keeps
  // only the last path component.
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  writeFile(sub + "/a.tag", "A: 2\n");
  std::vector<PackMember> members = {member("jvm:1:" + a), member("jvm:1:" + sub + "/a.tag"),
                                     member("0:2:" + input("input.tag", "A: 1\n"))};
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(createArchive(launcher, members, dir.path("out"), warnings, error)) << error;
  // Counting exactly 1 catches a warning that is missing as well as one given twice, by create and
  // again by the check it runs.
  EXPECT_EQ(countHolding(warnings, "both stored as a.tag"), 1);
  EXPECT_EQ(countHolding(warnings, "is stored as input.tag"), 1);
  // Said once, in check's words.
  EXPECT_EQ(countHolding(warnings, "file id 1"), 1);
  EXPECT_EQ(countHolding(warnings, "entry 2 (\"a.tag\"): the file id 1 is also given to entry 1"),
            1);
}

// The first archive serves as the launcher of the second. The first call shows that a plain
// launcher does not draw this warning.
TEST_F(PackTest, WarnsWhenTheLauncherIsAlreadyAnInstaller) {
  std::string launcher = input("launcher", "L");
  std::vector<std::string> warnings;
  std::string error;
  std::string installer = dir.path("installer");
  ASSERT_TRUE(createArchive(launcher, {member("jvm:1:" + input("a.tag", "A: 1\n"))}, installer,
                            warnings, error));
  EXPECT_EQ(countHolding(warnings, "already carries"), 0);
  // Emptied so that the size below counts the second call's warnings alone. That call has no
  // members that could add warnings of their own.
  warnings.clear();
  ASSERT_TRUE(createArchive(installer, {}, dir.path("again"), warnings, error)) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("already carries a launcher archive"), std::string::npos)
      << warnings[0];
}

// For each failure three things must hold: the reason is named, the old output keeps its bytes,
// and the directory lists the same names as before.
TEST_F(PackTest, FailedCreateLeavesNoOutputAndKeepsAnOldOne) {
  std::string launcher = input("launcher", "L");
  std::string good = input("good.jar", "jar");
  std::string subdir = dir.path("subdir");
  ASSERT_EQ(mkdir(subdir.c_str(), 0755), 0);
  // The third case fails at its second member, behind one that can be read, so the failure does
  // not come from the first file opened. The directories are refused both as launcher and as
  // member.
  struct Case {
    const char* name;
    std::string launcher;
    std::vector<std::string> members;
    const char* reason;
  } cases[] = {
      {"missing launcher", dir.path("nope"), {}, "No such file"},
      {"launcher is a directory", subdir, {}, "not a regular file"},
      {"missing file",
       launcher,
       {"classpath-jar:1:" + good, "jvm:2:" + dir.path("gone.tag")},
       "No such file"},
      {"file is a directory", launcher, {"classpath-jar:1:" + subdir}, "not a regular file"},
  };
  const std::string old = "the previous installer";
  std::string output = input("installer.bin", old);
  // Written before the snapshot because a later call writes a.tag again; otherwise that file would
  // be an extra name in the final comparison.
  input("a.tag", "A: 1\n");
  std::vector<std::string> before = sorted(listDirectory(dir.path()));
  for (const Case& c : cases) {
    std::vector<PackMember> members;
    for (const std::string& text : c.members) members.push_back(member(text));
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_FALSE(createArchive(c.launcher, members, output, warnings, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(readFile(output), old) << c.name;
    EXPECT_EQ(sorted(listDirectory(dir.path())), before) << c.name << ": no temporary file left";
  }

  std::vector<std::string> warnings;
  std::string error;
  // The directory of the output does not exist, so it already fails at the temporary file that
  // goes before the output.
  EXPECT_FALSE(createArchive(launcher, {}, dir.path("no/such/dir/out"), warnings, error));
  EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
  // A directory in the way of the output: everything is written, then the rename fails.
  EXPECT_FALSE(createArchive(launcher, {member("jvm:1:" + input("a.tag", "A: 1\n"))}, subdir,
                             warnings, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  EXPECT_EQ(sorted(listDirectory(dir.path())), before);
}

// The file has 0x7FFFFFFF bytes, the largest signed 32-bit number. Behind a launcher of one byte
// its content would end at 2147483648, an index offset that no longer fits the signed field.
TEST_F(PackTest, RefusesAnArchiveBeyondWhatItsOffsetsCanAddress) {
  std::string launcher = input("launcher", "L");
  // Sparse: the size is there, the disk blocks are not.
  std::string huge = dir.path("huge.bin");
  FILE* file = std::fopen(huge.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // The result is kept in a variable so that the file is closed before the assertion can leave the
  // test.
  bool sized = ftruncate(fileno(file), 0x7FFFFFFF) == 0;
  std::fclose(file);
  ASSERT_TRUE(sized);
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_FALSE(createArchive(launcher, {member("application-archive:1:" + huge)}, dir.path("out"),
                             warnings, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(exists(dir.path("out")));
  EXPECT_EQ(listDirectory(dir.path()).size(), 2u) << "launcher and huge.bin only";
}

// Hand-built archives, because create would not write these. Each case spoils one detail of a
// small valid archive, and check must name that detail.
TEST_F(PackTest, CheckNamesTheFirstFault) {
  const std::string launcher = "LAUNCHER";  // 8 bytes: the payload starts at 8
  // Puts the index directly behind launcher and payload, at 8 + 8 = 16. The offset in the trailer
  // is a separate argument, so it can be made to disagree with the real place.
  auto archive = [&](const Bytes& index, std::uint32_t indexOffset,
                     std::uint32_t identification = 0xCA82CA82u) {
    return launcher + "payload!" + index.str() + Bytes().trailer(indexOffset, identification).str();
  };
  const std::uint32_t at = 16;  // index offset behind launcher and payload
  // entry() takes type, id, length, offset and name: 8 bytes at offset 8, which is exactly the
  // payload.
  const std::string valid = archive(Bytes().be32(1).entry(3, 1, 8, 8, "p.jar"), at);
  // The numbers in the messages follow from the layout. The first entry starts at byte 16 + 4 =
  // 20, behind the count; 0xFFFFFFF0 read as signed is -16; 100 bytes from offset 8 end at 108. A
  // count of 2 with one entry sends the reader into the trailer, as does a name length of 40 with
  // three bytes behind it.
  struct Case {
    const char* name;
    // A std::string, since the archives contain zero bytes. The name with a zero byte is likewise
    // built with its length, 6, or it would stop after the p.
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"cut archive", valid.substr(0, valid.size() - 3), "no launcher archive"},
      {"shorter than a trailer", "CA82C", "shorter than the 8-byte trailer"},
      {"wrong identification", archive(Bytes().be32(0), at, 0xCA82CA80u),
       "identification value is 0xCA82CA80, not 0xCA82CA82"},
      {"index offset past the end", archive(Bytes().be32(0), 1000), "index offset 1000"},
      {"negative index offset", archive(Bytes().be32(0), 0xFFFFFFF0u), "index offset -16"},
      {"negative file count", archive(Bytes().be32(0xFFFFFFFFu), at), "file count -1 is negative"},
      {"file type 9", archive(Bytes().be32(1).entry(9, 1, 8, 8, "p.jar"), at),
       "entry 1 (index byte 20): the file type 9 is not one of 0 to 8"},
      {"index runs into the trailer", archive(Bytes().be32(2).entry(3, 1, 8, 8, "p.jar"), at),
       "entry 2"},
      {"name runs into the trailer",
       launcher + "payload!" + Bytes().be32(1).u8(3).be32(1).be32(8).be32(8).be16(40).str() +
           "abc" + Bytes().trailer(at).str(),
       "runs into the trailer"},
      {"negative offset", archive(Bytes().be32(1).entry(3, 1, 8, -4, "p.jar"), at),
       "entry 1 (\"p.jar\"): the offset -4 is negative"},
      {"negative length", archive(Bytes().be32(1).entry(3, 1, -8, 8, "p.jar"), at),
       "the length -8 is negative"},
      {"bytes past the trailer", archive(Bytes().be32(1).entry(3, 1, 100, 8, "p.jar"), at),
       "bytes 8 to 108 run past the trailer"},
      {"path in the name", archive(Bytes().be32(1).entry(3, 1, 8, 8, "../p.jar"), at),
       "\"../p.jar\" is not a plain file name"},
      {"absolute name", archive(Bytes().be32(1).entry(3, 1, 8, 8, "/tmp/p.jar"), at),
       "is not a plain file name"},
      {"dot dot", archive(Bytes().be32(1).entry(3, 1, 8, 8, ".."), at), "not a plain file name"},
      {"empty name", archive(Bytes().be32(1).entry(3, 1, 8, 8, ""), at), "the file name is empty"},
      {"zero byte in the name",
       archive(Bytes().be32(1).entry(3, 1, 8, 8, std::string("p\0.jar", 6)), at), "zero byte"},
      {"line feed in the name", archive(Bytes().be32(1).entry(3, 1, 8, 8, "p\n.jar"), at),
       "line feed"},
      {"name length with the top bit",
       archive(Bytes().be32(1).u8(3).be32(1).be32(8).be32(8).be16(0x8001), at),
       "Invalid file name length in file index."},
      {"second entry bad",
       archive(Bytes().be32(2).entry(3, 1, 8, 8, "p.jar").entry(3, 2, 8, 8, "a/b"), at),
       "entry 2 (\"a/b\")"},
  };
  for (const Case& c : cases) {
    std::string path = input("case.bin", c.bytes);
    long fileCount = 0;
    std::string fault;
    EXPECT_FALSE(checkArchive(path, fileCount, fault)) << c.name;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
  }
  long fileCount = 0;
  std::string fault;
  // The unspoiled archive must pass; this ties the failures above to the detail each case changed.
  EXPECT_TRUE(checkArchive(input("valid.bin", valid), fileCount, fault)) << fault;
  EXPECT_FALSE(checkArchive(dir.path("missing.bin"), fileCount, fault));
  EXPECT_NE(fault.find("No such file"), std::string::npos) << fault;
}

// The messages are compared whole, and check and list must give the same one, as both open the
// file in the same way. /dev/null can be opened but is no regular file.
TEST_F(PackTest, ListAndCheckReadOnlyRegularFiles) {
  struct Case {
    const char* name;
    std::string path;
    const char* error;
  } cases[] = {
      {"directory", dir.path(), "is a directory"},
      {"device", "/dev/null", "not a regular file"},
      {"missing", dir.path("missing"), "No such file or directory"},
  };
  for (const Case& c : cases) {
    long fileCount = 0;
    std::string fault;
    EXPECT_FALSE(checkArchive(c.path, fileCount, fault)) << c.name;
    EXPECT_EQ(fault, c.error) << c.name;
    // Starts as true, so the false expected below must come from listArchive.
    bool ok = true;
    std::string error;
    EXPECT_EQ(list(c.path, ok, error), "") << c.name;
    EXPECT_FALSE(ok) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST_F(PackTest, CheckParsesTheEmbeddedTagFilesAsTheLauncherDoes) {
  // The jar starts like a zip file and is no valid tag file; check must not try to parse it as
  // one. The blank after \x04 also ends the hex escape, which would otherwise take in following
  // hex digits.
  const std::string jar = "PK\x03\x04 binary, not a tag file";
  const std::string good = "JVM_EXE: bin/java\n";
  // The closing /: is left out, which is the syntax error expected from the third entry. The two
  // entries in front of it must pass for that message to appear.
  const std::string broken = "INSTRUCTIONS:\n  INITIALIZE_UI\n";
  const std::string syntax =
      "entry 3 (\"install.tag\"): Syntax error in install.tag at line 1 ==> Missing /: tag "
      "completer.";
  // Packed by other means than create, which refuses it.
  std::string output = input("installer", archive_test::buildArchive(
                                              "LAUNCHER", {{3, 1, "lib.jar", jar},
                                                           {1, 2, "jdk.tag", good},
                                                           {0, 3, "install.tag", broken}}));
  long fileCount = 0;
  std::string fault;
  EXPECT_FALSE(checkArchive(output, fileCount, fault));
  EXPECT_EQ(fault, syntax);

  // The same archive without the broken script is accepted, so the script alone caused the
  // refusal.
  output = input("sound", archive_test::buildArchive(
                              "LAUNCHER", {{3, 1, "lib.jar", jar}, {1, 2, "jdk.tag", good}}));
  EXPECT_TRUE(checkArchive(output, fileCount, fault)) << fault;
}

// create runs check on what it is about to write: what check refuses is never written, and
// the refusal is check's own message about the output.
TEST_F(PackTest, CreateRefusesWhatCheckRefuses) {
  std::string launcher = input("launcher", "LAUNCHER");
  std::string good = input("jdk.tag", "JVM_EXE: bin/java\n");
  // The first two scripts fail to parse, with and without checksums, so the refusal does not
  // depend on the list. The third parses but names an unknown command, which check puts under
  // errors, and create must refuse that too. The script is the second member, hence entry 2.
  struct Case {
    const char* name;
    std::string script;
    CreateOptions options;
    std::string error;  // after "OUTPUT: "
  } cases[] = {
      {"a tag file that does not parse", "INSTRUCTIONS:\n  INITIALIZE_UI\n", CreateOptions(),
       "entry 2 (\"install.tag\"): Syntax error in install.tag at line 1 ==> Missing /: tag "
       "completer."},
      {"the same without checksums", "INSTRUCTIONS:\n  INITIALIZE_UI\n", withoutChecksums(),
       "entry 2 (\"install.tag\"): Syntax error in install.tag at line 1 ==> Missing /: tag "
       "completer."},
      {"an unknown command", "INSTRUCTIONS:\n  INITIALIZE_UI\n  FIND_JMV 1 1\n/:\n",
       CreateOptions(),
       "entry 2 (\"install.tag\"), instruction line 2: Invalid command (FIND_JMV). "},
  };
  const std::string output = dir.path("installer");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> warnings;
    std::string error;
    std::string script = input("install.tag", c.script);
    // Taken after the script is written, so that the only possible difference is something create
    // left behind.
    std::vector<std::string> before = sorted(listDirectory(dir.path()));
    EXPECT_FALSE(createArchive(launcher,
                               {member("jvm:1:" + good), member("instructions:2:" + script)},
                               output, warnings, error, c.options));
    // Compared whole: the output path, then check's message with nothing added.
    EXPECT_EQ(error, output + ": " + c.error);
    EXPECT_FALSE(exists(output));
    EXPECT_EQ(sorted(listDirectory(dir.path())), before) << "no temporary file left";
  }

  // Warnings are no refusal, unless strict.
  std::string sound = input("install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n");
  std::vector<PackMember> members = {member("jvm:1:" + good), member("instructions:2:" + sound)};
  std::vector<std::string> warnings;
  std::string error;
  // The same members are tried strict and then not strict, so the option alone decides. The
  // warnings are handed over even when they cause the refusal, and the message gives their number.
  CreateOptions strict;
  strict.strict = true;
  EXPECT_FALSE(createArchive(launcher, members, output, warnings, error, strict));
  EXPECT_FALSE(warnings.empty());
  EXPECT_EQ(error, output + ": not written: " + std::to_string(warnings.size()) +
                       " warnings with --strict");
  EXPECT_FALSE(exists(output));
  // Without this the warnings of the strict call could be counted again, and the count of 1 below
  // would not hold.
  warnings.clear();
  EXPECT_TRUE(createArchive(launcher, members, output, warnings, error)) << error;
  EXPECT_EQ(countHolding(warnings, "the JVM description has no JVM_PROPERTIES"), 1);
  EXPECT_TRUE(exists(output));
}

// Uses the default options, so the checksum list and the seal are cut and altered along with the
// rest. A cut must be refused by both check and list; for a changed byte no verdict is prescribed.
TEST_F(PackTest, CheckAndListSurviveEveryCutAndEveryFlippedByte) {
  std::string launcher = input("launcher", "LAUNCHER");
  std::string jar = input("x.jar", "0123456789");
  std::string tag = input("i.tag", "A: b\n");
  std::vector<std::string> warnings;
  std::string error;
  std::string output = dir.path("out");
  ASSERT_TRUE(createArchive(launcher, {member("jvm:1:" + tag), member("3:2:" + jar)}, output,
                            warnings, error));
  const std::string valid = readFile(output);
  std::string path = dir.path("damaged");
  // Runs from the empty file to one byte short of the whole, so each proper prefix is tried and
  // the complete archive is not.
  for (std::size_t cut = 0; cut < valid.size(); ++cut) {
    writeFile(path, valid.substr(0, cut));
    long fileCount = 0;
    std::string fault;
    EXPECT_FALSE(checkArchive(path, fileCount, fault)) << "cut at " << cut;
    bool ok = true;
    list(path, ok, error);
    EXPECT_FALSE(ok) << "cut at " << cut;
  }
  for (std::size_t at = 0; at < valid.size(); ++at) {
    // The lowest bit, the highest bit and all eight. An XOR with any of them changes the byte;
    // 0x80 in the first byte of a 32-bit field turns its sign, which gives negative lengths,
    // offsets and counts.
    for (unsigned flip : {0x01u, 0x80u, 0xFFu}) {
      std::string damaged = valid;
      damaged[at] = static_cast<char>(damaged[at] ^ flip);
      writeFile(path, damaged);
      long fileCount = 0;
      std::string fault;
      checkArchive(path, fileCount, fault);  // any verdict, but no crash
      bool ok = false;
      list(path, ok, error);
    }
  }
}

// The index starts at 1, behind the one-byte launcher, and its second entry has the type 9. The
// first entry must still be printed although the call fails.
TEST_F(PackTest, ListShowsWhatItReadBeforeAFault) {
  std::string path = input(
      "bad.bin",
      "L" + Bytes().be32(2).entry(5, 1, 0, 0, "v.jar").entry(9, 2, 0, 0, "x").trailer(1).str());
  bool ok = true;
  std::string error;
  EXPECT_EQ(list(path, ok, error),
            "file type: 5\n  file id: 1\n  length: 0\n  offset: 0\n  file name: v.jar\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "Invalid file type in file index.");

  // Here the last four bytes are no identification value, so nothing is taken for an index and the
  // listing stays empty.
  std::string plain = input("plain", "just a program");
  EXPECT_EQ(list(plain, ok, error), "");
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("no launcher archive"), std::string::npos) << error;
}

}  // namespace

// ---- check: authoring mistakes ----

namespace {

// The starting point that draws no finding. END is defined for the JMP0, FIND_JVM has both its
// arguments, and VERIFY ends in 10, the file id that the test gives to jvm.tag.
const char kGoodScript[] =
    "INSTRUCTIONS:\n  INITIALIZE_UI\n  FIND_JVM 1 1\n  JMP0 @N1@ END\n  LAUNCH \"@S2@\" 5\n"
    "  ILAUNCH @N2@ 5\n  VERIFY 0 0 10\n  :END\n/:\n";
// Holds JVM_EXE, JVM_PROPERTIES and CLASSPATH, each of which draws a warning when it is left out.
const char kGoodJvm[] =
    "DESC: any\nJVM_EXE: bin/java\nJVM_PROPERTIES: java.version=...\nCLASSPATH: \"-cp \"\n";
// Each function has its parentheses, SYSTEMPROP its two arguments, and Main is a class in the
// app.jar that the test packs.
const char kGoodLaunch[] = "DESC: App\nCOMMAND: java %CP%() %SYSTEMPROP%(\"a\", \"b\") Main\n";

// One archive to build and the single finding it should cause. The three texts become entries 1 to
// 3; verifyJar and extra decide what follows app.jar.
struct Mistake {
  const char* name;
  std::string script, jvm, launch;
  bool verifyJar;
  std::vector<std::string> extra;  // more members, TYPE:ID:NAME, each an empty file
  std::string finding;             // empty: none expected
  bool error = false;              // the finding is an error, not a warning
};

}  // namespace

// Each faulty case departs from the sound archive in a way that should give exactly one finding.
// The cases without a finding are as important: they show what must not be reported, such as
// numbers that come from variables.
TEST_F(PackTest, CheckWarnsAboutEachAuthoringMistake) {
  const std::string g = kGoodScript;
  auto script = [](const std::string& lines) { return "INSTRUCTIONS:\n" + lines + "/:\n"; };
  auto launch = [](const std::string& command) { return "DESC: App\nCOMMAND: " + command + "\n"; };
  const Mistake cases[] = {
      {"a sound archive", g, kGoodJvm, kGoodLaunch, true, {}, ""},
      {"no JVM_PROPERTIES", g, "JVM_EXE: bin/java\nCLASSPATH: \"-cp \"\n", kGoodLaunch, true, {},
       "entry 2 (\"jvm.tag\"): the JVM description has no JVM_PROPERTIES"},
      {"no JVM_EXE", g, "JVM_PROPERTIES: a=b\nCLASSPATH: \"-cp \"\n", kGoodLaunch, true, {},
       "entry 2 (\"jvm.tag\"): the JVM description has no JVM_EXE"},
      {"no CLASSPATH", g, "JVM_EXE: bin/java\nJVM_PROPERTIES: a=b\n", kGoodLaunch, true, {},
       "entry 2 (\"jvm.tag\"): the JVM description has no CLASSPATH"},
      {"no verification jar", g, kGoodJvm, kGoodLaunch, false, {},
       "the archive has JVM descriptions but no verification jar"},
      {"no COMMAND", g, kGoodJvm, "DESC: App\n", true, {},
       "entry 3 (\"launch.tag\"): the launch script has no COMMAND"},
      {"a function without arguments", g, kGoodJvm, launch("java %CP% Main"), true, {},
       "entry 3 (\"launch.tag\"): Launch script error: Expected left parenthesis."},
      {"an unknown function", g, kGoodJvm, launch("java %CLASSPATH%() Main"), true, {},
       "Launch script error: Invalid function name (CLASSPATH)."},
      {"a wrong argument count", g, kGoodJvm, launch("%SYSTEMPROP%(\"a\")"), true, {},
       "Launch script error: SYSTEMPROP function requires 2 arguments."},
      {"an invalid command", script("  INITIALIZE_UI\n  FIND_JMV 1 1\n"), kGoodJvm, kGoodLaunch,
       true, {}, "entry 1 (\"install.tag\"), instruction line 2: Invalid command (FIND_JMV).",
       true},
      {"a missing argument", script("  FIND_JVM 1\n"), kGoodJvm, kGoodLaunch, true, {},
       "instruction line 1: The second argument to FIND_JVM"},
      {"GOTO to no label", script("  GOTO NOWHERE\n  :THERE\n"), kGoodJvm, kGoodLaunch, true, {},
       "instruction line 1: Label not found (NOWHERE)"},
      {"JMP0 to no label", script("  JMP0 @N1@ MISSING\n"), kGoodJvm, kGoodLaunch, true, {},
       "instruction line 1: Label not found (MISSING)"},
      {"a number where SET needs one", script("  SET N1 = x\n"), kGoodJvm, kGoodLaunch, true, {},
       "instruction line 1: Invalid value specified for SET command Invalid numeric expression "
       "in x"},
      {"ILAUNCH of no entry", script("  ILAUNCH 99 5\n"), kGoodJvm, kGoodLaunch, true, {},
       "instruction line 1: ILAUNCH 99 (a file id) names no entry; it should name a jvm entry"},
      {"VERIFY of a jar", script("  VERIFY 1 1 40\n"), kGoodJvm, kGoodLaunch, true, {},
       "instruction line 1: VERIFY 40 (a file id) names \"verify.jar\", a verify-jar entry, "
       "not a jvm entry"},
      {"EXECUTE_LAUNCHER of no launcher", script("  EXECUTE_LAUNCHER 0\n"), kGoodJvm,
       kGoodLaunch, true, {},
       "instruction line 1: EXECUTE_LAUNCHER 0 (a position in the index) names "
       "\"install.tag\", an instructions entry, not an embedded-launcher entry"},
      {"EXECUTE_LAUNCHER of a launcher", script("  EXECUTE_LAUNCHER 5\n"), kGoodJvm, kGoodLaunch,
       true, {"embedded-launcher:50:inner"}, ""},
      {"numbers from variables are not judged",
       script("  SET N2 = 99\n  ILAUNCH @N2@ 5\n  EXECUTE_LAUNCHER @N3@\n  SET N3 = @S1@\n"),
       kGoodJvm, kGoodLaunch, true, {}, ""},
      {"the same file id twice", g, kGoodJvm, kGoodLaunch, true, {"application-archive:10:app.zip"},
       "entry 6 (\"app.zip\"): the file id 10 is also given to entry 2 (\"jvm.tag\")"},
      {"a class-path jar that is no zip", g, kGoodJvm, kGoodLaunch, true,
       {"classpath-jar:60:empty.jar"},
       "entry 6 (\"empty.jar\"): not a readable zip archive (it holds no bytes): Java cannot "
       "load classes from it"},
      {"a main class in no jar", g, kGoodJvm, launch("java %CP%() com.example.Mian"), true, {},
       "entry 3 (\"launch.tag\"): the main class com.example.Mian of COMMAND is in no class-path "
       "jar (app.jar): the program fails with ClassNotFoundException"},
      {"a main class in a later jar", g, kGoodJvm,
       launch("exec \"@JVM_HOME@/@JVM_EXE@\" %CP%() Other"), true, {"classpath-jar:61:other.jar"},
       ""},
      {"no class where the command does not start a JVM", g, kGoodJvm, launch("echo launched"),
       true, {}, ""},
      {"MESSAGE with its text quoted", script("  MESSAGE \"Needs Java 17: apt install x\"\n"),
       kGoodJvm, kGoodLaunch, true, {}, ""},
      {"MESSAGE with blanks, unquoted", script("  MESSAGE Needs Java 17\n"), kGoodJvm,
       kGoodLaunch, true, {},
       "instruction line 1: MESSAGE shows only \"Needs\", the rest of the line is ignored"},
      {"MESSAGE without a text", script("  INITIALIZE_UI\n  MESSAGE\n"), kGoodJvm, kGoodLaunch,
       true, {}, "instruction line 2: The MESSAGE command needs the text to show"},
      {"a one-value tag given twice", g,
       "DESC: any\nJVM_EXE: bin/java\nJVM_PROPERTIES: java.version=...\nCLASSPATH: \"-cp \"\n"
       "JVM_EXE: jre/bin/java\n",
       kGoodLaunch, true, {},
       "entry 2 (\"jvm.tag\"): the tag JVM_EXE is given twice (lines 2 and 5): only the later "
       "one counts; a tag takes several values as one value block"},
      {"a value block given twice", script("  INITIALIZE_UI\n") + script("  FIND_JVM 1 1\n"),
       kGoodJvm, kGoodLaunch, true, {},
       "entry 1 (\"install.tag\"): the tag INSTRUCTIONS is given twice (lines 1 and 4)"},
      {"no class behind -jar", g, kGoodJvm, launch("java -jar app.jar"), true, {}, ""},
  };
  const std::string verifyJar = test_jar::jarWithClasses({"Verify"});
  // Holds the Main that kGoodLaunch starts, and com.example.Main beside it, so the misspelt
  // com.example.Mian is a near miss and not an unknown package.
  const std::string appJar = test_jar::jarWithClasses({"Main", "com.example.Main"});
  const std::string otherJar = test_jar::jarWithClasses({"Other"});
  // An empty string would put a jar without bytes into the cases, so the test stops here.
  ASSERT_FALSE(verifyJar.empty());
  for (const Mistake& c : cases) {
    SCOPED_TRACE(c.name);
    // Built directly, not by create, which refuses archives with errors and would leave nothing to
    // check. The fixed order gives the entry numbers that the findings quote.
    std::vector<archive_test::Member> members = {{0, 1, "install.tag", c.script},
                                                 {1, 10, "jvm.tag", c.jvm},
                                                 {2, 20, "launch.tag", c.launch},
                                                 {3, 30, "app.jar", appJar}};
    if (c.verifyJar) members.push_back({5, 40, "verify.jar", verifyJar});
    for (const std::string& extra : c.extra) {
      // Splits at the last colon: "classpath-jar:61:other.jar" gives the prefix
      // "classpath-jar:61:" and the name other.jar. The parser is needed only for type and id, so
      // an x stands in for the path and no file has to exist.
      std::string::size_type last = extra.rfind(':');
      PackMember parsed = member(extra.substr(0, last + 1) + "x");
      const std::string name = extra.substr(last + 1);
      // Only other.jar gets real content. The others stay empty, and for empty.jar that is the
      // very mistake expected.
      members.push_back({static_cast<unsigned>(parsed.fileType), parsed.fileId, name,
                         name == "other.jar" ? otherJar : std::string()});
    }
    std::string output = input("installer", archive_test::buildArchive("L", members));

    CheckReport report;
    std::string fault;
    // True is expected for the error cases too: this overload puts authoring mistakes into the
    // report and returns false only for faults in the structure or the tag files.
    ASSERT_TRUE(checkArchive(output, report, fault)) << fault;
    EXPECT_TRUE(report.damaged.empty());
    // Joins both lists, so a failing case shows everything that was found, with errors marked.
    std::string all;
    for (const std::string& line : report.errors) all += "error: " + line + "\n";
    for (const std::string& line : report.warnings) all += line + "\n";
    const std::vector<std::string>& expected = c.error ? report.errors : report.warnings;
    if (c.finding.empty()) {
      EXPECT_EQ(all, "");
    } else {
      // The total over both lists must be 1, so a second finding fails the case, and the next line
      // makes sure the one finding is in the list the case asks for.
      EXPECT_EQ(report.errors.size() + report.warnings.size(), 1u) << all;
      ASSERT_EQ(expected.size(), 1u) << all;
      EXPECT_NE(expected[0].find(c.finding), std::string::npos) << all;
    }
  }
}
