// What an OS/2 file system keeps about a file beyond its data, kept on the host file:
// - read-only: the owner's write permission (cleared = read-only);
// - hidden, system, archived and the creation stamp: extended attributes of the host file in
//   the user namespace ("user.os2.attr", "user.os2.created");
// - OS/2 extended attributes: one host attribute each, "user.os2.ea.<NAME>", holding the EA's
//   flag byte and then its value;
// - share modes: open file description locks on bytes far beyond any data, so that opens in
//   other processes collide as they do on OS/2. These locks are the machine's one record of
//   its open handles, shared by every thread and process; they belong to an open file
//   description, so a copy of a descriptor in a forked child shares its handle's locks instead
//   of adding a handle.
// All of it survives across processes. Functions take either a descriptor (fd >= 0) or a host
// path.
#ifndef VELMOR_HOST_FILE_STORE_H
#define VELMOR_HOST_FILE_STORE_H

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

#include "host/descriptor.h"
#include "host/machine.h"
#include "os2/os2.h"

namespace os2host {

struct HostFile {
  int fd = -1;
  std::string path;
};

struct ExtendedAttribute {
  std::string name;  // as stored: upper case
  BYTE flags = 0;
  std::string value;
};

// FILESTATUS3 of a file or directory.
APIRET queryStatus(const HostFile& file, FILESTATUS3& status);
// Applies a FILESTATUS3: stamps whose date and time are both zero stay; attrFile replaces the
// read-only, hidden, system and archived bits.
APIRET applyStatus(const HostFile& file, const FILESTATUS3& status);
// Sets the stored attribute bits (hidden, system, archived) and, when given, the read-only bit.
APIRET storeAttributes(const HostFile& file, ULONG attributes);

APIRET listExtendedAttributes(const HostFile& file, std::vector<ExtendedAttribute>& eas);
APIRET readExtendedAttribute(const HostFile& file, const std::string& upperName, bool& found,
                             ExtendedAttribute& ea);
// Writes an EA; an empty value removes it (removing one that is absent is no error).
APIRET writeExtendedAttribute(const HostFile& file, const ExtendedAttribute& ea);
// The size of the FEA2LIST that holds all of a file's EAs (4 when it has none).
ULONG fullEaListSize(const std::vector<ExtendedAttribute>& eas);

// Serialises EAs as an FEA2LIST (entries 4-byte aligned, the last with offset 0) and back.
std::string encodeFea2List(const std::vector<ExtendedAttribute>& eas);
// Checks every length against `size`; ERROR_EA_LIST_INCONSISTENT with `errorOffset` on a lie.
APIRET decodeFea2List(const BYTE* data, size_t size, std::vector<ExtendedAttribute>& eas,
                      ULONG& errorOffset);

// A valid OS/2 EA name (1..255 characters, no control characters).
bool validEaName(const std::string& name);

// A host descriptor of the machine's own: opened close-on-exec and marked (a lock on its open
// file description) before it takes part in any share-mode check, so that neither it nor a
// copy that a forked child holds until its exec is ever taken for a host program's open.
// Returns -1 with errno set when the file cannot be opened or marked.
int openMachineDescriptor(const std::string& hostPath, int flags, mode_t mode = 0);
// Gives up the descriptor's share-mode locks and closes it. A copy that a child holds until
// its exec keeps the mark alone, which claims nothing.
int closeMachineDescriptor(int fd);

// Owns a descriptor from openMachineDescriptor (or -1) for a scope.
class MachineDescriptor : public ScopedDescriptor {
 public:
  explicit MachineDescriptor(int fd) : ScopedDescriptor(fd, closeMachineDescriptor) {}
};

// Takes the share-mode locks of an open with `access` (OPEN_ACCESS_*) and `share`
// (OPEN_SHARE_*) on `fd` (a machine descriptor), or returns ERROR_SHARING_VIOLATION when an
// open handle on the same file, in any process, is incompatible.
APIRET acquireShareMode(int fd, ULONG access, ULONG share);
// True when some descriptor other than `fd` holds share-mode locks on the file.
bool fileIsOpenElsewhere(int fd);

// Time stamps in OS/2's local-time words.
void packTimestamp(time_t when, FDATE& date, FTIME& time);
time_t unpackTimestamp(const FDATE& date, const FTIME& time);

}  // namespace os2host

#endif
