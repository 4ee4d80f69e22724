/*
 * Builds the keys and byte values under which the simulated shell keeps its objects in the
 * profile, and reads the values back. On the way out, a title becomes a block through
 * abstractBlock, the blocks become one value through encodeAbstractRecord, and objectKey gives the
 * key for it. On the way in, decodeAbstractRecord checks the lengths and splits the value, and
 * titleOf picks out the title. Writer and reader must agree byte for byte, so a layout change has
 * to be made on both sides.
 */
#include "host/workplace_records.h"

#include <cstdio>

namespace os2host {

const char kObjectsApp[] = "PM_Abstract:Objects";
const char kFolderContentApp[] = "PM_Abstract:FldrContent";
const char kLocationApp[] = "PM_Workplace:Location";
const char kFileSystemObjectsApp[] = "OS2HOST:FileSystemObjects";

namespace {

void put16(std::string& out, size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The casts keep a byte of 0x80 or more from being sign-extended into the high bits. The caller
// must know that at + 1 lies within the data.
size_t get16(const std::string& data, size_t at) {
  return static_cast<size_t>(static_cast<unsigned char>(data[at])) |
         static_cast<size_t>(static_cast<unsigned char>(data[at + 1])) << 8;
}

const char kAbstractBlockName[] = "WPAbstract";

}  // namespace

std::string folderContentKey(ULONG folderHandle) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(folderHandle));
  std::string key = hex;
  // Drops the leading digit, then at most one zero: 0x30182 goes from "30182" to "0182" to "182".
  if (!key.empty()) key.erase(0, 1);
  if (!key.empty() && key[0] == '0') key.erase(0, 1);
  for (char& c : key)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

std::string objectKey(USHORT number) {
  char key[16];
  // The low byte is padded to two digits: 0x0105 gives "1" and "05", where unpadded digits would
  // give "15".
  std::snprintf(key, sizeof key, "%X%02X", static_cast<unsigned>(number >> 8), static_cast<unsigned>(number & 0xFF));
  return key;
}

bool encodeAbstractRecord(const AbstractRecord& record, std::string& out) {
  out.clear();
  // Holds the place of the length, which is known once the blocks are in and is then written over
  // these two bytes.
  put16(out, 0);
  put16(out, 0);
  out += record.className;
  out += '\0';
  out.append(16, '\0');
  for (const ClassDataBlock& block : record.blocks) {
    if (block.name.size() + 1 > 0xFFFF || block.data.size() > 0xFFFF) return false;
    put16(out, block.name.size() + 1);
    put16(out, block.data.size());
    out += block.name;
    out += '\0';
    out += block.data;
  }
  if (out.size() > 0xFFFF) return false;
  out[0] = static_cast<char>(out.size() & 0xFF);
  out[1] = static_cast<char>(out.size() >> 8);
  return true;
}

bool decodeAbstractRecord(const std::string& data, AbstractRecord& record) {
  record = AbstractRecord{};
  if (data.size() < 5) return false;
  size_t limit = get16(data, 0);
  if (limit > data.size()) return false;
  size_t nameEnd = data.find('\0', 4);
  if (nameEnd == std::string::npos || nameEnd >= limit) return false;
  record.className = data.substr(4, nameEnd - 4);
  size_t at = nameEnd + 1 + 16;
  while (at < limit) {
    if (limit - at < 4) return false;
    size_t nameSize = get16(data, at);
    size_t dataSize = get16(data, at + 2);
    // Tested in this order so that no subtraction wraps: at least 4 bytes are left, then the name
    // fits, then the data fits in what remains.
    if (nameSize == 0 || nameSize > limit - at - 4 || dataSize > limit - at - 4 - nameSize) return false;
    ClassDataBlock block;
    block.name = data.substr(at + 4, nameSize - 1);
    if (data[at + 4 + nameSize - 1] != '\0') return false;
    block.data = data.substr(at + 4 + nameSize, dataSize);
    record.blocks.push_back(block);
    at += 4 + nameSize + dataSize;
  }
  return true;
}

ClassDataBlock abstractBlock(const std::string& title) {
  ClassDataBlock block;
  block.name = kAbstractBlockName;
  block.data.assign(6, '\0');
  block.data += title;
  block.data += '\0';
  return block;
}

bool titleOf(const AbstractRecord& record, std::string& title) {
  for (const ClassDataBlock& block : record.blocks) {
    // Six unused bytes and at least the title's zero make 7; a shorter block is passed over.
    if (block.name != kAbstractBlockName || block.data.size() < 7) continue;
    size_t end = block.data.find('\0', 6);
    title = block.data.substr(6, end == std::string::npos ? std::string::npos : end - 6);
    return true;
  }
  return false;
}

std::string handleValue(ULONG handle) {
  std::string value;
  for (int i = 0; i < 4; ++i) value += static_cast<char>((handle >> (8 * i)) & 0xFF);
  return value;
}

bool handleFromValue(const std::string& value, ULONG& handle) {
  if (value.size() != 4) return false;
  handle = 0;
  for (int i = 0; i < 4; ++i) handle |= static_cast<ULONG>(static_cast<unsigned char>(value[i])) << (8 * i);
  return true;
}

}  // namespace os2host
