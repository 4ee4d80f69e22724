// The Workplace Shell's records in the user profile: folder contents and abstract objects'
// data records, as the simulated shell writes them and as VELMOR reads them. Both readers
// stay within the bytes they are given; a record the shell's reader accepts encodes and
// decodes to itself; VELMOR reads the title, the folder entries and the keys of every record
// that the shell writes as the shell means them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "desktop_records.h"
#include "fuzz_support.h"
#include "host/workplace_records.h"

namespace {

bool same(const os2host::AbstractRecord& a, const os2host::AbstractRecord& b) {
  if (a.className != b.className || a.blocks.size() != b.blocks.size()) return false;
  for (std::size_t i = 0; i < a.blocks.size(); ++i) {
    if (a.blocks[i].name != b.blocks[i].name || a.blocks[i].data != b.blocks[i].data) return false;
  }
  return true;
}

// VELMOR's title reader on a heap copy of exactly the record's size, so that reading beyond
// it is caught.
bool velmorTitle(const std::string& record, std::string& title) {
  std::vector<unsigned char> copy(record.begin(), record.end());
  return velmor::objectTitle(copy.empty() ? nullptr : copy.data(), copy.size(), &title);
}

std::string withoutZeros(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  fuzz::InputReader in(data, size);
  const std::uint8_t mode = in.byte();

  if (mode % 3 == 0) {
    // The input as a record, read by both readers.
    const std::string record = in.rest();
    std::string title;
    velmorTitle(record, title);
    os2host::AbstractRecord decoded;
    if (os2host::decodeAbstractRecord(record, decoded)) {
      std::string encoded;
      if (os2host::encodeAbstractRecord(decoded, encoded)) {
        os2host::AbstractRecord again;
        FUZZ_CHECK(os2host::decodeAbstractRecord(encoded, again) && same(again, decoded),
                   fuzz::printable(record) + " re-encoded as " + fuzz::printable(encoded));
      }
    }
    return 0;
  }

  if (mode % 3 == 1) {
    // A folder content record, and the keys of the folder and of its objects.
    const std::uint32_t folder = in.u32();
    FUZZ_CHECK(velmor::folderContentKey(folder) == os2host::folderContentKey(folder),
               "folder key of " + std::to_string(folder));
    const std::string record = in.rest();
    std::vector<unsigned char> copy(record.begin(), record.end());
    const std::vector<velmor::FolderEntry> entries =
        velmor::folderEntries(copy.empty() ? nullptr : copy.data(), copy.size());
    FUZZ_CHECK(entries.size() == record.size() / 4, std::to_string(entries.size()) + " entries");
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::uint16_t number = static_cast<std::uint16_t>(
          static_cast<unsigned char>(record[4 * i]) | static_cast<unsigned char>(record[4 * i + 1]) << 8);
      FUZZ_CHECK(entries[i].handle() == velmor::kAbstractHandleBase + number, "handle");
      FUZZ_CHECK(velmor::objectKey(entries[i]) == os2host::objectKey(number),
                 "object key of " + std::to_string(number));
    }
    return 0;
  }

  // A record as the shell writes one: a class, blocks of other classes and the title block
  // among them.
  os2host::AbstractRecord record;
  record.className = withoutZeros(in.text(20));
  const unsigned before = in.byte() % 4;
  const unsigned after = in.byte() % 4;
  for (unsigned i = 0; i < before + after; ++i) {
    os2host::ClassDataBlock block;
    block.name = withoutZeros(in.text(16));
    if (block.name == "WPAbstract") block.name += "X";
    block.data = in.text(120);
    record.blocks.push_back(block);
  }
  const std::string title = withoutZeros(in.text(255)) + withoutZeros(in.text(255));
  record.blocks.insert(record.blocks.begin() + before, os2host::abstractBlock(title));
  std::string encoded;
  if (!os2host::encodeAbstractRecord(record, encoded)) return 0;
  std::string shellTitle;
  FUZZ_CHECK(os2host::titleOf(record, shellTitle) && shellTitle == title, "the shell's title");
  std::string read;
  FUZZ_CHECK(velmorTitle(encoded, read), "no title in " + fuzz::printable(encoded));
  FUZZ_CHECK(read == title.substr(0, 259),
             "title " + fuzz::printable(read) + ", written " + fuzz::printable(title));
  return 0;
}
