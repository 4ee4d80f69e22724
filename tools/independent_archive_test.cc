// The launcher and launcher-pack against a second, separate implementation of the archive
// layout that lives only in this file: a writer whose archives the real launcher must read and
// extract byte for byte, and a reader that must accept what the real launcher-pack writes.
//
// The layout, from the end of the file backwards: an 8-byte trailer (index offset, then the
// bytes CA 82 CA 82); at the index offset a file count and that many entries of type (1 byte),
// file id, length and offset (4 bytes each), name length (2 bytes) and the name. Numbers are
// big-endian and signed; offsets count from the first byte of the file.
//
// With checksums the trailer ends in 35 7D 35 7D instead, and the 8 bytes before it (the
// seal) give the offset and length of the checksum list, an entry of type 8: the launcher's
// length and CRC-32C, the index offset, length and CRC-32C, the file count, then a count and
// that many records (entry position, CRC-32C of its bytes) for every other entry, and last
// the CRC-32C of the list's bytes before it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_test_fixture.h"
#include "support/scratch_directory.h"
#include "support/test_process.h"

using test_support::environmentWith;
using test_support::ProcessResult;
using test_support::runProcess;

namespace {

using archive_test::exists;
using archive_test::listDirectory;
using archive_test::readFile;
using archive_test::writeFile;
using test_support::ScratchDirectory;

// ---- The second writer ----

// The low `width` bytes of the number, most significant first.
std::string bigEndian(std::uint64_t number, int width) {
  std::string out;
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
    out += static_cast<char>((number >> shift) & 0xFF);
  }
  return out;
}

std::string signed32(std::int64_t number) {
  return bigEndian(static_cast<std::uint64_t>(number) & 0xFFFFFFFFu, 4);
}

struct StoredEntry {
  unsigned type;
  std::int64_t id;
  std::int64_t length;
  std::int64_t offset;
  std::string name;
};

std::string storedEntry(const StoredEntry& e) {
  return bigEndian(e.type, 1) + signed32(e.id) + signed32(e.length) + signed32(e.offset) +
         bigEndian(e.name.size(), 2) + e.name;
}

std::string storedIndex(const std::vector<StoredEntry>& entries) {
  std::string out = signed32(static_cast<std::int64_t>(entries.size()));
  for (const StoredEntry& e : entries) out += storedEntry(e);
  return out;
}

std::string storedTrailer(std::int64_t indexOffset, std::uint32_t identification = 0xCA82CA82u) {
  return signed32(indexOffset) + bigEndian(identification, 4);
}

// CRC-32C, bit by bit.
std::uint32_t castagnoli(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// An archive with checksums: the launcher, the files, the list, the index, the seal, the
// trailer. The entries' offsets and lengths are set here, then changed by adjust, whose
// result the list covers as it would cover a sound index.
std::string checksummedArchive(const std::string& launcher, std::vector<StoredEntry> entries,
                               const std::vector<std::string>& contents,
                               const std::function<void(StoredEntry&)>& adjust = {}) {
  std::string out = launcher;
  std::string records;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].offset = static_cast<std::int64_t>(out.size());
    entries[i].length = static_cast<std::int64_t>(contents[i].size());
    if (adjust) adjust(entries[i]);
    out += contents[i];
    records += signed32(static_cast<std::int64_t>(i)) + bigEndian(castagnoli(contents[i]), 4);
  }
  const std::int64_t listOffset = static_cast<std::int64_t>(out.size());
  const std::int64_t listLength = 24 + 4 + 8 * static_cast<std::int64_t>(entries.size()) + 4;
  entries.push_back({8, -1, listLength, listOffset, "checksums"});
  const std::string index = storedIndex(entries);
  const std::int64_t indexOffset = listOffset + listLength;
  std::string list = signed32(static_cast<std::int64_t>(launcher.size())) +
                     bigEndian(castagnoli(launcher), 4) + signed32(indexOffset) +
                     signed32(static_cast<std::int64_t>(index.size())) +
                     bigEndian(castagnoli(index), 4) +
                     signed32(static_cast<std::int64_t>(entries.size())) +
                     signed32(static_cast<std::int64_t>(entries.size() - 1)) + records;
  list += bigEndian(castagnoli(list), 4);
  return out + list + index + signed32(listOffset) + signed32(listLength) +
         storedTrailer(indexOffset, 0x357D357Du);
}

