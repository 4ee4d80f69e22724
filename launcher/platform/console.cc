// The console display: status and sub-status lines, progress dots, messages, the title and
// the destination prompt, all on standard output and standard input.
#include <cctype>
#include <cstdio>

#include "core/text_helpers.h"
#include "platform/platform_impl.h"

bool g_enableOutput = true;
SString g_title;
long ui_progress = 0;
long ui_progressBlock = 0;

bool PlatformImpl::m_silent = false;
UISubStatus PlatformImpl::m_subStatus = UI_SUBSTATUS_NONE;
SString PlatformImpl::m_subStatusData;

namespace {

const int kDotsPerRow = 70;
const unsigned kMaxAnswerLength = 1023;

// Catalog ids of the console texts.
const int kMsgInitializing = 1;
const int kMsgVerifying = 3;
const int kMsgNoJVM = 4;
const int kMsgCouldNotLaunch = 5;
const int kMsgRunning = 7;
const int kMsgPreparingJVM = 8;
const int kMsgSearchingJVM = 9;
const int kMsgSearchingFor = 10;
const int kMsgScanningDisks = 16;
const int kMsgDestinationPrompt = 17;
const int kMsgProgressDot = 18;

// The formatted catalog text as an SString, releasing get_msg's buffer.
SString message(int id, const char* argument) {
  char* text = get_msg(id, argument);
  SString result(text);
  delete[] text;
  return result;
}

void printLine(const SString& text) {
  std::fwrite(text.c_str(), 1, text.length(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

void writeLine(const SString& text) {
  if (g_enableOutput) printLine(text);
}

void writeLine(const char* text) {
  if (g_enableOutput) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
  }
}

void write(const char* text) {
  if (g_enableOutput) {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
}

SString getLine() {
  SString word;
  int c;
  do {
    c = std::getchar();
  } while (c != EOF && std::isspace(c));
  while (c != EOF && !std::isspace(c)) {
    if (word.length() < kMaxAnswerLength) word += static_cast<char>(c);
    c = std::getchar();
  }
  return word;
}

void PlatformImpl::setUIStatus(UIStatus status) {
  if (m_silent) return;
  SString line;
  switch (status) {
    case UI_STATUS_INITIALIZING:
      line = message(kMsgInitializing, g_title.c_str());
      break;
    case UI_STATUS_SEARCHING_JVM:
      line = message(kMsgSearchingJVM, nullptr);
      break;
    case UI_STATUS_NO_JVM:
      line = message(kMsgCouldNotLaunch, g_title.c_str());
      break;
    case UI_STATUS_RUNNING:
      line = message(kMsgRunning, g_title.c_str());
      break;
    case UI_STATUS_PREPARING_JVM:
      line = message(kMsgPreparingJVM, nullptr);
      break;
    default:
      return;
  }
  writeLine("");
  if (status == UI_STATUS_NO_JVM) write(message(kMsgNoJVM, nullptr).c_str());
  writeLine(line);
}

void PlatformImpl::setUISubStatus(UISubStatus subStatus, const SString& text) {
  if (m_silent) return;
  SString line;
  switch (subStatus) {
    case UI_SUBSTATUS_SEARCHING_FOR:
      line = message(kMsgSearchingFor, text.c_str());
      break;
    case UI_SUBSTATUS_SCANNING_DISKS:
      line = message(kMsgScanningDisks, text.c_str());
      break;
    case UI_SUBSTATUS_VERIFYING:
      line = message(kMsgVerifying, text.c_str());
      break;
    default:
      m_subStatus = UI_SUBSTATUS_NONE;
      return;
  }
  writeLine("");
  writeLine(line);
  m_subStatus = subStatus;
  m_subStatusData = text;
}

void PlatformImpl::advanceUIProgress(long n) {
  if (m_silent) return;
  if (g_enableOutput) {
    SString dot = message(kMsgProgressDot, nullptr);
    for (long i = 0; i < n; ++i) write(dot.c_str());
  }
  setUIProgress(ui_progress + n);
}

void PlatformImpl::setUIProgress(long value) {
  if (m_silent) return;
  ui_progress = value;
  if (g_enableOutput && value / kDotsPerRow > ui_progressBlock) {
    writeLine("");
    ui_progressBlock = value / kDotsPerRow;
  }
}

void PlatformImpl::showUI() {
  if (m_silent) {
    hideUI(0);
  } else {
    g_enableOutput = true;
  }
}

void PlatformImpl::hideUI(short) { g_enableOutput = false; }

void PlatformImpl::setSilent(bool silent) { m_silent = silent; }

bool PlatformImpl::isUIVisible() { return g_enableOutput; }

void PlatformImpl::showUIMessage(const SString& text) {
  if (!m_silent) printLine(text);
}

void PlatformImpl::setUITitle(const SString& title) {
  wchar_t* decoded = convertToUnicode(title);
  g_title = wideToMultiByte(decoded);
  delete[] decoded;
  if (!m_silent) writeLine(g_title);
}

SString PlatformImpl::promptJVMDestinationDirectory() {
  SString answer;
  if (!m_silent) {
    writeLine(message(kMsgDestinationPrompt, nullptr));
    std::fflush(stdout);  // the question must be on the screen before the read blocks
    answer = getLine();
  }
  return answer;
}

SubStatusWrapper::SubStatusWrapper()
    : m_savedText(PlatformImpl::m_subStatusData), m_savedSubStatus(PlatformImpl::m_subStatus) {}

SubStatusWrapper::~SubStatusWrapper() {
  PlatformImpl::setUISubStatus(m_savedSubStatus, m_savedText);
}
