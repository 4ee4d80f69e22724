/*
 * Checks key building and record parsing on byte arrays made in memory, so no profile is needed.
 * The key and entry tests compare with fixed values. The title tests build records with
 * ObjectRecord: the constructor writes the header and class name, block and abstractBlock append
 * blocks, and bytes sets the length word and returns a copy. That copy can then be cut or altered
 * to see that objectTitle refuses it.
 */
#include "desktop_records.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

// Handle 0x30182 prints as "30182", loses the 3, then one zero, and gives "182". With 0x3 nothing
// is left after the first step, so the result is an empty key.
TEST(FolderContentKey, DropsTheFirstDigitAndOneZero) {
  struct Case {
    const char* name;
    std::uint32_t handle;
    const char* key;
  };
  const Case cases[] = {
      {"no zero after the first digit", 0x3ABCD, "ABCD"},
      {"one zero dropped", 0x30ABC, "ABC"},
      {"only one zero dropped", 0x300AB, "0AB"},
      {"a desktop folder", 0x30182, "182"},
      {"single digit", 0x3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key, folderContentKey(c.handle)) << c.name;
  }
}

// Checks the key and the handle from the same two bytes, since removeIcon finds a title by one and
// destroys by the other.
TEST(ObjectKey, HighByteWithoutZerosThenTwoDigitLowByte) {
  struct Case {
    const char* name;
    std::uint8_t low, high;
    const char* key;
    std::uint32_t handle;
  };
  const Case cases[] = {
      {"one-digit high byte", 0x05, 0x01, "105", 0x20105},
      {"two-digit high byte", 0xAB, 0x12, "12AB", 0x212AB},
      {"zero high byte", 0x34, 0x00, "034", 0x20034},
      {"from a folder record", 0x2A, 0x01, "12A", 0x2012A},
  };
  for (const Case& c : cases) {
    FolderEntry entry;
    entry.low = c.low;
    entry.high = c.high;
    EXPECT_EQ(c.key, objectKey(entry)) << c.name;
    EXPECT_EQ(c.handle, entry.handle()) << c.name;
  }
}

// Nine bytes hold entries at offsets 0 and 4; the last byte is ignored. Bytes three and four of an
// entry have no effect, as the 0xEE filler shows.
TEST(FolderEntries, FourBytesEachRemainderIgnored) {
  const unsigned char record[] = {0x2A, 0x01, 0xEE, 0xEE, 0x05, 0x00, 0, 0, 0x77};
  const std::vector<FolderEntry> entries = folderEntries(record, sizeof record);
  ASSERT_EQ(2u, entries.size());
  EXPECT_EQ(0x2012Au, entries[0].handle());
  EXPECT_EQ(0x20005u, entries[1].handle());
  EXPECT_TRUE(folderEntries(record, 3).empty());
}

// Builds an object data record the way the shell writes one.
class ObjectRecord {
 public:
  // The first four bytes are a placeholder whose first two are filled in by bytes. The 16 filler
  // bytes stand where objectTitle skips ahead after the class name.
  explicit ObjectRecord(const std::string& className) {
    m_bytes = {0, 0, 0, 0};
    m_bytes.insert(m_bytes.end(), className.begin(), className.end());
    m_bytes.push_back(0);
    m_bytes.insert(m_bytes.end(), 16, 0xCC);
  }
  ObjectRecord& block(const std::string& name, const std::vector<unsigned char>& data) {
    // The stored name length counts the terminator, so the parser's step over name and data lands
    // on the next block.
    const std::size_t a = name.size() + 1;
    m_bytes.push_back(static_cast<unsigned char>(a));
    m_bytes.push_back(static_cast<unsigned char>(a >> 8));
    m_bytes.push_back(static_cast<unsigned char>(data.size()));
    m_bytes.push_back(static_cast<unsigned char>(data.size() >> 8));
    m_bytes.insert(m_bytes.end(), name.begin(), name.end());
    m_bytes.push_back(0);
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    return *this;
  }
  ObjectRecord& abstractBlock(const std::string& title) {
    // Ten name characters, their zero and these 6 bytes make the 17 that objectTitle adds to reach
    // the title.
    std::vector<unsigned char> data(6, 0xDD);
    data.insert(data.end(), title.begin(), title.end());
    data.push_back(0);
    data.insert(data.end(), 4, 0xEE);
    return block("WPAbstract", data);
  }
  // Sets the parsed length L; by default the whole record.
  std::vector<unsigned char> bytes(long parsedLength = -1) const {
    // Works on a copy, so one builder can supply records with different length words.
    std::vector<unsigned char> out = m_bytes;
    const std::size_t length = parsedLength < 0 ? out.size() : static_cast<std::size_t>(parsedLength);
    out[0] = static_cast<unsigned char>(length);
    out[1] = static_cast<unsigned char>(length >> 8);
    return out;
  }