// Bytes whose every position differs from its neighbours, so that a shifted copy shows.
std::string distinctBytes(std::size_t n, unsigned salt) {
  std::string out(n, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull ^ salt;
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out[i] = static_cast<char>(x);
  }
  return out;
}

// What the launcher logs for one entry: five lines, numbers in decimal.
std::string loggedEntry(const StoredEntry& e) {
  return "file type: " + std::to_string(e.type) + "\n  file id: " + std::to_string(e.id) +
         "\n  length: " + std::to_string(e.length) + "\n  offset: " + std::to_string(e.offset) +
         "\n  file name: " + e.name + "\n";
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const char kSeparator[] = "------------------\n";
const char kIndexLoadFailed[] = "Unable to load the launcher file index. ";
const char kExtractFailed[] = "Unable to extract embedded files from the launcher. ";

class IndependentArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    launcherBytes = readFile(LAUNCHER_BINARY);
    ASSERT_GT(launcherBytes.size(), 0u);
    // The cut cases below read the trailer's index offset as index fields; they rely on its
    // first byte being 0, that is on a launcher under 16 MB.
    ASSERT_LT(launcherBytes.size(), 0x1000000u);
    work = dir.path("work");
    ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
    log = dir.path("launcher.log");
  }

  // Writes the installer, runs it in the work directory with a log file and the arguments.
  ProcessResult runInstaller(const std::string& bytes, std::vector<std::string> args) {
    std::string installer = dir.path("installer");
    writeFile(installer, bytes);
    chmod(installer.c_str(), 0755);
    std::remove(log.c_str());
    args.insert(args.begin(), {installer, "-tw:log", log});
    return runProcess(installer, args, environmentWith({{"LANG", "C"}}), work);
  }

  ScratchDirectory dir{"archive-test-"};
  std::string launcherBytes;
  std::string work;
  std::string log;
};

TEST_F(IndependentArchiveTest, LauncherExtractsEveryFileByteForByte) {
  struct Member {
    unsigned type;
    std::int64_t id;
    std::string name;
    std::string content;
    long chunks;  // progress steps of its extraction
  };
  const std::string shared = distinctBytes(150000, 4);
  const std::vector<Member> members = {
      {0, 1, "install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n", 1},
      {1, 2, "jvm-a.tag", "JVM_EXE: bin/java\n", 1},
      {2, 3, "launch.tag", "DESC: Independent\n", 1},
      {3, 4, "lib.jar", shared, 3},
      {4, -1, "jre-setup.bin", distinctBytes(61439, 5), 1},
      {5, 2147483647, "verify.jar", "", 0},
      {6, 6, std::string(196, 'a') + ".zip", shared, 3},  // a 200-byte name, bytes shared
      {7, -2147483647 - 1, "second-launcher", distinctBytes(61440, 7), 2},
      {1, 2, "jvm-b.tag", "JVM_EXE: jre/bin/java\n", 1},  // an id used twice
      {0, 9, "second.tag", "INSTRUCTIONS:\n/:\n", 1},
  };
  // Unlike launcher-pack: some padding, then the index, then the files in reverse order (the
  // shared bytes stored once), then more padding before the trailer.
  std::vector<StoredEntry> entries(members.size());
  const std::size_t indexOffset = launcherBytes.size() + 13;
  std::size_t indexSize = 4;
  for (const Member& m : members) indexSize += 15 + m.name.size();
  std::string payload;
  std::size_t sharedOffset = 0;
  for (std::size_t i = members.size(); i-- > 0;) {
    const Member& m = members[i];
    std::size_t offset = indexOffset + indexSize + payload.size();
    if (m.content == shared && sharedOffset != 0) {
      offset = sharedOffset;
    } else {
      if (m.content == shared) sharedOffset = offset;
      payload += m.content;
    }
    entries[i] = {m.type, m.id, static_cast<std::int64_t>(m.content.size()),
                  static_cast<std::int64_t>(offset), m.name};
  }
  std::string archive = launcherBytes + std::string(13, '\x7F') + storedIndex(entries) + payload +
                        std::string(5, '\n') + storedTrailer(indexOffset);
  ASSERT_EQ(archive.substr(indexOffset + indexSize, payload.size()), payload);

  ProcessResult run = runInstaller(archive, {"-tw:extract"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;

  std::string expectedLog = kSeparator;
  long chunks = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    expectedLog += loggedEntry(entries[i]);
    chunks += members[i].chunks;
  }
  EXPECT_EQ(readFile(log), expectedLog);
  EXPECT_EQ(static_cast<long>(std::count(run.out.begin(), run.out.end(), '.')), chunks)
      << "one progress dot per chunk: " << run.out;

  for (const Member& m : members) {
    std::string path = work + "/" + m.name;
    EXPECT_EQ(readFile(path), m.content) << m.name;
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0) << m.name;
    bool program = m.type == 4 || m.type == 7;
    EXPECT_EQ((status.st_mode & 0100) != 0, program) << m.name;
  }
  // The last instruction script and launch script, every description in index order.
  EXPECT_EQ(readFile(work + "/input.tag"),
            "ACTION:  RUN_INSTRUCTIONS\n"
            "INSTRUCTIONS:  second.tag\n"
            "JVM:\n  jvm-a.tag\n  jvm-b.tag\n/:\n"
            "LAUNCHSCRIPT:  launch.tag\n");
  EXPECT_EQ(listDirectory(work).size(), members.size() + 1);
}

