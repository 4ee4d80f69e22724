// Test stand-in for NETAPI32.DLL, the LAN server's remote-boot and share calls.
// - Net32EnumRIPLMachine lists the clients of NETAPI32_RIPL_CLIENTS ("NAME:X;NAME:Y", X the
//   boot drive letter) as 58-byte entries: name and its zero at 0, boot drive letter at 34.
//   NETAPI32_RIPL_RC, when set, is returned instead.
// - Net32ShareGetInfo, level 2, describes a share of NETAPI32_SHARES ("NAME=PATH;..."): the
//   record's 32-bit address of the path at 26 points into the caller's buffer (which must lie
//   below 4 GB, as DosAllocMem memory does). An unknown share gives 2310.
// Every call is logged (standin_log.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os2/os2.h"
#include "standin_log.h"

namespace {

const USHORT kBufferTooSmall = 2123;  // NERR_BufTooSmall
const USHORT kNetNameNotFound = 2310;  // NERR_NetNameNotFound

std::vector<std::pair<std::string, std::string>> entries(const char* variable, char separator) {
  std::vector<std::pair<std::string, std::string>> result;
  const char* value = std::getenv(variable);
  if (!value) return result;
  std::string text = value;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    size_t at = item.find(separator);
    if (at != std::string::npos) result.push_back({item.substr(0, at), item.substr(at + 1)});
    start = end + 1;
  }
  return result;
}

}  // namespace

extern "C" {

USHORT APIENTRY Net32EnumRIPLMachine(PCSZ pszServer, ULONG ulLevel, ULONG ulFlags, PBYTE pbBuffer,
                                     ULONG cbBuffer, PULONG pcEntriesRead, PULONG pcEntries) {
  appendStandinLog("Net32EnumRIPLMachine " + std::string(pszServer ? pszServer : "(null)") + "|" +
                   std::to_string(ulLevel) + "|" + std::to_string(ulFlags) + "|" + std::to_string(cbBuffer));
  if (const char* rc = std::getenv("NETAPI32_RIPL_RC")) return static_cast<USHORT>(std::atoi(rc));
  if (!pbBuffer || !pcEntriesRead || !pcEntries) return ERROR_INVALID_PARAMETER;
  auto clients = entries("NETAPI32_RIPL_CLIENTS", ':');
  ULONG written = 0;
  for (const auto& client : clients) {
    if ((written + 1) * RIPL_MACHINE_ENTRY_SIZE > cbBuffer) break;
    BYTE* entry = pbBuffer + written * RIPL_MACHINE_ENTRY_SIZE;
    std::memset(entry, 0, RIPL_MACHINE_ENTRY_SIZE);
    std::memcpy(entry, client.first.c_str(), client.first.size() < 33 ? client.first.size() : 33);
    entry[RIPL_MACHINE_BOOT_DRIVE_OFFSET] = client.second.empty() ? 'C' : static_cast<BYTE>(client.second[0]);
    ++written;
  }
  *pcEntriesRead = written;
  *pcEntries = written;
  return written < clients.size() ? kBufferTooSmall : 0;
}

USHORT APIENTRY Net32ShareGetInfo(PCSZ pszServer, PCSZ pszNetName, ULONG ulLevel, PBYTE pbBuffer,
                                  ULONG cbBuffer, PULONG pcbTotalAvail) {
  appendStandinLog("Net32ShareGetInfo " + std::string(pszServer ? pszServer : "(null)") + "|" +
                   std::string(pszNetName ? pszNetName : "(null)") + "|" + std::to_string(ulLevel));
  if (!pszNetName || !pbBuffer) return ERROR_INVALID_PARAMETER;
  if (ulLevel != 2) return ERROR_INVALID_LEVEL;
  for (const auto& share : entries("NETAPI32_SHARES", '=')) {
    if (share.first != pszNetName) continue;
    const ULONG kStrings = 40;  // fixed part of the level-2 record
    ULONG needed = kStrings + static_cast<ULONG>(share.second.size()) + 1;
    if (pcbTotalAvail) *pcbTotalAvail = needed;
    if (cbBuffer < needed) return kBufferTooSmall;
    std::uintptr_t path = reinterpret_cast<std::uintptr_t>(pbBuffer + kStrings);
    if (path > 0xFFFFFFFFu) return ERROR_INVALID_ADDRESS;
    std::memset(pbBuffer, 0, kStrings);
    std::memcpy(pbBuffer, share.first.c_str(), share.first.size() < 12 ? share.first.size() : 12);
    ULONG address = static_cast<ULONG>(path);
    std::memcpy(pbBuffer + SHARE_INFO_2_PATH_OFFSET, &address, 4);
    std::memcpy(pbBuffer + kStrings, share.second.c_str(), share.second.size() + 1);
    return 0;
  }
  return kNetNameNotFound;
}

}  // extern "C"
