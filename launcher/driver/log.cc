#include <cstdio>

#include "core/scoped_file.h"
#include "driver/launcher.h"

void Launcher::logMessage(const SString& text, LogMessageType type) {
  logMessage(text.c_str(), type);
}

// The file is opened for each line, so other processes (an embedded launcher given the
// same log file) may append between two lines. A file that cannot be opened loses the line.
void Launcher::logMessage(const char* text, LogMessageType type) {
  if (m_logFileName.empty()) return;
  ScopedFile file(m_logFileName.c_str(), "a");
  if (!file) return;
  FILE* log = file.get();
  if (!m_logFileInitialized) {
    std::fputs("------------------\n", log);
    m_logFileInitialized = true;
  }
  if (type == LOG_WARNING) {
    std::fputs("WARNING: ", log);
  } else if (type == LOG_ERROR) {
    std::fputs("ERROR: ", log);
  }
  std::fputs(text ? text : "", log);
  std::fputc('\n', log);
}