TEST_F(IndependentArchiveTest, LoadFailuresAreReportedWithTheFieldThatFailed) {
  const std::int64_t launcherSize = static_cast<std::int64_t>(launcherBytes.size());
  const std::string count1 = signed32(1);
  // An index right in front of the trailer with only its first bytes written: the trailer's
  // own bytes are then read as the following fields, and the file ends inside the field named.
  auto cutBefore = [&](const std::string& indexStart) {
    return launcherBytes + indexStart + storedTrailer(launcherSize);
  };
  // The index offset given outright, with a well-formed index behind the launcher.
  auto pointedAt = [&](std::int64_t indexOffset, const std::string& index) {
    return launcherBytes + index + storedTrailer(indexOffset);
  };
  const std::string good = storedEntry({3, 1, 4, 0, "first.jar"});
  struct Case {
    const char* name;
    std::string archive;
    const char* message;
  } cases[] = {
      {"index offset negative", pointedAt(-5, signed32(0)), "Invalid file index offset."},
      {"index offset behind the end", pointedAt(launcherSize + 1000, signed32(0)),
       "Unable to read the file count."},
      // Three bytes before the end: inside the identification value.
      {"file count cut", pointedAt(launcherSize + 4 + 5, signed32(0)),
       "Unable to read the file count."},
      {"length cut", cutBefore(count1), "Unable to load file length."},
      {"offset cut", cutBefore(count1 + bigEndian(3, 1)), "Unable to load offset to file bytes."},
      {"offset cut later", cutBefore(count1 + bigEndian(3, 1) + "\1\2\3"),
       "Unable to load offset to file bytes."},
      {"name length cut", cutBefore(count1 + bigEndian(3, 1) + signed32(7)),
       "Unable to load the string value."},
      {"name length cut by one byte",
       cutBefore(count1 + bigEndian(3, 1) + signed32(7) + std::string(1, '\0')),
       "Unable to load the string value."},
      {"type 9 after a good entry",
       pointedAt(launcherSize, signed32(2) + good + storedEntry({9, 2, 0, 0, "x"})),
       "Invalid file type in file index."},
      {"type 255", pointedAt(launcherSize, signed32(1) + storedEntry({255, 2, 0, 0, "x"})),
       "Invalid file type in file index."},
  };
  for (const Case& c : cases) {
    ProcessResult run = runInstaller(c.archive, {});
    std::string message = std::string(kIndexLoadFailed) + c.message;
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.out, message + "\n") << c.name;
    // The entries read before the fault are not logged.
    EXPECT_EQ(readFile(log), kSeparator + std::string("ERROR: ") + message + "\n") << c.name;
  }
}

