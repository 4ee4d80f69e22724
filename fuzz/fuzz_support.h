// Shared pieces of the fuzz targets: a private scratch directory for the files a target reads
// or writes, whole-file helpers, and the check that turns a broken property into a finding.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A directory of this process alone, made on first use under TMPDIR (or /tmp) and removed
// with everything in it when the process ends normally.
const std::string& scratchDirectory();

// Writes the bytes to the named file of the scratch directory and returns its path.
std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string writeScratchFile(const std::string& name, const std::string& bytes);
// The whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);
// Removes the path and, for a directory, everything below it, without following links.
void removeTree(const std::string& path);
// The paths of every entry below the directory (links not followed), relative to it.
std::vector<std::string> listTree(const std::string& directory);

// Reports a broken property with what shows it and aborts, which libFuzzer counts as a
// finding and keeps the input for.
[[noreturn]] void fail(const char* property, const std::string& detail);

// Reads the fuzz input piece by piece: numbers and texts taken from its front, whatever is
// left once it runs out reads as zero bytes.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool empty() const { return m_at >= m_size; }
  std::uint8_t byte();
  std::uint32_t u32();
  // Up to maxLength bytes, the length given by the next byte.
  std::string text(std::size_t maxLength);
  // Everything not read yet.
  std::string rest();

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

// The bytes as a C++ string literal body, for messages.
std::string printable(const std::string& bytes);

}  // namespace fuzz

#define FUZZ_CHECK(condition, detail)                            \
  do {                                                           \
    if (!(condition)) ::fuzz::fail(#condition, (detail));        \
  } while (0)

#endif  // FUZZ_FUZZ_SUPPORT_H
