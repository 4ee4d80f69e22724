#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/scoped_file.h"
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

// A held verification may log a whole captured stream: the text's room doubles, since an
// SString grows by a fixed step and would copy everything again for every line.
void holdLine(SString& lines, const char* prefix, const char* text) {
  const size_t needed = lines.length() + std::strlen(prefix) + std::strlen(text) + 1;
  if (needed > lines.capacity() && needed < lines.max_size() / 2) {
    lines.reserve(static_cast<unsigned>(std::max<size_t>(needed, 2 * lines.capacity())));
  }
  lines += prefix;
  lines += text;
  lines += '\n';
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
