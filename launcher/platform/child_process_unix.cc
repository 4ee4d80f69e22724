/*
 * Helpers for starting child processes on Unix and waiting for them, together with the text given
 * to the shell. Pipe hands both raw descriptors to its ends, which close what they held before
 * whenever they are reset. For a shell command, a scan looks for anything beyond one simple
 * command; when it finds none and the program is named by a path, exec is put in front so that the
 * program replaces the shell.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Counts from an arbitrary start and ignores changes of the wall clock, so it serves for
// differences, not dates.
long long nowMilliseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Text still buffered at a fork is copied into the child and could be written twice.
void flushOwnOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
}

// A signal handler can interrupt waitpid without the child having ended, so EINTR repeats the
// wait; other errors come back as a negative result.
pid_t waitForChild(pid_t child, int* status) {
  pid_t result;
  do {
    result = waitpid(child, status, 0);
  } while (result < 0 && errno == EINTR);
  return result;
}

void ScopedDescriptor::reset(int fd) {
  if (m_fd >= 0) close(m_fd);
  m_fd = fd;
}

bool Pipe::open() {
  int ends[2];
  if (pipe(ends) != 0) return false;
  readEnd.reset(ends[0]);
  writeEnd.reset(ends[1]);
  return true;
}

// A false result can leave the read end already marked.
bool Pipe::closeOnExec() {
  return fcntl(readEnd.get(), F_SETFD, FD_CLOEXEC) == 0 &&
         fcntl(writeEnd.get(), F_SETFD, FD_CLOEXEC) == 0;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Characters that make a command more than one simple command wherever they stand unquoted.
bool isShellSyntax(char c) {
  switch (c) {
    case ';': case '&': case '|': case '(': case ')': case '<': case '>': case '`':
    case '\n': case '\r':
      return true;
    default:
      return false;
  }
}

// An unquoted name followed by "=" at a word's start: an assignment, not a program.
bool startsWithAssignment(const SString& text, unsigned start) {
  unsigned i = start;
  while (i < text.length()) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > start)) break;
    ++i;
  }
  return i > start && i < text.length() && text[i] == '=';
}

// One simple command naming a program by its path; see shellCommandText.
bool isOneSimpleCommandByPath(const SString& text) {
  unsigned i = 0;
  while (i < text.length() && isBlank(text[i])) ++i;
  if (i == text.length() || startsWithAssignment(text, i)) return false;
  bool inFirstWord = true;
  bool firstWordHasSlash = false;
  bool wordStart = true;
  for (; i < text.length(); ++i) {
    const char c = text[i];
    if (isBlank(c)) {
      inFirstWord = false;
      wordStart = true;
      continue;
    }
    if (isShellSyntax(c) || (c == '#' && wordStart)) return false;
    wordStart = false;
    if (c == '/' && inFirstWord) firstWordHasSlash = true;
    if (c == '$' && i + 1 < text.length() && text[i + 1] == '(') return false;
    if (c == '\\') {
      // A backslash with nothing behind it, or one that continues the line, is refused.
      if (i + 1 >= text.length() || text[i + 1] == '\n') return false;
      ++i;
    } else if (c == '\'') {
      const unsigned end = text.find('\'', i + 1);
      if (end == SString::npos) return false;
      for (unsigned k = i + 1; k < end; ++k) {
        if (text[k] == '/' && inFirstWord) firstWordHasSlash = true;
      }
      i = end;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= text.length()) return false;
        const char q = text[i];
        if (q == '"') break;
        if (q == '`' || (q == '$' && i + 1 < text.length() && text[i + 1] == '(')) return false;
        if (q == '\\') {
          // A backslash at the very end moves i past the length, which the check above turns into
          // false.
          ++i;
          continue;
        }
        if (q == '/' && inFirstWord) firstWordHasSlash = true;
      }
    }
  }
  // A bare name may be a shell builtin, which exec would look for as a program: cd /tmp stays
  // unchanged.
  return firstWordHasSlash;
}

}  // namespace

SString shellCommandText(const SString& command) {
  if (!isOneSimpleCommandByPath(command)) return command;
  return SString("exec ") + command;
}
