// Stands in for the session manager (SESMGR): DosStartSession starts a program in a session
// of its own, detached from the caller, and does not wait for it.
#include <cstddef>
#include <cstring>

#include "host/machine.h"
#include "host/path_mapper.h"
#include "host/program_runner.h"
#include "os2/os2.h"

using namespace os2host;

namespace {

// Whether a STARTDATA field is inside the given Length. Length counts OS/2's layout (32-bit
// pointers); the host's own sizeof counts as the full record too.
bool fieldPresent(const STARTDATA& data, size_t os2Offset, size_t os2Size) {
  if (data.Length == sizeof(STARTDATA)) return true;
  return data.Length >= os2Offset + os2Size;
}

unsigned long g_nextSession = 1;

}  // namespace

extern "C" {

APIRET APIENTRY DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid) {
  if (!psd) return ERROR_INVALID_PARAMETER;
  const STARTDATA& data = *psd;
  if (data.Length < 24 || (data.Length > STARTDATA_OS2_SIZE && data.Length != sizeof(STARTDATA)))
    return ERROR_INVALID_PARAMETER;
  if (data.Related > SSF_RELATED_CHILD || data.FgBg > SSF_FGBG_BACK) return ERROR_INVALID_PARAMETER;
  std::string program = data.PgmName ? data.PgmName : "CMD.EXE";
  std::string inputs = data.PgmInputs ? reinterpret_cast<const char*>(data.PgmInputs) : "";
  const char* environment = fieldPresent(data, 24, 4) && data.Environment
                                ? reinterpret_cast<const char*>(data.Environment)
                                : nullptr;
  bool hasObjectBuffer = fieldPresent(data, 52, 8) && data.ObjectBuffer && data.ObjectBuffLen > 0;

  auto machine = currentMachine();
  APIRET rc = NO_ERROR;
  std::string hostPath = findProgram(*machine, program, rc);
  if (rc == NO_ERROR) {
    pid_t pid = 0;
    rc = startDetached(hostPath, inputs, environmentFor(environment), pid);
    if (rc == NO_ERROR) {
      if (pidSession) *pidSession = static_cast<ULONG>(__atomic_fetch_add(&g_nextSession, 1, __ATOMIC_RELAXED));
      if (ppid) *ppid = static_cast<PID>(pid);
      return NO_ERROR;
    }
  }
  if (hasObjectBuffer) copyName(data.ObjectBuffer, data.ObjectBuffLen, program);
  return rc;
}

}  // extern "C"
