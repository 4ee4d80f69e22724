// Starting host programs for OS/2 program calls: the argument rule, the environment block and
// the two ways of running (waited for, or detached).
//
// A program receives the OS/2 argument string (the text after the program name in the
// argument block) as its single argument, as an OS/2 program receives its command-line tail;
// nothing is split or interpreted by a shell on the way.
#ifndef VELMOR_HOST_PROGRAM_RUNNER_H
#define VELMOR_HOST_PROGRAM_RUNNER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "os2/os2.h"

namespace os2host {

// The environment for a child: an OS/2 environment block ("A=B\0C=D\0\0"), or the process
// environment when `block` is null, with the machine's own variables set.
std::vector<std::string> environmentFor(const char* block);

// Runs `hostPath` with `arguments` and waits; fills the termination and result codes.
APIRET runAndWait(const std::string& hostPath, const std::string& arguments,
                  const std::vector<std::string>& environment, RESULTCODES& result);

// Starts `hostPath` in a session of its own, detached from the caller (its own session id,
// not the caller's child, standard handles on /dev/null); does not wait. `pid` receives its
// process id.
APIRET startDetached(const std::string& hostPath, const std::string& arguments,
                     const std::vector<std::string>& environment, pid_t& pid);

// Copies `text` into a caller's buffer of `size` bytes, terminated; nothing when size is 0.
void copyName(char* buffer, size_t size, const std::string& text);

}  // namespace os2host

#endif
