#include "driver/operations_support.h"

#include <cstdio>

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

}  // namespace operations
