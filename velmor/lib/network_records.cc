/*
 * Reads names, boot drives and share paths out of raw network buffers, keeping each read within
 * the given size, and builds the command processor's input string.
 */
#include "network_records.h"

#include <cstdint>
#include <cstring>

namespace velmor {

std::vector<RiplClient> riplClients(const unsigned char* buffer, std::size_t bufferSize,
                                    std::size_t count) {
  std::vector<RiplClient> clients;
  // The division drops a partial entry at the end, so each entry read below lies wholly in the
  // buffer.
  const std::size_t fits = bufferSize / kRiplEntrySize;
  if (count > fits) {
    count = fits;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* entry = buffer + i * kRiplEntrySize;
    RiplClient client;
    const void* zero = std::memchr(entry, 0, kRiplBootDriveOffset);
    const std::size_t length =
        zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - entry)
             : kRiplBootDriveOffset;
    client.name.assign(reinterpret_cast<const char*>(entry), length);
    client.bootDrive = std::string(1, static_cast<char>(entry[kRiplBootDriveOffset])) + ":";
    clients.push_back(client);
  }
  return clients;
}

bool sharePath(const unsigned char* buffer, std::size_t bufferSize, std::string* path) {
  // Cleared first, so that `path` is empty whenever the result is false.
  path->clear();
  if (bufferSize < kShareInfoPathOffset + 4) {
    return false;
  }
  const unsigned char* field = buffer + kShareInfoPathOffset;
  // Joined byte by byte, so the field needs no alignment: bytes 10 20 00 00 (hex) give 0x2010.
  const std::uintptr_t at = static_cast<std::uintptr_t>(field[0]) |
                            static_cast<std::uintptr_t>(field[1]) << 8 |
                            static_cast<std::uintptr_t>(field[2]) << 16 |
                            static_cast<std::uintptr_t>(field[3]) << 24;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(buffer);
  // The lower bound is tested first, because the unsigned subtraction would wrap for an address
  // below the buffer.
  if (at < start || at - start >= bufferSize) {
    return false;
  }
  const unsigned char* text = buffer + (at - start);
  if (std::memchr(text, 0, bufferSize - (at - start)) == nullptr) {
    return false;
  }
  path->assign(reinterpret_cast<const char*>(text));
  return true;
}

std::string sessionInputs(const char* command) {
  // A null command gives just "/c ".
  return std::string("/c ") + (command ? command : "");
}

}  // namespace velmor