TEST_F(IndependentArchiveTest, CutNameAndOtherIdentificationAreNoErrors) {
  const std::int64_t launcherSize = static_cast<std::int64_t>(launcherBytes.size());
  // A name of 20 bytes of which 5 come before the trailer: the name is read as text, and
  // the trailer's first byte (the top byte of an index offset under 16 MB) is a zero that
  // ends it.
  std::string cut = launcherBytes + signed32(1) + bigEndian(3, 1) + signed32(5) + signed32(0) +
                    signed32(launcherSize) + bigEndian(20, 2) + "short" +
                    storedTrailer(launcherSize);
  ProcessResult run = runInstaller(cut, {"-tw:extract"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(readFile(log), kSeparator + loggedEntry({3, 5, 0, launcherSize, "short"}));
  EXPECT_TRUE(exists(work + "/short"));

  // Another identification value: no archive, nothing loaded, nothing run; an installer
  // without instructions says so and fails.
  ProcessResult other =
      runInstaller(launcherBytes + signed32(1) + storedEntry({0, 1, 5, 0, "x.tag"}) +
                       storedTrailer(launcherSize, 0xCA82CA83u),
                   {});
  EXPECT_EQ(other.status, 1) << other.out;
  EXPECT_NE(other.out.find("This installer carries no instructions: "), std::string::npos)
      << other.out;
}

// Places the members behind the launcher, the index behind them.
std::string packed(const std::string& launcher, const std::vector<StoredEntry>& shape,
                   const std::vector<std::string>& contents) {
  std::string out = launcher;
  std::vector<StoredEntry> entries = shape;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].offset = static_cast<std::int64_t>(out.size());
    entries[i].length = static_cast<std::int64_t>(contents[i].size());
    out += contents[i];
  }
  std::int64_t indexOffset = static_cast<std::int64_t>(out.size());
  return out + storedIndex(entries) + storedTrailer(indexOffset);
}

TEST_F(IndependentArchiveTest, NormalRunTakesTheFirstScriptsAndParsesEveryTagFile) {
  const std::vector<StoredEntry> shape = {{0, 1, 0, 0, "first.tag"},
                                          {2, 2, 0, 0, "launch-first.tag"},
                                          {0, 3, 0, 0, "second.tag"},
                                          {2, 4, 0, 0, "launch-second.tag"}};
  const std::string first = "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n";
  const std::string second = "INSTRUCTIONS:\n  SEARCH\n/:\n";
  const std::string launchFirst = "DESC: First Title\nCOMMAND: java\n";

  ProcessResult run =
      runInstaller(packed(launcherBytes, shape,
                          {first, launchFirst, second, "DESC: Second Title\nCOMMAND: java\n"}),
                   {});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Initializing First Title..."), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Second"), std::string::npos) << run.out;

  // The second launch script is never used, yet its syntax error fails the load.
  ProcessResult broken = runInstaller(
      packed(launcherBytes, shape, {first, launchFirst, second, "DESC:\n  never ended\n"}), {});
  const std::string syntax =
      "Syntax error in launch-second.tag at line 1 ==> Missing /: tag completer.";
  const std::string message = kIndexLoadFailed + syntax;
  EXPECT_EQ(broken.status, 1);
  EXPECT_TRUE(endsWith(broken.out, message + "\n")) << broken.out;
  EXPECT_EQ(broken.out.find("Initializing"), std::string::npos) << "nothing runs";
  std::string expectedLog = kSeparator;
  std::int64_t offset = static_cast<std::int64_t>(launcherBytes.size());
  const std::string contents[] = {first, launchFirst, second, "DESC:\n  never ended\n"};
  for (std::size_t i = 0; i < shape.size(); ++i) {
    std::int64_t length = static_cast<std::int64_t>(contents[i].size());
    expectedLog += loggedEntry({shape[i].type, shape[i].id, length, offset, shape[i].name});
    offset += length;
  }
  expectedLog += "ERROR: " + syntax + "\nERROR: " + message + "\n";
  EXPECT_EQ(readFile(log), expectedLog);
}

