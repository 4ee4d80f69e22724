// The EAOP2 side of the file calls: EAs asked for by a GEA2LIST, EAs set from a FEA2LIST.
#ifndef VELMOR_HOST_EAOP_H
#define VELMOR_HOST_EAOP_H

#include "host/file_store.h"
#include "host/machine.h"
#include "os2/os2.h"

namespace os2host {

// Fills eaop->fpFEA2List (its cbList is the room given) with the EAs named in
// eaop->fpGEA2List; an EA the file lacks comes back with cbValue 0.
APIRET queryEasFromList(const MachineConfig& machine, const HostFile& file, EAOP2* eaop);
// Writes the EAs of eaop->fpFEA2List; a value of length 0 removes the EA.
APIRET setEasFromList(const MachineConfig& machine, const HostFile& file, EAOP2* eaop);
// True when an EAOP2 buffer size is acceptable: OS/2's 12 bytes or the host's sizeof.
inline bool eaopSizeAccepted(ULONG size) { return size >= EAOP2_OS2_SIZE; }

}  // namespace os2host

#endif
