#include "trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "drives.h"
#include "os2/os2.h"

namespace velmor {

namespace {

char g_tracePath[16] = "E:\\os2trace.log";
std::once_flag g_tracePathReady;
// Appending is a seek to the end and a write; this keeps the texts of two threads whole.
std::mutex g_traceAppend;

bool tracingOn() {
  PCSZ value = nullptr;
  if (DosScanEnv("TWJE_DBG", &value) != NO_ERROR || value == nullptr) {
    return false;
  }
  return (value[0] == 'O' || value[0] == 'o') && (value[1] == 'N' || value[1] == 'n') &&
         value[2] == '\0';
}

}  // namespace

const char* tracePath() { return g_tracePath; }

void writeTrace(const char* text) {
  // The drive is fixed once, whether or not the boot drive could be read.
  std::call_once(g_tracePathReady, [] { queryBootDrive(g_tracePath); });
  if (text == nullptr || !tracingOn()) {
    return;
  }
  std::lock_guard<std::mutex> lock(g_traceAppend);
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen(g_tracePath, &file, &action, 0, FILE_NORMAL,
              OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_OPEN_IF_EXISTS,
              OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR) {
    return;
  }
  ULONG position = 0;
  ULONG written = 0;
  if (DosSetFilePtr(file, 0, FILE_END, &position) == NO_ERROR) {
    DosWrite(file, text, static_cast<ULONG>(std::strlen(text)), &written);
  }
  DosClose(file);
}

void traceFormat(const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  writeTrace(text);
}

}  // namespace velmor