TEST_F(IndependentArchiveTest, ExtractionRefusesNamesOutsideTheDirectory) {
  const std::int64_t launcherSize = static_cast<std::int64_t>(launcherBytes.size());
  std::string index = signed32(2) + storedEntry({3, 1, 2, launcherSize, "ok.jar"}) +
                      storedEntry({4, 2, 2, launcherSize, "../up.bin"});
  ProcessResult run =
      runInstaller(launcherBytes + "PK" + index + storedTrailer(launcherSize + 2), {"-tw:extract"});
  std::string message =
      std::string(kExtractFailed) + "Invalid file name in file index: \"../up.bin\".";
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(endsWith(run.out, message + "\n")) << run.out;
  EXPECT_FALSE(exists(dir.path("up.bin")));
  EXPECT_EQ(listDirectory(work), std::vector<std::string>{"ok.jar"}) << "no input.tag";
}

// ---- The second reader, for what launcher-pack writes ----

struct ReadEntry {
  unsigned type = 0;
  std::int64_t id = 0, length = 0, offset = 0;
  std::string name;
};

std::int64_t readSigned32(const std::string& bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return value >= 0x80000000u ? static_cast<std::int64_t>(value) - 0x100000000ll
                              : static_cast<std::int64_t>(value);
}

std::uint32_t readUnsigned32(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(readSigned32(bytes, at));
}

// Reads the whole index, and with checksums the seal and the list, each CRC compared; fails
// the test (and returns what it has) on any inconsistency.
std::vector<ReadEntry> readArchive(const std::string& bytes, bool withChecksums) {
  std::vector<ReadEntry> entries;
  if (bytes.size() < 16) {
    ADD_FAILURE() << "no trailer";
    return entries;
  }
  // Where the index and the files must end.
  const std::size_t trailer = bytes.size() - (withChecksums ? 16 : 8);
  EXPECT_EQ(bytes.substr(bytes.size() - 4),
            withChecksums ? "\x35\x7D\x35\x7D" : "\xCA\x82\xCA\x82");
  std::int64_t at = readSigned32(bytes, bytes.size() - 8);
  if (at < 0 || static_cast<std::size_t>(at) + 4 > trailer) {
    ADD_FAILURE() << "index offset " << at;
    return entries;
  }
  std::int64_t count = readSigned32(bytes, static_cast<std::size_t>(at));
  std::size_t p = static_cast<std::size_t>(at) + 4;
  for (std::int64_t i = 0; i < count; ++i) {
    if (p + 15 > trailer) {
      ADD_FAILURE() << "entry " << i << " runs into the trailer";
      return entries;
    }
    ReadEntry e;
    e.type = static_cast<unsigned char>(bytes[p]);
    e.id = readSigned32(bytes, p + 1);
    e.length = readSigned32(bytes, p + 5);
    e.offset = readSigned32(bytes, p + 9);
    std::size_t nameLength =
        (static_cast<std::size_t>(static_cast<unsigned char>(bytes[p + 13])) << 8) |
        static_cast<unsigned char>(bytes[p + 14]);
    EXPECT_LE(nameLength, 32767u);
    if (p + 15 + nameLength > trailer) {
      ADD_FAILURE() << "name of entry " << i << " runs into the trailer";
      return entries;
    }
    e.name = bytes.substr(p + 15, nameLength);
    p += 15 + nameLength;
    EXPECT_LE(e.type, withChecksums ? 8u : 7u) << i;
    EXPECT_GE(e.offset, 0) << i;
    EXPECT_GE(e.length, 0) << i;
    EXPECT_LE(static_cast<std::size_t>(e.offset + e.length), trailer) << i;
    entries.push_back(e);
  }
  if (!withChecksums) return entries;

  const std::size_t indexOffset = static_cast<std::size_t>(readSigned32(bytes, bytes.size() - 8));
  const std::size_t indexLength = p - indexOffset;
  const std::size_t listOffset = static_cast<std::size_t>(readSigned32(bytes, trailer));
  const std::size_t listLength = static_cast<std::size_t>(readSigned32(bytes, trailer + 4));
  EXPECT_EQ(p, trailer) << "the seal follows the index";
  if (entries.empty() || listOffset + listLength > trailer) {
    ADD_FAILURE() << "no checksum list";
    return entries;
  }
  const ReadEntry& last = entries.back();
  EXPECT_EQ(last.type, 8u);
  EXPECT_EQ(static_cast<std::size_t>(last.offset), listOffset);
  EXPECT_EQ(static_cast<std::size_t>(last.length), listLength);
  const std::string list = bytes.substr(listOffset, listLength);
  EXPECT_EQ(castagnoli(list.substr(0, listLength - 4)), readUnsigned32(list, listLength - 4));
  const std::size_t launcherLength = static_cast<std::size_t>(readSigned32(list, 0));
  EXPECT_EQ(launcherLength, static_cast<std::size_t>(entries.front().offset));
  EXPECT_EQ(castagnoli(bytes.substr(0, launcherLength)), readUnsigned32(list, 4));
  EXPECT_EQ(static_cast<std::size_t>(readSigned32(list, 8)), indexOffset);
  EXPECT_EQ(static_cast<std::size_t>(readSigned32(list, 12)), indexLength);
  EXPECT_EQ(castagnoli(bytes.substr(indexOffset, indexLength)), readUnsigned32(list, 16));
  EXPECT_EQ(static_cast<std::size_t>(readSigned32(list, 20)), entries.size());
  const std::size_t records = static_cast<std::size_t>(readSigned32(list, 24));
  EXPECT_EQ(records, entries.size() - 1);
  EXPECT_EQ(listLength, 28 + 8 * records + 4);
  for (std::size_t r = 0; r < records && r + 1 < entries.size(); ++r) {
    EXPECT_EQ(static_cast<std::size_t>(readSigned32(list, 28 + 8 * r)), r);
    const ReadEntry& e = entries[r];
    EXPECT_EQ(castagnoli(bytes.substr(static_cast<std::size_t>(e.offset),
                                      static_cast<std::size_t>(e.length))),
              readUnsigned32(list, 28 + 8 * r + 4))
        << r;
  }
  return entries;
}

