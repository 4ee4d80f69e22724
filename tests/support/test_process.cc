#include "support/test_process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

extern char** environ;

namespace test_support {

namespace {

ProcessResult runChild(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const std::string& directory,
                       const std::string& input,
                       const std::function<bool(std::string*)>& prepare);

}  // namespace

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(&t[0]);
  out.push_back(nullptr);
  return out;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::string& directory, const std::string& input) {
  return runChild(program, args, environment, directory, input, {});
}

ProcessResult runProcessPrepared(const std::string& program, const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment,
                                 const std::string& directory,
                                 const std::function<bool(std::string*)>& prepare) {
  return runChild(program, args, environment, directory, "", prepare);
}

namespace {

// Starts program with the pipes' ends as its standard streams; 0, or the error number.
int spawnChild(pid_t* child, const std::string& program, std::vector<char*>& argv,
               std::vector<char*>& envp, const std::string& directory, const int in[2],
               const int out[2], const int err[2]) {
  posix_spawn_file_actions_t actions;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) return rc;
  const int streams[3][2] = {{in[0], 0}, {out[1], 1}, {err[1], 2}};
  for (const auto& s : streams) {
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&actions, s[0], s[1]);
  }
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
    if (rc == 0) rc = posix_spawn_file_actions_addclose(&actions, fd);
  }
  if (rc == 0 && !directory.empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  }
  if (rc == 0) rc = posix_spawn(child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

ProcessResult runChild(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment, const std::string& directory,
                       const std::string& input,
                       const std::function<bool(std::string*)>& prepare) {
  ProcessResult result;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return result;
  }
  std::vector<std::string> argCopy = args, envCopy = environment;
  std::vector<char*> argv = pointers(argCopy), envp = pointers(envCopy);
  pid_t child = -1;
  if (!prepare) {
    // posix_spawn, not fork: a fork copies the page tables of the whole test process, which
    // under AddressSanitizer costs more than the child's own run; the end-to-end tests start
    // thousands of children.
    int spawned = spawnChild(&child, program, argv, envp, directory, in, out, err);
    if (spawned != 0) {
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      // As the forked child reports it: 126 when the directory cannot be entered.
      struct stat where;
      bool directoryMissing = !directory.empty() && stat(directory.c_str(), &where) != 0;
      result.err = "cannot run " + program + ": " + std::strerror(spawned) + "\n";
      result.status = directoryMissing ? 126 : 127;
      return result;
    }
  } else {
    child = fork();
  }
  if (child < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    return result;
  }
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::string problem;
    if (prepare && !prepare(&problem)) {
      std::fprintf(stderr, "cannot prepare the child: %s\n", problem.c_str());
      _exit(125);
    }
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  size_t written = 0;
  while (written < input.size()) {
    ssize_t n = write(in[1], input.data() + written, input.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(in[1]);
  // Read both pipes until both reach their end, so that neither child stream can block.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  if (ended == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace

std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, const char*>>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    // The machine's JAVA_HOME is no part of a test (the launcher tries it as a candidate):
    // only a test that names it passes one on.
    bool replaced = name == "JAVA_HOME";
    for (const auto& c : changes) replaced = replaced || c.first == name;
    if (!replaced) out.push_back(entry);
  }
  for (const auto& c : changes) {
    if (c.second) out.push_back(c.first + "=" + c.second);
  }
  return out;
}

bool running(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
         line[close + 2] != 'X';
}

std::vector<long> pidsIn(const std::string& path) {
  std::ifstream in(path);
  std::vector<long> pids;
  long pid;
  while (in >> pid) pids.push_back(pid);
  return pids;
}

}  // namespace test_support
