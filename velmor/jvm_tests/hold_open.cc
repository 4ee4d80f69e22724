// os2_hold_open PATH [deny-none|deny-write|deny-read-write]: a second process that holds an
// OS/2 file open on the simulated machine that its environment describes. Prints "open" (or
// "error RC") on a line of its own, keeps the file open until its standard input ends, then
// closes it.
#include <cstdio>
#include <cstring>
#include <string>

#include "os2/os2.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: os2_hold_open PATH [deny-none|deny-write|deny-read-write]\n");
    return 2;
  }
  const std::string share = argc > 2 ? argv[2] : "deny-none";
  ULONG mode = OPEN_SHARE_DENYNONE | OPEN_ACCESS_READONLY;
  if (share == "deny-write") {
    mode = OPEN_SHARE_DENYWRITE | OPEN_ACCESS_READONLY;
  } else if (share == "deny-read-write") {
    mode = OPEN_SHARE_DENYREADWRITE | OPEN_ACCESS_READWRITE;
  }
  HFILE file = 0;
  ULONG action = 0;
  const APIRET rc = DosOpen(argv[1], &file, &action, 0, FILE_NORMAL,
                            OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW, mode, nullptr);
  if (rc != NO_ERROR) {
    std::printf("error %u\n", static_cast<unsigned>(rc));
    std::fflush(stdout);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);
  char buffer[64];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  DosClose(file);
  return 0;
}
