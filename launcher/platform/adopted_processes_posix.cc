// POSIX lets no process adopt another, nor list its children: nothing is found, and a
// probe's leftovers outside its process group belong to the system's reaper.
#include "platform/adopted_processes.h"

AdoptedProcesses::AdoptedProcesses() {}

std::vector<pid_t> AdoptedProcesses::current(const std::vector<pid_t>&) const { return {}; }
