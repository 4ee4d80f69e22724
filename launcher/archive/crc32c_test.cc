// CRC-32C and the checksum list that carries it.
#include "archive/crc32c.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/archive_format.h"

namespace {

TEST(Crc32cTest, KnownValuesWithTheInstructionAndTheTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t crc;
  } cases[] = {
      {"empty", "", 0x00000000u},
      {"check value", "123456789", 0xE3069283u},
      {"32 zero bytes", std::string(32, '\0'), 0x8A9136AAu},
      {"32 bytes of 0xFF", std::string(32, '\xFF'), 0x62A8AB43u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crc32c(0, c.bytes.data(), c.bytes.size()), c.crc) << c.name;
    EXPECT_EQ(crc32cTable(0, c.bytes.data(), c.bytes.size()), c.crc) << c.name;
  }
}

// Every path (the folding one where the processor has it, the three lanes, the single lane)
// against the table, for every length up to a few rounds of each, at odd addresses, from a
// register that is not 0.
TEST(Crc32cTest, EveryLengthAgreesWithTheTable) {
  std::string bytes;
  for (int i = 0; i < 16000; ++i) bytes.push_back(static_cast<char>((i * 2654435761u) >> 13));
  for (std::size_t length = 0; length < 3000; ++length) {
    for (std::size_t at : {0u, 1u, 13u}) {
      ASSERT_EQ(crc32c(0x9A3B1C2Du, bytes.data() + at, length),
                crc32cTable(0x9A3B1C2Du, bytes.data() + at, length))
          << length << " bytes at " << at;
    }
  }
  for (std::size_t length : {12288u, 12289u, 13567u, 15000u}) {
    EXPECT_EQ(crc32c(0, bytes.data() + 3, length), crc32cTable(0, bytes.data() + 3, length))
        << length;
  }
}

TEST(Crc32cTest, PiecesGiveTheValueOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 100003; ++i) bytes.push_back(static_cast<char>((i * 7919) >> 3));
  const std::uint32_t whole = crc32cTable(0, bytes.data(), bytes.size());
  EXPECT_EQ(crc32c(0, bytes.data(), bytes.size()), whole);
  // Pieces of every alignment and of the sizes where the three-lane path starts (3 x 256,
  // 3 x 4096) and where folding starts (1024, then 256 bytes a round), as a copy of
  // 61439-byte chunks makes them.
  for (std::size_t piece : {1u, 3u, 7u, 8u, 767u, 768u, 769u, 1023u, 1024u, 1025u, 1279u, 1280u,
                            1281u, 12287u, 12288u, 12289u, 61439u}) {
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      crc = crc32c(crc, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(crc, whole) << piece;
  }
}

// Any flipped bit, anywhere, and any cut of a stored list: the reader says damaged.
template <typename Parse>
void expectEveryDamageRefused(const std::string& list, Parse parse) {
  for (std::size_t at = 0; at < list.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = list;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      EXPECT_FALSE(parse(damaged.data(), damaged.size())) << at << " " << bit;
    }
  }
  for (std::size_t keep = 0; keep < list.size(); ++keep) {
    EXPECT_FALSE(parse(list.data(), keep)) << keep;
  }
}

