/*
 * Defines the virtual destructor once, outside the header, for all includers.
 */
#include "core/launcher_exception.h"

LauncherException::~LauncherException() {}
