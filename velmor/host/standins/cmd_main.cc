// Test stand-in for the command processor (CMD.EXE): logs the command-line tail it was
// started with ("CMD <tail>") and ends with status 0.
#include <string>

#include "standin_log.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  appendStandinLog("CMD " + tail);
  return 0;
}
