// The machine's own access to profiles by OS/2 path, for the profile calls and the shell.
#ifndef VELMOR_HOST_PROFILES_H
#define VELMOR_HOST_PROFILES_H

#include <functional>
#include <string>

#include "host/machine.h"
#include "host/profile_store.h"

namespace os2host {

// False when the file is missing, unreadable or not a profile.
bool readProfile(const MachineConfig& machine, const std::string& os2Path, Profile& profile);
// Applies `edit` atomically; false when it declined, the file could not be written, or the
// file is not a profile (which is then left as it is).
bool modifyProfile(const MachineConfig& machine, const std::string& os2Path, bool createParents,
                   const std::function<bool(Profile&)>& edit);

}  // namespace os2host

#endif