TEST_F(IndependentArchiveTest, WhatLauncherPackWritesPassesASecondReader) {
  struct Input {
    const char* type;
    unsigned number;
    std::int64_t id;
    const char* name;
    std::string content;
  } inputs[] = {
      {"instructions", 0, 1, "install.tag", "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n"},
      {"jvm", 1, 10, "jdk.tag", "JVM_EXE: bin/java\n"},
      {"1", 1, 11, "jre.tag", "JVM_EXE: bin/java\n"},
      {"launch-script", 2, 20, "launch.tag", "DESC: Packed\n"},
      {"classpath-jar", 3, 30, "app.jar", distinctBytes(70001, 1)},
      {"jvm-installer", 4, -40, "setup.bin", distinctBytes(150000, 2)},
      {"verify-jar", 5, 50, "verify.jar", distinctBytes(999, 3)},
      {"application-archive", 6, 2147483647, "app:data.zip", ""},
      {"embedded-launcher", 7, -2147483647 - 1, "inner", distinctBytes(61439, 4)},
  };
  std::string sub = dir.path("in");
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  for (const Input& in : inputs) writeFile(sub + "/" + in.name, in.content);
  for (bool withChecksums : {false, true}) {
    SCOPED_TRACE(withChecksums ? "with checksums" : "without checksums");
    std::string output = dir.path("packed");
    std::vector<std::string> args = {LAUNCHER_PACK, "create", "-o", output, LAUNCHER_BINARY};
    if (!withChecksums) args.push_back("--no-checksums");
    for (const Input& in : inputs) {
      args.push_back(std::string(in.type) + ":" + std::to_string(in.id) + ":" + sub + "/" +
                     in.name);
    }
    ProcessResult created = runProcess(LAUNCHER_PACK, args, environmentWith({}));
    ASSERT_EQ(created.status, 0) << created.err;
    // The stand-in files draw warnings (no zips, descriptions without tags), nothing else.
    EXPECT_EQ(created.out, "");
    for (std::size_t at = 0; at < created.err.size(); at = created.err.find('\n', at) + 1) {
      EXPECT_EQ(created.err.compare(at, 24, "launcher-pack: warning: "), 0) << created.err;
    }

    const std::string bytes = readFile(output);
    EXPECT_EQ(bytes.substr(0, launcherBytes.size()), launcherBytes)
        << "the launcher's program comes first, unchanged";
    std::vector<ReadEntry> entries = readArchive(bytes, withChecksums);
    ASSERT_EQ(entries.size(), std::size(inputs) + (withChecksums ? 1 : 0));
    std::string listing;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i == std::size(inputs)) {
        listing += loggedEntry({entries[i].type, entries[i].id, entries[i].length,
                                entries[i].offset, entries[i].name});
        continue;
      }
      const ReadEntry& e = entries[i];
      EXPECT_EQ(e.type, inputs[i].number) << i;
      EXPECT_EQ(e.id, inputs[i].id) << i;
      EXPECT_EQ(e.name, inputs[i].name) << i;
      EXPECT_EQ(
          bytes.substr(static_cast<std::size_t>(e.offset), static_cast<std::size_t>(e.length)),
          inputs[i].content)
          << i;
      listing += loggedEntry({e.type, e.id, e.length, e.offset, e.name});
    }

    ProcessResult listed =
        runProcess(LAUNCHER_PACK, {LAUNCHER_PACK, "list", "--raw", output}, environmentWith({}));
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, listing);

    // The launcher logs the same lines when it reads the packed installer.
    ProcessResult extracted = runInstaller(bytes, {"-tw:silent", "-tw:extract"});
    EXPECT_EQ(extracted.status, 0) << extracted.out;
    EXPECT_EQ(readFile(log), kSeparator + listing);
    for (const std::string& name : listDirectory(work)) std::remove((work + "/" + name).c_str());
  }
}

