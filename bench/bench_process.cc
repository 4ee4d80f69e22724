/*
 * Starts a child process, waits for it and gathers its wall time, peak memory and wait status in
 * one Run. The status keeps wait4's encoding, even for a failed start, so a single decoder serves
 * both outcomes.
 */
#include "bench_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

extern char** environ;

namespace bench {

// A child killed by a signal gives -1, as does the initial status -1.
int Run::exitStatus() const { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

Run runProcess(const std::vector<std::string>& args, const std::string& directory) {
  std::vector<char*> argv;
  // The pointers borrow from args, which must hold at least the program name.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  Run run;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  // posix_spawn rather than fork: the benchmark's own size then costs the child nothing.
  if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    struct rusage usage = {};
    int status = 0;
    if (wait4(child, &status, 0, &usage) == child) {
      run.waitStatus = status;
      run.peakKilobytes = usage.ru_maxrss;
    }
  } else {
    // 127 << 8 is 32512, which decodes as a normal exit with status 127.
    run.waitStatus = 127 << 8;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// Needs at least one value. An even count yields the upper middle one: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string ownExecutable(const char* fallback) {
  char path[4096];
  // readlink adds no terminator, so one byte is kept for it.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return fallback;
  path[length] = '\0';
  return path;
}

}  // namespace bench
