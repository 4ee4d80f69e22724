// Shared by the file calls: the record of an open handle and the information levels that
// path and handle calls have in common.
#ifndef VELMOR_HOST_OPEN_FILES_H
#define VELMOR_HOST_OPEN_FILES_H

#include "host/file_store.h"
#include "host/machine.h"
#include "os2/os2.h"

namespace os2host {

struct OpenFile {
  int fd = -1;
  ULONG access = 0;
  ULONG share = 0;
  bool standard = false;  // a standard handle of the process
  bool full = false;      // on a full medium
  bool written = false;
};

APIRET openFile(const MachineConfig& machine, PCSZ name, PHFILE handle, PULONG action, ULONG size,
                ULONG attributes, ULONG openFlags, ULONG openMode, PEAOP2 eaop);

// Levels FIL_STANDARD, FIL_QUERYEASIZE and FIL_QUERYEASFROMLIST.
APIRET queryInformation(const MachineConfig& machine, const HostFile& file, ULONG level,
                        PVOID buffer, ULONG size);
// Levels FIL_STANDARD (a FILESTATUS3) and FIL_QUERYEASIZE (an EAOP2 whose EAs are written).
APIRET setInformation(const MachineConfig& machine, const HostFile& file, ULONG level,
                      PVOID buffer, ULONG size);

}  // namespace os2host

#endif
