/*
 * Reads and changes file status, attributes and extended attributes through DosQueryPathInfo and
 * DosSetPathInfo. The EA functions lay out and parse the packed FEA2 and GEA2 lists by hand in
 * byte vectors, and asciiEA() builds a typed value that setEA() can store. API errors go back to
 * the caller as codes or fallback values and are not recorded as test failures.
 */
#include "os2_calls.h"

#include <cstring>
#include <vector>

namespace velmor_test {

FILESTATUS3 pathStatus(const std::string& path, APIRET* rc) {
  FILESTATUS3 status = {};
  const APIRET result = DosQueryPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status);
  if (rc) {
    *rc = result;
  }
  return status;
}

// The call takes a whole FILESTATUS3, so the current one is read first and the dates and times go
// back as they were.
APIRET setAttributes(const std::string& path, ULONG attributes) {
  APIRET rc = NO_ERROR;
  FILESTATUS3 status = pathStatus(path, &rc);
  if (rc != NO_ERROR) {
    return rc;
  }
  status.attrFile = attributes;
  return DosSetPathInfo(path.c_str(), FIL_STANDARD, &status, sizeof status, 0);
}

ULONG eaListSize(const std::string& path) {
  FILESTATUS4 status = {};
  if (DosQueryPathInfo(path.c_str(), FIL_QUERYEASIZE, &status, sizeof status) != NO_ERROR) {
    return 0;
  }
  return status.cbList;
}

APIRET setEA(const std::string& path, const std::string& name, const std::string& value) {
  // FEA2LIST: cbList, then one FEA2 (offset, flags, name length, value length, name, zero,
  // value).
  std::vector<unsigned char> list(4 + 8 + name.size() + 1 + value.size() + 4, 0);
  // cbList counts the entire buffer, itself included: a 3-byte name with a 5-byte value gives 4 +
  // 8 + 3 + 1 + 5 + 4 = 25. The name length must fit in one byte and the value length in two.
  const ULONG total = static_cast<ULONG>(list.size());
  std::memcpy(list.data(), &total, 4);
  unsigned char* fea = list.data() + 4;
  fea[4] = 0;
  fea[5] = static_cast<unsigned char>(name.size());
  const USHORT valueLength = static_cast<USHORT>(value.size());
  std::memcpy(fea + 6, &valueLength, 2);
  std::memcpy(fea + 8, name.c_str(), name.size() + 1);
  std::memcpy(fea + 8 + name.size() + 1, value.data(), value.size());
  EAOP2 operation = {};
  operation.fpFEA2List = reinterpret_cast<PFEA2LIST>(list.data());
  // For DosSetPathInfo this level means storing the EAs of fpFEA2List, despite the constant's
  // name.
  return DosSetPathInfo(path.c_str(), FIL_QUERYEASIZE, &operation, sizeof operation, 0);
}

std::string readEA(const std::string& path, const std::string& name, APIRET* rc) {
  std::vector<unsigned char> gea(4 + 5 + name.size() + 1 + 3, 0);
  const ULONG geaSize = static_cast<ULONG>(gea.size());
  std::memcpy(gea.data(), &geaSize, 4);
  gea[8] = static_cast<unsigned char>(name.size());
  std::memcpy(gea.data() + 9, name.c_str(), name.size() + 1);
  std::vector<unsigned char> fea(70000, 0);
  // On entry the first four bytes of the output list must tell the API how large the buffer is.
  const ULONG feaSize = static_cast<ULONG>(fea.size());
  std::memcpy(fea.data(), &feaSize, 4);
  EAOP2 operation = {};
  operation.fpGEA2List = reinterpret_cast<PGEA2LIST>(gea.data());
  operation.fpFEA2List = reinterpret_cast<PFEA2LIST>(fea.data());
  const APIRET result =
      DosQueryPathInfo(path.c_str(), FIL_QUERYEASFROMLIST, &operation, sizeof operation);
  if (rc) {
    *rc = result;
  }
  if (result != NO_ERROR) {
    return "";
  }
  const unsigned char* entry = fea.data() + 4;
  USHORT valueLength = 0;
  std::memcpy(&valueLength, entry + 6, 2);
  const std::size_t nameLength = entry[5];
  // The value follows the 8 fixed bytes, the name and its zero, so with a 3-byte name it starts at
  // entry + 12.
  return std::string(reinterpret_cast<const char*>(entry + 8 + nameLength + 1), valueLength);
}

std::string asciiEA(const std::string& text) {
  std::string value = "\xFD\xFF";
  // The length is stored low byte first: 300 characters give 2C 01.
  value += static_cast<char>(text.size() & 0xFF);
  value += static_cast<char>(text.size() >> 8);
  return value + text;
}

}  // namespace velmor_test
