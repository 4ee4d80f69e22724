// mnttab_view PROGRAM [ARGUMENTS...]: runs the program with the machine's mounts shown at
// /etc/mnttab, as Solaris shows them, in a private mount namespace. Every test of the POSIX
// build runs through it (CMake sets it as the tests' emulator), since that build's mount
// table reads /etc/mnttab. Without the privilege for a mount namespace it says so and runs
// the program as it is: the tests that need the table then fail, showing the note.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/solaris_mount_table.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mnttab_view PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  std::string problem;
  if (!test_support::enterPrivateMountNamespace(&problem) ||
      !test_support::showMnttab(test_support::currentMnttab(), &problem)) {
    std::fprintf(stderr, "mnttab_view: no /etc/mnttab for the POSIX build (%s)\n",
                 problem.c_str());
  }
  execv(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