 private:
  std::vector<unsigned char> m_bytes;
};

TEST(ObjectTitle, FindsTheAbstractBlock) {
  struct Case {
    const char* name;
    std::vector<unsigned char> record;
    bool found;
    const char* title;
  };
  // The first block starts at 4 + 9 + 1 + 16 = 30 and the second at 30 + 4 + 13 + 5 = 52. The
  // title starts at 73 and the record is 84 bytes long.
  const ObjectRecord program =
      ObjectRecord("WPProgram").block("WPProgramRef", {1, 2, 3, 4, 5}).abstractBlock("My App");
  const ObjectRecord abstractFirst = ObjectRecord("WPShadow").abstractBlock("Shadow of it");
  const ObjectRecord lookalike =
      ObjectRecord("WPProgram").block("WPAbstractX", std::vector<unsigned char>(30, 'x'));
  const ObjectRecord none = ObjectRecord("WPProgram").block("WPProgramRef", {1, 2});
  const std::vector<unsigned char> whole = program.bytes();
  // A parsed length of 40 ends the walk before offset 52. The cut copies still claim 84 bytes
  // while holding 76, 46 or 50, and objectTitle refuses a record that claims more than it holds.
  const Case cases[] = {
      {"second block", whole, true, "My App"},
      {"first block", abstractFirst.bytes(), true, "Shadow of it"},
      {"a longer name is not the block", lookalike.bytes(), false, ""},
      {"no abstract block", none.bytes(), false, ""},
      {"parsed length ends before the block", program.bytes(40), false, ""},
      {"record cut inside the title",
       std::vector<unsigned char>(whole.begin(), whole.end() - 8), false, ""},
      {"record cut inside the block header",
       std::vector<unsigned char>(whole.begin(), whole.begin() + 46), false, ""},
      {"parsed length past the end, block lengths past the end",
       std::vector<unsigned char>(whole.begin(), whole.begin() + 50), false, ""},
      {"parsed length past the end, block inside", program.bytes(static_cast<long>(whole.size()) + 1),
       false, ""},
      {"only the length word", {0xFF, 0xFF, 0, 0}, false, ""},
      {"class name without terminator", {0xFF, 0xFF, 0, 0, 'W', 'P'}, false, ""},
  };
  for (const Case& c : cases) {
    // Starts with old text to prove that a failed parse clears it.
    std::string title = "stale";
    EXPECT_EQ(c.found, objectTitle(c.record.data(), c.record.size(), &title)) << c.name;
    EXPECT_EQ(c.title, title) << c.name;
  }
}

TEST(ObjectTitle, BlockLengthsPointingPastTheEndAreNotFollowed) {
  // A first block whose data length claims 60000 bytes: the walk stops instead of reading.
  std::vector<unsigned char> record = ObjectRecord("WPProgram")
                                          .block("WPProgramRef", {1, 2})
                                          .abstractBlock("Hidden")
                                          .bytes(0xFFFF);
  // Offset of the first block's header: 4 header bytes, "WPProgram" with its zero, and the 16
  // skipped bytes.
  const std::size_t firstBlock = 4 + 10 + 16;
  // The data length is the header's second word, low byte first: 0x60 then 0xEA is 0xEA60, or
  // 60000.
  record[firstBlock + 2] = 0x60;
  record[firstBlock + 3] = 0xEA;
  std::string title;
  EXPECT_FALSE(objectTitle(record.data(), record.size(), &title));
}

}  // namespace
}  // namespace velmor
