/*
 * Runs a child process over two pipes, one into its standard input and one from its standard
 * output. Both constructors go through start, which spawns the child and blocks until its first
 * line or its output ends. The write end of the input pipe stays open in m_input; closing it in
 * the destructor lets the child finish, so that waitpid can return.
 */
#include "support/holding_child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/test_process.h"

extern char** environ;

namespace test_support {

HoldingChild::HoldingChild(const std::vector<std::string>& argv) { start(argv, environ); }

HoldingChild::HoldingChild(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
  std::vector<std::string> copy = environment;
  std::vector<char*> envp = pointers(copy);
  start(argv, envp.data());
}

void HoldingChild::start(const std::vector<std::string>& argv, char* const* envp) {
  // Close-on-exec, so that no other child (of a JVM's threads, say) keeps the child's input
  // open past the end of the object; dup2 clears the flag on the child's own copies.
  int toChild[2], fromChild[2];
  if (::pipe2(toChild, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    ::close(toChild[0]);
    ::close(toChild[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  std::vector<std::string> arguments = argv;
  std::vector<char*> argp = pointers(arguments);
  const int rc = posix_spawn(&m_pid, argp[0], &actions, nullptr, argp.data(), envp);
  // The parent gives up its copy of fromChild[1] before it reads; otherwise a child that died
  // without a newline would never produce end of file and the loop below would hang.
  posix_spawn_file_actions_destroy(&actions);
  ::close(toChild[0]);
  ::close(fromChild[1]);
  m_input = toChild[1];
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    m_pid = -1;
  } else {
    char c;
    while (::read(fromChild[0], &c, 1) == 1 && c != '\n') m_firstLine += c;
  }
  ::close(fromChild[0]);
}

HoldingChild::~HoldingChild() {
  if (m_input >= 0) ::close(m_input);
  int status = 0;
  if (m_pid > 0) ::waitpid(m_pid, &status, 0);
}

std::vector<std::string> shellHoldingOpen(const std::string& hostPath, int access) {
  // The path travels as $0, outside the script text, so blanks or quotes in it need no escaping.
  // O_RDONLY gives exec 3<"$0".
  const std::string redirection = access == O_WRONLY ? ">>" : "<";
  return {"/bin/sh", "-c", "exec 3" + redirection + "\"$0\" && echo open && read line", hostPath};
}

}  // namespace test_support