// The launcher reads an archive with checksums written by this file's writer, and refuses it
// once one byte of it is changed.
TEST_F(IndependentArchiveTest, LauncherReadsChecksumsWrittenApart) {
  const std::vector<StoredEntry> shape = {{0, 1, 0, 0, "install.tag"}, {3, 2, 0, 0, "lib.jar"}};
  const std::vector<std::string> contents = {"INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n",
                                             distinctBytes(70000, 9)};
  const std::string archive = checksummedArchive(launcherBytes, shape, contents);
  ProcessResult checked = runInstaller(archive, {"-tw:check"});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, "ok\n");
  ProcessResult extracted = runInstaller(archive, {"-tw:silent", "-tw:extract"});
  EXPECT_EQ(extracted.status, 0) << extracted.out;
  EXPECT_EQ(readFile(work + "/lib.jar"), contents[1]);
  EXPECT_EQ(readFile(work + "/install.tag"), contents[0]);

  // One byte of the jar, of the index (its file count), of the trailer's offset.
  const std::size_t jarAt = launcherBytes.size() + contents[0].size() + 5;
  const std::size_t countAt =
      static_cast<std::size_t>(readSigned32(archive, archive.size() - 8)) + 3;
  for (std::size_t at : {jarAt, countAt, archive.size() - 5}) {
    SCOPED_TRACE(at);
    std::string damaged = archive;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    ProcessResult run = runInstaller(damaged, {"-tw:check"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out.compare(0, 26, "The installer is damaged: "), 0) << run.out;
  }
}

