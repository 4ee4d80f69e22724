#include "driver/operations_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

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

SString pathInDirectory(const SString& directory, const char* name) {
  SString path(directory);
  appendPathSeparator(path);
  path += name;
  return path;
}

SString absolutePath(const SString& path) {
  if (path.empty() || path[0] == '/') return path;
  std::vector<char> buffer(1024);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return path;
    buffer.resize(buffer.size() * 2);
  }
  SString result(buffer.data());
  appendPathSeparator(result);
  result += path;
  return result;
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
