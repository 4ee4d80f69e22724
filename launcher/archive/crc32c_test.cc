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

TEST(Crc32cTest, PiecesGiveTheValueOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 100003; ++i) bytes.push_back(static_cast<char>((i * 7919) >> 3));
  const std::uint32_t whole = crc32cTable(0, bytes.data(), bytes.size());
  EXPECT_EQ(crc32c(0, bytes.data(), bytes.size()), whole);
  // Pieces of every alignment and of the sizes where the three-lane path starts (3 x 256,
  // 3 x 4096), as a copy of 61439-byte chunks makes them.
  for (std::size_t piece : {1u, 3u, 7u, 8u, 767u, 768u, 769u, 12287u, 12288u, 12289u, 61439u}) {
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      crc = crc32c(crc, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(crc, whole) << piece;
  }
}

TEST(ChecksumListTest, ReadsBackWhatItWritesAndRefusesDamage) {
  std::vector<ArchiveFormat::EntryChecksum> written = {{0, 0xE3069283u}, {1, 0}, {5, 0xFFFFFFFFu}};
  std::string list;
  ArchiveFormat::appendChecksumList(list, written);
  ASSERT_EQ(list.size(), 4u + 3 * 8 + 4);
  std::vector<ArchiveFormat::EntryChecksum> read;
  ASSERT_TRUE(ArchiveFormat::parseChecksumList(list.data(), list.size(), read));
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].position, written[i].position);
    EXPECT_EQ(read[i].crc, written[i].crc);
  }
  // Any flipped bit, anywhere, and any cut: damaged.
  for (std::size_t at = 0; at < list.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = list;
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      EXPECT_FALSE(ArchiveFormat::parseChecksumList(damaged.data(), damaged.size(), read))
          << at << " " << bit;
    }
  }
  for (std::size_t keep = 0; keep < list.size(); ++keep) {
    EXPECT_FALSE(ArchiveFormat::parseChecksumList(list.data(), keep, read)) << keep;
  }
  std::string empty;
  ArchiveFormat::appendChecksumList(empty, {});
  EXPECT_TRUE(ArchiveFormat::parseChecksumList(empty.data(), empty.size(), read));
  EXPECT_TRUE(read.empty());
}

}  // namespace
