#include "network_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace velmor {
namespace {

void putEntry(unsigned char* buffer, std::size_t index, const char* name, char drive) {
  unsigned char* entry = buffer + index * kRiplEntrySize;
  std::memcpy(entry, name, std::strlen(name) + 1);
  entry[kRiplBootDriveOffset] = static_cast<unsigned char>(drive);
}

TEST(RiplClients, NamesAndBootDrivesInBufferOrder) {
  unsigned char buffer[kNetworkBufferSize] = {};
  putEntry(buffer, 0, "CLIENT1", 'C');
  putEntry(buffer, 1, "WS02", 'D');
  putEntry(buffer, 2, "X", 'E');
  const std::vector<RiplClient> clients = riplClients(buffer, sizeof buffer, 3);
  ASSERT_EQ(3u, clients.size());
  EXPECT_EQ("CLIENT1", clients[0].name);
  EXPECT_EQ("C:", clients[0].bootDrive);
  EXPECT_EQ("WS02", clients[1].name);
  EXPECT_EQ("D:", clients[1].bootDrive);
  EXPECT_EQ("E:", clients[2].bootDrive);
}

TEST(RiplClients, CountAndNamesStayInsideTheBuffer) {
  unsigned char buffer[kNetworkBufferSize];
  std::memset(buffer, 'N', sizeof buffer);
  const std::vector<RiplClient> clients = riplClients(buffer, sizeof buffer, 100000);
  EXPECT_EQ(kNetworkBufferSize / kRiplEntrySize, clients.size());
  EXPECT_EQ(std::string(kRiplBootDriveOffset, 'N'), clients[0].name);
  EXPECT_TRUE(riplClients(buffer, sizeof buffer, 0).empty());
}

// Writes a 32-bit address at the path field; the buffer must lie in the low 4 GB for an
// address inside it to fit, as the OS/2 memory calls give it.
void putAddress(unsigned char* buffer, std::uintptr_t address) {
  for (int i = 0; i < 4; ++i) {
    buffer[kShareInfoPathOffset + i] = static_cast<unsigned char>(address >> (8 * i));
  }
}

TEST(SharePath, FollowsOnlyAddressesIntoTheBuffer) {
  // The record's address field is 32 bits: the buffer lies in the low 4 GB, as the OS/2
  // memory calls give it.
  void* low = mmap(nullptr, kNetworkBufferSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  ASSERT_NE(MAP_FAILED, low);
  unsigned char* buffer = static_cast<unsigned char*>(low);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(buffer);
  std::memset(buffer, 0, kNetworkBufferSize);
  const char* directory = "D:\\RPL";
  std::memcpy(buffer + 100, directory, std::strlen(directory) + 1);
  std::string path;
  putAddress(buffer, start + 100);
  ASSERT_TRUE(sharePath(buffer, kNetworkBufferSize, &path));
  EXPECT_EQ("D:\\RPL", path);

  putAddress(buffer, start + kNetworkBufferSize);  // just past the end
  EXPECT_FALSE(sharePath(buffer, kNetworkBufferSize, &path));
  putAddress(buffer, 0);
  EXPECT_FALSE(sharePath(buffer, kNetworkBufferSize, &path));

  std::memset(buffer + 100, 'x', kNetworkBufferSize - 100);  // no terminator before the end
  putAddress(buffer, start + 100);
  EXPECT_FALSE(sharePath(buffer, kNetworkBufferSize, &path));
  munmap(low, kNetworkBufferSize);
}

TEST(SessionInputs, SlashCThenTheCommandUnchanged) {
  EXPECT_EQ("/c copy a b & del a", sessionInputs("copy a b & del a"));
  EXPECT_EQ("/c ", sessionInputs(""));
}

}  // namespace
}  // namespace velmor
