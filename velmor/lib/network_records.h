// The remote-boot machine entries and the share information record that the LAN server's
// library returns, and the inputs of a command-processor session. Pure: no OS/2 call.
#ifndef VELMOR_NETWORK_RECORDS_H
#define VELMOR_NETWORK_RECORDS_H

#include <cstddef>
#include <string>
#include <vector>

namespace velmor {

constexpr std::size_t kNetworkBufferSize = 4096;
constexpr std::size_t kRiplEntrySize = 58;
constexpr std::size_t kRiplBootDriveOffset = 34;
constexpr std::size_t kShareInfoPathOffset = 26;

struct RiplClient {
  std::string name;
  std::string bootDrive;  // the letter and ":"
};

// The first `count` entries, never more than the buffer holds. A name ends at its
// terminator or where the boot drive byte begins.
std::vector<RiplClient> riplClients(const unsigned char* buffer, std::size_t bufferSize,
                                    std::size_t count);

// The share's directory: the text that the pointer at offset 26 names. False when the
// pointer does not point into the buffer or its text has no terminator within it.
bool sharePath(const unsigned char* buffer, std::size_t bufferSize, std::string* path);

// The command processor's inputs: "/c " and the command as given.
std::string sessionInputs(const char* command);

}  // namespace velmor

#endif
