/*
 * Forks a child whose standard output and error are two pipes, drains both in one poll loop, and
 * only then waits for the exit status. environmentWith builds a list that runProcess can hand to
 * the child as its whole environment.
 */
#include "driver/test_process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <utility>

extern char** environ;

namespace {

// The pointers lead into the strings' own buffers, so texts must outlive the result unchanged. The
// null at the end is how execve finds the end of a list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(&t[0]);
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::string& directory) {
  ProcessResult result;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return result;
  std::vector<std::string> argCopy = args, envCopy = environment;
  std::vector<char*> argv = pointers(argCopy), envp = pointers(envCopy);
  pid_t child = fork();
  if (child == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent holds a write end open, its reads cannot reach end of file, even after the
  // child exits.
  close(outPipe[1]);
  close(errPipe[1]);
  // Read both pipes until both reach their end, so that neither child stream can block.
  struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // After a failed fork, child is -1 and the status stays -1.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, const char*>>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& c : changes) replaced = replaced || c.first == name;
    if (!replaced) out.push_back(entry);
  }
  // With {"A", "1"} and {"B", nullptr}, inherited A and B are both dropped above and only A=1 is
  // added.
  for (const auto& c : changes) {
    if (c.second) out.push_back(c.first + "=" + c.second);
  }
  return out;
}
