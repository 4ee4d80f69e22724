#include "driver/operations_support.h"

#include <cstdio>

#include "archive/file_index_entry.h"
#include "archive/launcher_input_files.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"

namespace operations {

SString messageText(MessageIdentifier id) { return PlatformImpl::getMessageText(id); }

const FileIndexEntry* firstEntryOfType(int fileType) {
  const FileIndexEntryPtrDeque& index = Launcher::m_inputFiles.m_fileIndex;
  for (long i = 0; i < index.count; ++i) {
    const FileIndexEntry* entry = index.at(i);
    if (entry && entry->m_fileType == fileType) return entry;
  }
  return nullptr;
}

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
