// Stands in for the DOSCALLS program and module calls: DosExecPgm runs a host program found
// by the machine's program rule and waits for it; the module calls load host shared
// libraries found by the module rule (see path_mapper.h).
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>

#include "host/machine.h"
#include "host/path_mapper.h"
#include "host/program_runner.h"
#include "os2/os2.h"

using namespace os2host;

namespace {

// An entry holds one dlopen count however many DosLoadModule calls share it; references counts
// those calls, and the library is closed when that reaches zero.
struct LoadedModule {
  void* library = nullptr;
  unsigned references = 0;
};

std::mutex g_modulesLock;
std::map<HMODULE, LoadedModule>& modules() {
  static std::map<HMODULE, LoadedModule> table;
  return table;
}
HMODULE g_nextModule = 1;

// Cuts the path off before looking for the dot, so a dot in a directory name is not taken for the
// extension: C:\LIB.1\FOO gives FOO.
std::string baseNameOf(const std::string& name) {
  size_t slash = name.find_last_of("\\/:");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

}  // namespace

extern "C" {

APIRET APIENTRY DosExecPgm(PCHAR pObjname, LONG cbObjname, ULONG execFlag, PCSZ pArg, PCSZ pEnv,
                           PRESULTCODES pRes, PCSZ pName) {
  if (!pName || !pRes) return ERROR_INVALID_PARAMETER;
  if (execFlag != EXEC_SYNC) return ERROR_NOT_SUPPORTED;  // only waited-for programs here
  auto machine = currentMachine();
  APIRET rc = NO_ERROR;
  std::string hostPath = findProgram(*machine, pName, rc);
  if (rc != NO_ERROR) {
    // A failure hands the requested name back to the caller. A negative buffer length counts as
    // zero, since the cast to size_t would turn it into a huge one.
    copyName(pObjname, cbObjname > 0 ? static_cast<size_t>(cbObjname) : 0, pName);
    return rc;
  }
  std::string arguments;
  // pArg holds two strings back to back, the program name and then the arguments, so both
  // terminators must be there: "EAUTIL\0a b /S\0" gives "a b /S".
  if (pArg) arguments = pArg + std::strlen(pArg) + 1;
  rc = runAndWait(hostPath, arguments, environmentFor(pEnv), *pRes);
  if (rc != NO_ERROR) copyName(pObjname, cbObjname > 0 ? static_cast<size_t>(cbObjname) : 0, pName);
  return rc;
}

APIRET APIENTRY DosLoadModule(PSZ pszName, ULONG cbName, PCSZ pszModname, PHMODULE phmod) {
  if (!pszModname || !phmod) return ERROR_INVALID_PARAMETER;
  auto machine = currentMachine();
  APIRET rc = NO_ERROR;
  std::string hostPath = findModule(*machine, pszModname, rc);
  if (rc != NO_ERROR) {
    copyName(pszName, cbName, baseNameOf(pszModname));
    return rc;
  }
  void* library = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    copyName(pszName, cbName, baseNameOf(pszModname));
    return ERROR_BAD_EXE_FORMAT;
  }
  std::lock_guard<std::mutex> lock(g_modulesLock);
  // dlopen returns the same pointer for a library that is already open, so a second load finds the
  // existing entry and gets the same handle.
  for (auto& entry : modules()) {
    if (entry.second.library == library) {
      dlclose(library);  // dlopen counted it once more; our own count does the work
      ++entry.second.references;
      *phmod = entry.first;
      return NO_ERROR;
    }
  }
  HMODULE handle = g_nextModule++;
  modules()[handle] = LoadedModule{library, 1};
  *phmod = handle;
  return NO_ERROR;
}

APIRET APIENTRY DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN* ppfn) {
  if (!ppfn) return ERROR_INVALID_PARAMETER;
  if (ordinal != 0) return ERROR_INVALID_ORDINAL;  // host libraries export by name only
  if (!pszName) return ERROR_INVALID_PARAMETER;
  // The lock is held across dlsym so that a concurrent DosFreeModule cannot close the library in
  // between.
  std::lock_guard<std::mutex> lock(g_modulesLock);
  auto it = modules().find(hmod);
  if (it == modules().end()) return ERROR_INVALID_HANDLE;
  void* symbol = dlsym(it->second.library, pszName);
  if (!symbol) return ERROR_PROC_NOT_FOUND;
  *ppfn = reinterpret_cast<PFN>(symbol);
  return NO_ERROR;
}

APIRET APIENTRY DosFreeModule(HMODULE hmod) {
  void* library = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_modulesLock);
    auto it = modules().find(hmod);
    if (it == modules().end()) return ERROR_INVALID_HANDLE;
    // After two loads the first free leaves one reference and the library open; the second goes on
    // to erase the entry.
    if (--it->second.references > 0) return NO_ERROR;
    library = it->second.library;
    modules().erase(it);
  }
  // Closed outside the lock, because the library's finalizers may run here and would deadlock on
  // the mutex if they called back into the module calls.
  dlclose(library);
  return NO_ERROR;
}

}  // extern "C"
