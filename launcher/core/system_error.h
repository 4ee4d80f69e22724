// The one place where the launcher and its tools turn an error number into text: the
// system's description of the number, and the "what failed: why" message made of it. Every
// message that names a system error reads it through here, never through strerror itself.
#ifndef LAUNCHER_CORE_SYSTEM_ERROR_H
#define LAUNCHER_CORE_SYSTEM_ERROR_H

#include <string>

#include "core/sstring.h"

// The system's description of the error number ("No such file or directory").
const char* errorDescription(int error);

// The context, ": " and the description: "Error forking new process: Resource temporarily
// unavailable". The launcher's texts are SStrings (a literal context makes one too), the
// tools' std::strings.
SString systemError(const SString& context, int error);
SString systemError(const char* context, int error);
std::string systemError(const std::string& context, int error);

#endif  // LAUNCHER_CORE_SYSTEM_ERROR_H
