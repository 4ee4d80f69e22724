/*
 * Turns message identifiers and child statuses into text and prints results, flushing after each
 * so that a piped stdout does not hold them back.
 */
#include "driver/operations_support.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/text_helpers.h"
#include "driver/launcher.h"

namespace operations {

SString messageText(MessageIdentifier id) { return PlatformImpl::getMessageText(id); }

void printResult(const SString& text) {
  std::fwrite(text.c_str(), 1, text.length(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void printResult(long value) {
  std::printf("%ld\n", value);
  std::fflush(stdout);
}

SString exitDescription(int status) {
  const int signal = status - 128;
  // 137 gives signal 9; 128 gives 0, which is no signal, so it is reported as a plain status.
  if (signal > 0 && signal < NSIG) {
    const char* name = strsignal(signal);
    return SString("was ended by signal ") + convertToString(static_cast<long>(signal)) + " (" +
           (name ? name : "unknown") + ")";
  }
  return SString("ended with status ") + convertToString(static_cast<long>(status));
}

}  // namespace operations