TEST(ChecksumListTest, ReadsBackWhatItWritesAndRefusesDamage) {
  ArchiveFormat::ChecksumList written;
  written.launcherLength = 123456;
  written.launcherCrc = 0xE3069283u;
  written.indexOffset = 0x01020304;
  written.indexLength = 77;
  written.indexCrc = 0xFFFFFFFFu;
  written.entryCount = 4;
  written.entries = {{0, 0xE3069283u}, {1, 0}, {3, 0xFFFFFFFFu}};
  std::string list;
  ArchiveFormat::appendChecksumList(list, written);
  ASSERT_EQ(list.size(), ArchiveFormat::checksumListSize(3));
  ASSERT_EQ(list.size(), 24u + 4 + 3 * 8 + 4);
  ArchiveFormat::ChecksumList read;
  ASSERT_TRUE(ArchiveFormat::parseChecksumList(list.data(), list.size(), read));
  EXPECT_EQ(read.launcherLength, written.launcherLength);
  EXPECT_EQ(read.launcherCrc, written.launcherCrc);
  EXPECT_EQ(read.indexOffset, written.indexOffset);
  EXPECT_EQ(read.indexLength, written.indexLength);
  EXPECT_EQ(read.indexCrc, written.indexCrc);
  EXPECT_EQ(read.entryCount, written.entryCount);
  ASSERT_EQ(read.entries.size(), written.entries.size());
  for (std::size_t i = 0; i < read.entries.size(); ++i) {
    EXPECT_EQ(read.entries[i].position, written.entries[i].position);
    EXPECT_EQ(read.entries[i].crc, written.entries[i].crc);
  }
  expectEveryDamageRefused(list, [&read](const char* bytes, std::size_t length) {
    return ArchiveFormat::parseChecksumList(bytes, length, read);
  });
  std::string empty;
  ArchiveFormat::appendChecksumList(empty, ArchiveFormat::ChecksumList());
  EXPECT_TRUE(ArchiveFormat::parseChecksumList(empty.data(), empty.size(), read));
  EXPECT_TRUE(read.entries.empty());
}

TEST(ChecksumListTest, TheOlderFormHoldsRecordsOnly) {
  std::vector<ArchiveFormat::EntryChecksum> written = {{0, 0xE3069283u}, {1, 0}, {5, 0xFFFFFFFFu}};
  std::string list;
  ArchiveFormat::appendEntryChecksums(list, written);
  ASSERT_EQ(list.size(), 4u + 3 * 8 + 4);
  std::vector<ArchiveFormat::EntryChecksum> read;
  ASSERT_TRUE(ArchiveFormat::parseEntryChecksums(list.data(), list.size(), read));
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].position, written[i].position);
    EXPECT_EQ(read[i].crc, written[i].crc);
  }
  expectEveryDamageRefused(list, [&read](const char* bytes, std::size_t length) {
    return ArchiveFormat::parseEntryChecksums(bytes, length, read);
  });
  // Neither form passes for the other.
  ArchiveFormat::ChecksumList current;
  EXPECT_FALSE(ArchiveFormat::parseChecksumList(list.data(), list.size(), current));
  std::string empty;
  ArchiveFormat::appendEntryChecksums(empty, {});
  EXPECT_TRUE(ArchiveFormat::parseEntryChecksums(empty.data(), empty.size(), read));
  EXPECT_TRUE(read.empty());
}

// Every value one bit, or one byte, off the identification of an archive with checksums is
// a damaged trailer; none of them, nor of the plain value, is taken for the other kind.
TEST(ChecksumListTest, IdentificationsAreFarApart) {
  using ArchiveFormat::Identification;
  using ArchiveFormat::classifyIdentification;
  const std::uint32_t plain = ArchiveFormat::kIdentificationValue;
  const std::uint32_t checksummed = ArchiveFormat::kChecksummedIdentificationValue;
  EXPECT_EQ(checksummed, 0x357D357Du);
  EXPECT_EQ(classifyIdentification(plain), Identification::kPlain);
  EXPECT_EQ(classifyIdentification(checksummed), Identification::kChecksummed);
  EXPECT_EQ(classifyIdentification(0), Identification::kNoArchive);
  EXPECT_EQ(classifyIdentification(0x7F454C46u), Identification::kNoArchive);
  for (int bit = 0; bit < 32; ++bit) {
    EXPECT_EQ(classifyIdentification(checksummed ^ (1u << bit)), Identification::kDamaged) << bit;
    EXPECT_EQ(classifyIdentification(plain ^ (1u << bit)), Identification::kNoArchive) << bit;
  }
  for (int shift = 0; shift < 32; shift += 8) {
    for (std::uint32_t value = 1; value < 256; ++value) {
      EXPECT_EQ(classifyIdentification(checksummed ^ (value << shift)), Identification::kDamaged);
      EXPECT_NE(classifyIdentification(plain ^ (value << shift)), Identification::kChecksummed);
    }
  }
}

}  // namespace
