#include "network_records.h"

#include <gtest/gtest.h>

#include <cstring>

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

TEST(SharePath, FollowsOnlyPointersIntoTheBuffer) {
  unsigned char buffer[kNetworkBufferSize] = {};
  const char* directory = "D:\\RPL";
  std::memcpy(buffer + 100, directory, std::strlen(directory) + 1);
  const unsigned char* inside = buffer + 100;
  std::memcpy(buffer + kShareInfoPathOffset, &inside, sizeof inside);
  std::string path;
  ASSERT_TRUE(sharePath(buffer, sizeof buffer, &path));
  EXPECT_EQ("D:\\RPL", path);

  static const char outside[] = "E:\\ELSEWHERE";
  const char* away = outside;
  std::memcpy(buffer + kShareInfoPathOffset, &away, sizeof away);
  EXPECT_FALSE(sharePath(buffer, sizeof buffer, &path));
  const char* none = nullptr;
  std::memcpy(buffer + kShareInfoPathOffset, &none, sizeof none);
  EXPECT_FALSE(sharePath(buffer, sizeof buffer, &path));

  std::memset(buffer + 100, 'x', sizeof buffer - 100);  // no terminator before the end
  std::memcpy(buffer + kShareInfoPathOffset, &inside, sizeof inside);
  EXPECT_FALSE(sharePath(buffer, sizeof buffer, &path));
}

TEST(SessionInputs, SlashCThenTheCommandUnchanged) {
  EXPECT_EQ("/c copy a b & del a", sessionInputs("copy a b & del a"));
  EXPECT_EQ("/c ", sessionInputs(""));
}

}  // namespace
}  // namespace velmor
