/*
 * Converts between the packed little-endian EA lists in a caller's EAOP2 and single-attribute
 * reads and writes in the file store. A query parses the whole GEA2LIST first, then looks the
 * names up in order and packs each answer into the caller's FEA2LIST. A set decodes its whole list
 * before writing the first EA. Both upper-case names by the machine's rules before using the
 * store, and both stop at the first error.
 */
#include "host/eaop.h"

#include <cstring>
#include <vector>

#include "host/path_mapper.h"

namespace os2host {

namespace {

// Assembled from bytes, so the field may lie at any alignment and the host's byte order does not
// matter.
ULONG le32(const BYTE* p) {
  return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
         static_cast<ULONG>(p[3]) << 24;
}

void putLe32(BYTE* p, ULONG value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(value >> (8 * i));
}

// The names of a GEA2LIST, every length checked against cbList.
APIRET readGeaNames(const GEA2LIST* list, std::vector<std::string>& names, ULONG& errorOffset) {
  const BYTE* data = reinterpret_cast<const BYTE*>(list);
  ULONG size = le32(data);
  if (size < 4) return ERROR_EA_LIST_INCONSISTENT;
  ULONG at = 4;
  while (at < size) {
    errorOffset = at;
    if (size - at < 6) return ERROR_EA_LIST_INCONSISTENT;
    ULONG next = le32(data + at);
    ULONG nameSize = data[at + 4];
    // An entry is 4 bytes of offset, a length byte, the name and its null, so AB takes 8.
    // Comparing with size - at avoids a sum that could wrap.
    if (nameSize + 6 > size - at || (next != 0 && (next < nameSize + 6 || next > size - at)))
      return ERROR_EA_LIST_INCONSISTENT;
    std::string name(reinterpret_cast<const char*>(data + at + 5), nameSize);
    if (data[at + 5 + nameSize] != 0 || !validEaName(name)) return ERROR_INVALID_EA_NAME;
    names.push_back(name);
    if (next == 0) break;
    at += next;
  }
  // The loop left the last entry's offset here; success reports 0.
  errorOffset = 0;
  return NO_ERROR;
}

}  // namespace

APIRET queryEasFromList(const MachineConfig& machine, const HostFile& file, EAOP2* eaop) {
  if (!eaop || !eaop->fpGEA2List || !eaop->fpFEA2List) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  APIRET rc = readGeaNames(eaop->fpGEA2List, names, eaop->oError);
  if (rc != NO_ERROR) return rc;
  BYTE* out = reinterpret_cast<BYTE*>(eaop->fpFEA2List);
  // cbList is the room on entry and becomes the bytes used only at the end, so a failed call
  // leaves it unchanged.
  ULONG room = le32(out);
  if (room < 4) return ERROR_BUFFER_OVERFLOW;
  ULONG used = 4;
  ULONG previous = 0;
  for (const std::string& asked : names) {
    std::string name = upperCaseName(machine, asked);
    ExtendedAttribute ea;
    bool found = false;
    rc = readExtendedAttribute(file, name, found, ea);
    if (rc != NO_ERROR) return rc;
    if (!found) ea = ExtendedAttribute{name, 0, ""};
    // Entries start on 4-byte boundaries: one at 4 with a 5-letter name and a 3-byte value ends at
    // 21, so the next starts at 24.
    ULONG start = (used + 3) & ~3u;
    ULONG entry = static_cast<ULONG>(8 + name.size() + 1 + ea.value.size());
    if (start > room || entry > room - start) return ERROR_BUFFER_OVERFLOW;
    std::memset(out + used, 0, start - used);
    // The link is filled in once a following entry fits, 24 - 4 = 20 in that case, so the last
    // entry keeps its 0.
    if (previous) putLe32(out + previous, start - previous);
    putLe32(out + start, 0);
    out[start + 4] = ea.flags;
    out[start + 5] = static_cast<BYTE>(name.size());
    out[start + 6] = static_cast<BYTE>(ea.value.size() & 0xFF);
    out[start + 7] = static_cast<BYTE>(ea.value.size() >> 8);
    std::memcpy(out + start + 8, name.c_str(), name.size() + 1);
    std::memcpy(out + start + 9 + name.size(), ea.value.data(), ea.value.size());
    previous = start;
    used = start + entry;
  }
  putLe32(out, used);
  return NO_ERROR;
}

APIRET setEasFromList(const MachineConfig& machine, const HostFile& file, EAOP2* eaop) {
  if (!eaop || !eaop->fpFEA2List) return ERROR_INVALID_PARAMETER;
  const BYTE* data = reinterpret_cast<const BYTE*>(eaop->fpFEA2List);
  std::vector<ExtendedAttribute> eas;
  APIRET rc = decodeFea2List(data, le32(data), eas, eaop->oError);
  if (rc != NO_ERROR) return rc;
  for (ExtendedAttribute& ea : eas) {
    ea.name = upperCaseName(machine, ea.name);
    rc = writeExtendedAttribute(file, ea);
    // EAs written before the failing one stay written.
    if (rc != NO_ERROR) return rc;
  }
  return NO_ERROR;
}

}  // namespace os2host