// An archive with checksums is read with check's layout checks: what check refuses, the
// launcher refuses as damaged, before it writes or runs anything. The same index without
// checksums is read as it always was.
TEST_F(IndependentArchiveTest, AnArchiveWithChecksumsIsReadWithTheLayoutChecks) {
  struct Case {
    const char* name;
    void (*adjust)(StoredEntry&);
    const char* fault;  // of launcher-pack check
  } cases[] = {
      {"a zero byte in a name", [](StoredEntry& e) { e.name = std::string("lib\0x.jar", 9); },
       "the file name holds a zero byte"},
      {"a line feed in a name", [](StoredEntry& e) { e.name = "lib\n.jar"; }, "holds a line feed"},
      {"a negative length", [](StoredEntry& e) { e.length = -1; }, "the length -1 is negative"},
      {"bytes past the end", [](StoredEntry& e) { e.length += 1000; }, "run past the trailer"},
  };
  const std::vector<StoredEntry> shape = {{3, 2, 0, 0, "lib.jar"},
                                          {0, 1, 0, 0, "install.tag"}};
  const std::vector<std::string> contents = {distinctBytes(100, 6),
                                             "INSTRUCTIONS:\n  INITIALIZE_UI\n/:\n"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the jar's entry is changed.
    const std::string archive =
        checksummedArchive(launcherBytes, shape, contents, [&c](StoredEntry& e) {
          if (e.type == 3) c.adjust(e);
        });
    std::string path = dir.path("checked");
    writeFile(path, archive);
    ProcessResult checked = runProcess(LAUNCHER_PACK, {LAUNCHER_PACK, "check", path}, {});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find(c.fault), std::string::npos) << checked.err;
    for (const char* option : {"-tw:extract", "-tw:check", ""}) {
      SCOPED_TRACE(option);
      std::vector<std::string> args;
      if (*option) args.push_back(option);
      ProcessResult run = runInstaller(archive, args);
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_NE(run.out.find("The installer is damaged: the file index does not match its "
                             "checksum. Download it again."),
                std::string::npos)
          << run.out;
      EXPECT_EQ(run.out.find("Initializing"), std::string::npos) << "nothing runs";
      EXPECT_TRUE(listDirectory(work).empty()) << "nothing written";
    }
    // The log tells what is wrong.
    EXPECT_NE(readFile(log).find(c.fault), std::string::npos) << readFile(log);
  }
  // The zero byte, the line feed, the negative length and the bytes past the end, without
  // checksums: extracted as the reading without checks always did.
  const std::int64_t at = static_cast<std::int64_t>(launcherBytes.size());
  std::string index = signed32(4) + storedEntry({3, 1, 4, at, std::string("a\0b", 3)}) +
                      storedEntry({3, 2, 4, at, "c\nd"}) + storedEntry({3, 3, -1, at, "e"}) +
                      storedEntry({3, 4, 1000, at, "f"});
  ProcessResult plain =
      runInstaller(launcherBytes + "jar!" + index + storedTrailer(at + 4), {"-tw:extract"});
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(readFile(work + "/a"), "jar!");
  EXPECT_EQ(readFile(work + "/c\nd"), "jar!");
  EXPECT_EQ(readFile(work + "/e"), "");
  EXPECT_EQ(readFile(work + "/f").substr(0, 4), "jar!");
}

// ---- launcher-pack check on damaged archives ----

TEST_F(IndependentArchiveTest, CheckRejectsEveryCutAndSurvivesEveryFlippedByte) {
  const std::string stub = "#!/bin/sh\nexit 0\n";
  std::string index =
      signed32(2) + storedEntry({1, 1, 5, 17, "a.tag"}) + storedEntry({3, 2, 3, 22, "b.jar"});
  const std::string valid = stub + "A: b\n" + "jar" + index + storedTrailer(25);
  std::string path = dir.path("damaged");
  writeFile(path, valid);
  ProcessResult sound = runProcess(LAUNCHER_PACK, {LAUNCHER_PACK, "check", path}, {});
  ASSERT_EQ(sound.status, 0) << sound.err;
  // The description lacks JVM_PROPERTIES, JVM_EXE and CLASSPATH, there is no verification jar
  // and the jar is no zip: warnings, which leave the status 0.
  EXPECT_EQ(sound.out, path + ": ok, 2 embedded files, no checksums, 5 warnings\n");

  const std::string prefix = "launcher-pack: " + path + ": ";
  for (std::size_t keep = 0; keep < valid.size(); ++keep) {
    writeFile(path, valid.substr(0, keep));
    ProcessResult run = runProcess(LAUNCHER_PACK, {LAUNCHER_PACK, "check", path}, {});
    EXPECT_EQ(run.status, 1) << "cut to " << keep << " bytes: " << run.err;
    EXPECT_EQ(run.out, "") << keep;
    EXPECT_EQ(run.err.compare(0, prefix.size(), prefix), 0) << keep << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << keep << ": " << run.err;
  }
  // Every byte of the index and the trailer damaged: a verdict, never a crash.
  for (std::size_t at = stub.size() + 8; at < valid.size(); ++at) {
    std::string damaged = valid;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
    writeFile(path, damaged);
    ProcessResult run = runProcess(LAUNCHER_PACK, {LAUNCHER_PACK, "check", path}, {});
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "byte " << at << ": " << run.status;
    if (run.status == 1) {
      EXPECT_EQ(run.err.compare(0, prefix.size(), prefix), 0) << at << ": " << run.err;
    }
  }
}

}  // namespace
