// LauncherException: the one exception type of the launcher. Every subsystem reports its
// failures by throwing it by value; catchers take it by reference and read `message`.
#ifndef LAUNCHER_CORE_LAUNCHER_EXCEPTION_H
#define LAUNCHER_CORE_LAUNCHER_EXCEPTION_H

#include "core/sstring.h"

class LauncherException {
 public:
  explicit LauncherException(const SString& message) : message(message) {}
  virtual ~LauncherException();

  SString message;
};

#endif  // LAUNCHER_CORE_LAUNCHER_EXCEPTION_H
