// Names that the directory probe and the temporary-directory search try, and the shaping of
// the directory under test. Pure: no OS/2 call.
#ifndef VELMOR_PROBE_NAMES_H
#define VELMOR_PROBE_NAMES_H

#include <string>

namespace velmor {

// Probe counters run from 0 to 254.
constexpr unsigned kProbeNameCount = 255;

// `directory` (ending in a backslash) followed by the counter as "%08x.EAS".
std::string probeName(const std::string& directory, unsigned counter);

// The directory under test, shaped for probing: "C:" becomes "C:\", a final backslash
// after the root is dropped. `valid` is false when the text is empty or has no colon as its
// second character; `isRoot` is true when nothing follows the drive's root, which is then
// not queried.
// The UCS-2 form serves double-byte code pages, where the second byte of a final character
// may be 0x5C and must not be taken for a final backslash.
template <typename Char>
struct BasicProbeDirectory {
  bool valid = false;
  bool isRoot = false;
  std::basic_string<Char> path;
};
using ProbeDirectory = BasicProbeDirectory<char>;
ProbeDirectory shapeProbeDirectory(const char* directory);
BasicProbeDirectory<char16_t> shapeProbeDirectory(const char16_t* directory);

// Candidates for the temporary directory on drive `bootLetter`: counter 0 gives "X:\TMP",
// 1 to 998 give "X:\TMP1" to "X:\TMP998".
constexpr int kTempCandidateCount = 999;
std::string tempDirectoryCandidate(char bootLetter, int counter);

}  // namespace velmor

#endif
