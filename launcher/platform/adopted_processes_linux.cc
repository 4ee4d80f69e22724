// On Linux each thread of the launcher lists its children in /proc/self/task/TID/children;
// an adopted process is the child of whichever thread the system chose.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/adopted_processes.h"

namespace {

// Gathers the children of every thread it can read into one list, sorted by pid; when /proc cannot
// be opened the list is empty.
std::vector<pid_t> childrenOfTheLauncher() {
  std::vector<pid_t> children;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (struct dirent* task = readdir(tasks)) {
    // Passes over "." and "..", since thread directories are named by number.
    if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
    const std::string list = std::string("/proc/self/task/") + task->d_name + "/children";
    FILE* file = std::fopen(list.c_str(), "r");
    // A thread may end between the listing and this open; its file is then skipped.
    if (file == nullptr) continue;
    long pid;
    while (std::fscanf(file, "%ld", &pid) == 1) children.push_back(static_cast<pid_t>(pid));
    std::fclose(file);
  }
  closedir(tasks);
  // The constructor keeps this result as m_before, and the binary search in current() needs it in
  // order.
  std::sort(children.begin(), children.end());
  return children;
}

}  // namespace

AdoptedProcesses::AdoptedProcesses() : m_before(childrenOfTheLauncher()) {}

// With 10 and 12 in m_before, 15 in started and children 10, 15, 20 now, only 20 is returned.
std::vector<pid_t> AdoptedProcesses::current(const std::vector<pid_t>& started) const {
  std::vector<pid_t> adopted;
  for (pid_t child : childrenOfTheLauncher()) {
    if (std::binary_search(m_before.begin(), m_before.end(), child)) continue;
    if (std::find(started.begin(), started.end(), child) != started.end()) continue;
    adopted.push_back(child);
  }
  return adopted;
}
