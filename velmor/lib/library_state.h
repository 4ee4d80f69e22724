// The library's global state, one instance per process, all zero until the load routine
// runs. The load routine (JNI_OnLoad) creates the anchor block and the conversion object;
// the unload routine frees the optional modules and ends the anchor block.
#ifndef VELMOR_LIBRARY_STATE_H
#define VELMOR_LIBRARY_STATE_H

#include <atomic>
#include <mutex>

#include "os2/os2.h"

namespace velmor {

// An optional system module with two entry points, loaded on first need. `available` turns
// true only when the module loaded and both entry points were found; a failed attempt is
// retried by the next caller. `loading` serializes attempts, so that two threads arriving
// together load it once.
struct OptionalModule {
  std::atomic<bool> available{false};
  std::mutex loading;
  HMODULE handle = 0;
  PFN first = nullptr;
  PFN second = nullptr;
};

struct LibraryState {
  HAB anchorBlock = 0;
  UconvObject conversion = nullptr;
  LocaleObject locale = nullptr;
  OptionalModule featureInstaller;  // WPINSTAL.DLL: InstResolveVariables, InstLocateFeature
  OptionalModule network;           // NETAPI32.DLL: Net32EnumRIPLMachine, Net32ShareGetInfo
};

LibraryState& libraryState();

}  // namespace velmor

#endif
