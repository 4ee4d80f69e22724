// SYSLEVEL files: the data record's position in the header and the items of the data
// record. Each text item is the bytes at its place up to its width or its first zero byte,
// and nothing is read beyond the header or the record.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "syslevel_record.h"

namespace {

std::string expectedText(const unsigned char* record, std::size_t at, std::size_t width) {
  std::string text(reinterpret_cast<const char*>(record) + at, width);
  return text.substr(0, text.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The header and the record on heap copies of exactly their sizes.
  std::vector<unsigned char> header(velmor::kSyslevelHeaderSize, 0);
  std::vector<unsigned char> record(velmor::kSyslevelRecordSize, 0);
  std::memcpy(header.data(), data, size < header.size() ? size : header.size());
  if (size > header.size()) {
    const std::size_t rest = size - header.size();
    std::memcpy(record.data(), data + header.size(), rest < record.size() ? rest : record.size());
  }
  const std::uint32_t position = velmor::syslevelDataPosition(header.data());
  FUZZ_CHECK(position == (header[33] | header[34] << 8 | header[35] << 16 |
                          static_cast<std::uint32_t>(header[36]) << 24),
             "position");

  const velmor::SyslevelFields fields = velmor::parseSyslevelRecord(record.data());
  const unsigned char* r = record.data();
  FUZZ_CHECK(fields.sysId == (r[0] | r[1] << 8), "sysId");
  FUZZ_CHECK(fields.sysEdition == r[2] && fields.sysVersion == r[3] && fields.sysModify == r[4],
             "edition, version, modification");
  FUZZ_CHECK(fields.sysDate == (r[5] | r[6] << 8), "date");
  FUZZ_CHECK(fields.csdLevel == expectedText(r, 7, 8), fuzz::printable(fields.csdLevel));
  FUZZ_CHECK(fields.csdPrev == expectedText(r, 15, 8), fuzz::printable(fields.csdPrev));
  FUZZ_CHECK(fields.sysName == expectedText(r, 23, 80), fuzz::printable(fields.sysName));
  FUZZ_CHECK(fields.compId == expectedText(r, 103, 9), fuzz::printable(fields.compId));
  FUZZ_CHECK(fields.refreshLevel == r[112], "refresh level");
  FUZZ_CHECK(fields.type == expectedText(r, 113, 15), fuzz::printable(fields.type));
  return 0;
}
