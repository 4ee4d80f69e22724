#include "support/temporary_entries.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;

namespace test_support {

std::vector<std::string> temporaryEntries(const fs::path& directory) {
  std::vector<std::string> result;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, 3, "twj") == 0) result.push_back(name);
  }
  std::sort(result.begin(), result.end());
  return result;
}

std::vector<std::string> temporaryEntriesOnceRemoved(const fs::path& directory, int seconds) {
  // Watching starts before the first look, so no removal between the two is missed.
  int events = inotify_init1(IN_CLOEXEC);
  if (events >= 0) inotify_add_watch(events, directory.c_str(), IN_DELETE | IN_MOVED_FROM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<std::string> left = temporaryEntries(directory);
  while (!left.empty() && events >= 0) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) break;
    pollfd ready = {events, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(remaining.count())) > 0) {
      char buffer[4096];
      ssize_t ignored = read(events, buffer, sizeof buffer);
      (void)ignored;
    }
    left = temporaryEntries(directory);
  }
  if (events >= 0) close(events);
  return left;
}

}  // namespace test_support
