#include <cstdio>
#include <cstring>

#include "core/scoped_file.h"
#include "core/text_helpers.h"
#include "driver/launcher.h"

void Launcher::logMessage(const SString& text, LogMessageType type) {
  logMessage(text.c_str(), type);
}

SString* Launcher::m_heldLogLines = nullptr;

Launcher::HeldLogLines::HeldLogLines(SString& lines) : m_outer(m_heldLogLines) {
  m_heldLogLines = &lines;
}

Launcher::HeldLogLines::~HeldLogLines() { m_heldLogLines = m_outer; }

namespace {

const char* prefixOf(LogMessageType type) {
  if (type == LOG_WARNING) return "WARNING: ";
  if (type == LOG_ERROR) return "ERROR: ";
  return "";
}

// A held verification may log a whole captured stream, line by line.
void holdLine(SString& lines, const char* prefix, const char* text) {
  appendGrowing(lines, prefix, std::strlen(prefix));
  appendGrowing(lines, text, std::strlen(text));
  appendGrowing(lines, "\n", 1);
}

// The log opened for appending; a run's first write begins with the separator line.
ScopedFile openLog(const SString& name, bool& initialized) {
  ScopedFile file(name.c_str(), "a");
  if (file && !initialized) {
    std::fputs("------------------\n", file.get());
    initialized = true;
  }
  return file;
}

}  // namespace

// The file is opened for each line, so other processes (an embedded launcher given the
// same log file) may append between two lines. A file that cannot be opened loses the line.
void Launcher::logMessage(const char* text, LogMessageType type) {
  if (m_logFileName.empty()) return;
  if (m_heldLogLines != nullptr) {
    holdLine(*m_heldLogLines, prefixOf(type), text ? text : "");
    return;
  }
  ScopedFile file = openLog(m_logFileName, m_logFileInitialized);
  if (!file) return;
  FILE* log = file.get();
  std::fputs(prefixOf(type), log);
  std::fputs(text ? text : "", log);
  std::fputc('\n', log);
}

void Launcher::writeLogLines(const SString& lines) {
  if (m_logFileName.empty() || lines.empty()) return;
  ScopedFile file = openLog(m_logFileName, m_logFileInitialized);
  if (!file) return;
  std::fwrite(lines.c_str(), 1, lines.length(), file.get());
}
