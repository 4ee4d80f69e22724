// Small helpers shared by the launcher operations' source files.
#ifndef LAUNCHER_DRIVER_OPERATIONS_SUPPORT_H
#define LAUNCHER_DRIVER_OPERATIONS_SUPPORT_H

#include "core/sstring.h"
#include "platform/platform_impl.h"


namespace operations {

SString messageText(MessageIdentifier id);
// One line on standard output: the results of the tool actions, whatever the console shows.
void printResult(const SString& text);
void printResult(long value);
// How a child ended, from the status that the shell reports: "ended with status N", or
// "was ended by signal N (NAME)" for the 128 + N that the shell gives when signal N ended it.
SString exitDescription(int status);

}  // namespace operations

#endif
