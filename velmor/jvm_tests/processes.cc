/*
 * Starts other processes for the tests, either to keep a file open or to run a program and collect
 * its output. The child's environment is passed explicitly: machineEnvironment() hands this
 * process's variables to os2host::childEnvironment(), so it should be called once the machine is
 * configured. HeldFile does this in its constructors, while callers of runProgram() supply the
 * environment themselves.
 */
#include "processes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

extern char** environ;

namespace velmor_test {

std::vector<std::string> machineEnvironment() {
  std::vector<std::string> base;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    base.push_back(*entry);
  }
  return os2host::childEnvironment(base);
}

HeldFile::HeldFile(const std::string& os2Path, const std::string& share)
    : m_holder({VELMOR_TEST_HOLD_OPEN, os2Path, share}, machineEnvironment()) {}

HeldFile::HeldFile(ByHostShell, const std::string& hostPath)
    : m_holder(test_support::shellHoldingOpen(hostPath, O_RDONLY), machineEnvironment()) {}

}  // namespace velmor_test

namespace velmor_test {

ProgramResult runProgram(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment) {
  ProgramResult result;
  int fromChild[2];
  if (pipe(fromChild) != 0) {
    ADD_FAILURE() << "pipe failed";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  // posix_spawn takes pointers to non-const characters, so the strings are copied, and the copies
  // must outlive the call. argv must not be empty; its first element is used as the path, without
  // a search through PATH.
  std::vector<std::string> arguments = argv;
  std::vector<char*> argp;
  for (std::string& argument : arguments) {
    argp.push_back(&argument[0]);
  }
  argp.push_back(nullptr);
  std::vector<std::string> variables = environment;
  std::vector<char*> envp;
  for (std::string& variable : variables) {
    envp.push_back(&variable[0]);
  }
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or the loop below would never see the
  // end of the output.
  close(fromChild[1]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    close(fromChild[0]);
    return result;
  }
  char buffer[4096];
  ssize_t count;
  // Output is drained before waitpid(), since a child that fills the pipe blocks until someone
  // reads it.
  while ((count = read(fromChild[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(count));
  }
  close(fromChild[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace velmor_test
