// The console display: status and sub-status lines, progress dots, messages, the title and
// the destination prompt, all on standard output and standard input. Catalog texts come in
// the locale's encoding (messages.cc); the title is brought into it here.
#include <cctype>
#include <cstdio>
#include <cwchar>

#include "core/text_helpers.h"
#include "platform/locale_encoding.h"
#include "platform/platform_impl.h"

bool g_enableOutput = true;
SString g_title;
long ui_progress = 0;
long ui_progressBlock = 0;

bool PlatformImpl::m_silent = false;
UISubStatus PlatformImpl::m_subStatus = UI_SUBSTATUS_NONE;
SString PlatformImpl::m_subStatusData;
StringDeque PlatformImpl::m_silencedMessages;

namespace {

const int kDotsPerRow = 70;
const unsigned kMaxAnswerLength = 1023;

// The formatted catalog text as an SString, releasing get_msg's buffer.
SString message(CatalogId id, const char* argument) {
  char* text = get_msg(id, argument);
  SString result(text);
  delete[] text;
  return result;
}

void printLine(const SString& text, FILE* stream = stdout) {
  std::fwrite(text.c_str(), 1, text.length(), stream);
  std::fputc('\n', stream);
}

// The code points as UTF-8; false for one that has no UTF-8 form (a lone surrogate).
bool toUtf8(const wchar_t* text, SString& utf8) {
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    const unsigned long point = static_cast<unsigned long>(*c);
    if ((point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return false;
    if (point < 0x80) {
      utf8 += static_cast<char>(point);
    } else if (point < 0x800) {
      utf8 += static_cast<char>(0xC0 | (point >> 6));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (point >> 12));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (point >> 18));
      utf8 += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return true;
}

// The decoded title in the encoding that the catalog texts are given in, so that a status
// line holding it is one encoding throughout; the C library's conversion for the locale that
// setlocale chose when iconv cannot help.
SString encodeTitle(const wchar_t* decoded) {
  SString utf8;
  SString encoded;
  if (toUtf8(decoded, utf8) &&
      convertEncoding(utf8.c_str(), utf8.length(), "UTF-8", localeEncoding().c_str(), encoded)) {
    return encoded;
  }
  return PlatformImpl::wideToMultiByte(decoded);
}

// Reads one line, without its line end and trimmed of blanks; at most kMaxAnswerLength
// bytes are kept, the rest of a longer line is read and dropped. False at the end of the
// input before any character.
bool readAnswerLine(SString& answer) {
  int c = std::getchar();
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    if (answer.length() < kMaxAnswerLength) answer += static_cast<char>(c);
    c = std::getchar();
  }
  trim(answer, whitespaceChars);
  return true;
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
      line = message(CATALOG_INITIALIZING, g_title.c_str());
      break;
    case UI_STATUS_SEARCHING_JVM:
      line = message(CATALOG_SEARCHING_JVM, nullptr);
      break;
    case UI_STATUS_NO_JVM:
      line = message(CATALOG_COULD_NOT_LAUNCH, g_title.c_str());
      break;
    case UI_STATUS_RUNNING:
      line = message(CATALOG_RUNNING, g_title.c_str());
      break;
    case UI_STATUS_PREPARING_JVM:
      line = message(CATALOG_PREPARING_JVM, nullptr);
      break;
    default:
      return;
  }
  writeLine("");
  if (status == UI_STATUS_NO_JVM) write(message(CATALOG_NO_JVM, nullptr).c_str());
  writeLine(line);
}

void PlatformImpl::setUISubStatus(UISubStatus subStatus, const SString& text) {
  if (m_silent) return;
  SString line;
  switch (subStatus) {
    case UI_SUBSTATUS_SEARCHING_FOR:
      line = message(CATALOG_SEARCHING_FOR, text.c_str());
      break;
    case UI_SUBSTATUS_SCANNING_DISKS:
      line = message(CATALOG_SCANNING_DISKS, text.c_str());
      break;
    case UI_SUBSTATUS_VERIFYING:
      line = message(CATALOG_VERIFYING, text.c_str());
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
    SString dot = message(CATALOG_PROGRESS_DOT, nullptr);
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
  if (m_silent) {
    m_silencedMessages.push_back(text);
  } else {
    printLine(text);
  }
}

void PlatformImpl::showUIFailure(const SString& text) {
  if (m_silent) {
    printLine(text, stderr);
  } else {
    printLine(text);
  }
}

void PlatformImpl::reportSilencedMessages() {
  if (!m_silent) return;
  for (long i = 0; i < m_silencedMessages.count; ++i) printLine(m_silencedMessages.at(i), stderr);
}

void PlatformImpl::setUITitle(const SString& title) {
  wchar_t* decoded = convertToUnicode(title);
  g_title = encodeTitle(decoded);
  delete[] decoded;
  if (!m_silent) writeLine(g_title);
}

SString PlatformImpl::promptJVMDestinationDirectory() {
  return promptJVMDestinationDirectory(SString());
}

SString PlatformImpl::promptJVMDestinationDirectory(const SString& defaultDirectory) {
  SString answer;
  if (m_silent) return answer;
  writeLine(message(CATALOG_DESTINATION_PROMPT, nullptr));
  if (!defaultDirectory.empty()) {
    writeLine(catalogMessage(CATALOG_DESTINATION_DEFAULT, defaultDirectory));
  }
  std::fflush(stdout);  // the question must be on the screen before the read blocks
  // An empty line takes the default; the end of the input is no answer at all, so that an
  // installer run without a terminal never installs where nobody chose.
  if (readAnswerLine(answer) && answer.empty()) answer = defaultDirectory;
  return answer;
}

SubStatusWrapper::SubStatusWrapper()
    : m_savedText(PlatformImpl::m_subStatusData), m_savedSubStatus(PlatformImpl::m_subStatus) {}

SubStatusWrapper::~SubStatusWrapper() {
  PlatformImpl::setUISubStatus(m_savedSubStatus, m_savedText);
}
