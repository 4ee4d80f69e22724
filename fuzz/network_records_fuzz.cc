// The LAN server's records: remote-boot machine entries and the share information record,
// read from buffers of exactly the size given. Entries never exceed what the buffer holds,
// names end at their terminator or the boot drive byte, and the share's directory is read
// only where its address points inside the buffer and a terminator follows there.
#include <sys/mman.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "network_records.h"

namespace {

// A buffer below 4 GiB, so that a 32-bit address of a byte inside it exists also in a
// 64-bit process; the buffer ends where its mapping ends, so a read beyond it faults.
unsigned char* g_low = nullptr;
constexpr std::size_t kLowSize = 2 * velmor::kNetworkBufferSize;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef MAP_32BIT
  void* low = mmap(nullptr, kLowSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#else
  void* low = mmap(nullptr, kLowSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
#endif
  if (low == MAP_FAILED) fuzz::fail("mmap", "a buffer below 4 GiB");
  g_low = static_cast<unsigned char*>(low);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > kLowSize) return 0;
  fuzz::InputReader in(data, size);
  const std::size_t count = in.byte();
  const std::uint8_t pointTo = in.byte();
  const std::string bytes = in.rest();

  {
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    const std::vector<velmor::RiplClient> clients =
        velmor::riplClients(buffer.data(), buffer.size(), count);
    const std::size_t fits = buffer.size() / velmor::kRiplEntrySize;
    FUZZ_CHECK(clients.size() == (count < fits ? count : fits), std::to_string(clients.size()));
    for (std::size_t i = 0; i < clients.size(); ++i) {
      const std::string entry = bytes.substr(i * velmor::kRiplEntrySize, velmor::kRiplBootDriveOffset);
      FUZZ_CHECK(clients[i].name == entry.substr(0, entry.find('\0')), fuzz::printable(clients[i].name));
      FUZZ_CHECK(clients[i].bootDrive.size() == 2 &&
                     clients[i].bootDrive[0] == bytes[i * velmor::kRiplEntrySize + velmor::kRiplBootDriveOffset] &&
                     clients[i].bootDrive[1] == ':',
                 fuzz::printable(clients[i].bootDrive));
    }
  }

  // The share record at the end of the low mapping; its path address is the input's own,
  // or, for most inputs, made to point at a byte of the buffer (or just before or behind it).
  unsigned char* buffer = g_low + kLowSize - bytes.size();
  std::memcpy(buffer, bytes.data(), bytes.size());
  const std::size_t offsetField = velmor::kShareInfoPathOffset;
  std::uintptr_t target = 0;
  bool targeted = false;
  if (bytes.size() >= offsetField + 4 && pointTo != 0xFF) {
    const long delta = static_cast<long>(pointTo % (bytes.size() + 2)) - 1;
    target = reinterpret_cast<std::uintptr_t>(buffer) + static_cast<std::uintptr_t>(delta);
    for (int i = 0; i < 4; ++i) buffer[offsetField + i] = static_cast<unsigned char>(target >> (8 * i));
    targeted = (target >> 31 >> 1) == 0;  // the address fits the 32-bit field
  }
  std::string path;
  const bool found = velmor::sharePath(buffer, bytes.size(), &path);
  if (targeted) {
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(buffer);
    const bool insideBuffer = target >= start && target < start + bytes.size();
    bool terminated = false;
    std::string expected;
    if (insideBuffer) {
      const std::size_t at = target - start;
      const void* zero = std::memchr(buffer + at, 0, bytes.size() - at);
      terminated = zero != nullptr;
      if (terminated) expected.assign(reinterpret_cast<const char*>(buffer + at));
    }
    FUZZ_CHECK(found == (insideBuffer && terminated), "found " + std::to_string(found));
    if (found) FUZZ_CHECK(path == expected, fuzz::printable(path));
  }
  if (!found) FUZZ_CHECK(path.empty(), fuzz::printable(path));
  return 0;
}
