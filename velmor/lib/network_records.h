// The remote-boot machine entries and the share information record that the LAN server's
// library returns, and the inputs of a command-processor session. Pure: no OS/2 call.
#ifndef VELMOR_NETWORK_RECORDS_H
#define VELMOR_NETWORK_RECORDS_H

#include <cstddef>
#include <string>
#include <vector>

#include "os2/os2.h"

namespace velmor {

constexpr std::size_t kNetworkBufferSize = 4096;
constexpr std::size_t kRiplEntrySize = RIPL_MACHINE_ENTRY_SIZE;
constexpr std::size_t kRiplBootDriveOffset = RIPL_MACHINE_BOOT_DRIVE_OFFSET;
constexpr std::size_t kShareInfoPathOffset = SHARE_INFO_2_PATH_OFFSET;

struct RiplClient {
  std::string name;
  std::string bootDrive;  // the letter and ":"
};

// The first `count` entries, never more than the buffer holds. A name ends at its
// terminator or where the boot drive byte begins.
std::vector<RiplClient> riplClients(const unsigned char* buffer, std::size_t bufferSize,
                                    std::size_t count);

// The share's directory: the text whose 32-bit address lies at offset 26 (little-endian).
// False when that address does not point into the buffer or the text has no terminator
// within it: the record comes from another library and is not trusted further.
bool sharePath(const unsigned char* buffer, std::size_t bufferSize, std::string* path);

// The command processor's inputs: "/c " and the command as given.
std::string sessionInputs(const char* command);

}  // namespace velmor

#endif
