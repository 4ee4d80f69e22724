// Test stand-in for WPINSTAL.DLL, the OS/2 feature installer.
// - InstLocateFeature(id, folder) returns the number in WPINSTAL_FEATURE_<id>, else 0.
// - InstResolveVariables(value, variable, buffer, length, flag) resolves the variable to the
//   text of WPINSTAL_VAR_<variable> (an unknown variable: 1). Without a buffer it reports the
//   text's length; with one it wants *length to hold the text and writes text and terminator.
// Every call is logged (standin_log.h).
#include <cstdlib>
#include <cstring>
#include <string>

#include "os2/os2.h"
#include "standin_log.h"

namespace {

std::string text(PCSZ value) { return value ? value : "(null)"; }

}  // namespace

extern "C" {

ULONG APIENTRY InstLocateFeature(PSZ pszFeatureId, PSZ pszStartFolder) {
  appendStandinLog("InstLocateFeature " + text(pszFeatureId) + "|" + text(pszStartFolder));
  if (!pszFeatureId) return 0;
  const char* value = std::getenv(("WPINSTAL_FEATURE_" + std::string(pszFeatureId)).c_str());
  return value ? static_cast<ULONG>(std::strtoul(value, nullptr, 0)) : 0;
}

ULONG APIENTRY InstResolveVariables(ULONG ulValue, PSZ pszVariable, PSZ pszBuffer, PULONG pulLength,
                                    ULONG flFlag) {
  appendStandinLog("InstResolveVariables " + std::to_string(ulValue) + "|" + text(pszVariable) + "|" +
                   (pszBuffer ? "buffer" : "nobuffer") + "|" + std::to_string(pulLength ? *pulLength : 0) +
                   "|" + std::to_string(flFlag));
  if (!pszVariable || !pulLength) return ERROR_INVALID_PARAMETER;
  const char* value = std::getenv(("WPINSTAL_VAR_" + std::string(pszVariable)).c_str());
  if (!value) return 1;
  ULONG length = static_cast<ULONG>(std::strlen(value));
  if (!pszBuffer) {
    *pulLength = length;
    return NO_ERROR;
  }
  if (*pulLength < length) return ERROR_BUFFER_OVERFLOW;
  std::memcpy(pszBuffer, value, length + 1);
  return NO_ERROR;
}

}  // extern "C"
