// Language selection and message formatting over the generated catalog. Every text leaves
// here in the encoding of the user's locale (locale_encoding.h): converted from its row's
// code page when iconv can, else with the bytes the row stores.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/locale_encoding.h"
#include "platform/messages.h"
#include "platform/messages/catalog_rows.h"
#include "platform/platform_impl.h"

namespace {

const int kMessageBufferSize = 1024;

// The catalog id of each MessageIdentifier, one row each in the identifiers' order, so that
// getMessageText finds an identifier's row by its value.
struct IdentifierRow {
  MessageIdentifier identifier;
  CatalogId id;
};

constexpr IdentifierRow kIdentifierRows[] = {
    {MSG_CANNOT_LOAD_INPUT_FILE, CATALOG_CANNOT_LOAD_INPUT_FILE},
    {MSG_INSTRUCTIONS_LOAD_ERROR, CATALOG_INSTRUCTIONS_LOAD_ERROR},
    {MSG_LAUNCH_SCRIPT_LOAD_ERROR, CATALOG_LAUNCH_SCRIPT_LOAD_ERROR},
    {MSG_JVM_FILE_LOAD_ERROR, CATALOG_JVM_FILE_LOAD_ERROR},
    {MSG_INVALID_JVM_FILE_ID, CATALOG_INVALID_JVM_FILE_ID},
    {MSG_INVALID_ACTION, CATALOG_INVALID_ACTION},
    {MSG_LOG_FILE_NAME_MISSING, CATALOG_LOG_FILE_NAME_MISSING},
    {MSG_EXTRACT_FAILED, CATALOG_EXTRACT_FAILED},
    {MSG_FILE_INDEX_LOAD_FAILED, CATALOG_FILE_INDEX_LOAD_FAILED},
    {MSG_NO_JVM_INSTALLER, CATALOG_NO_JVM_INSTALLER},
    {MSG_JVM_NOT_VALID, CATALOG_JVM_NOT_VALID},
    {MSG_INPUT_FILE_NAME_MISSING, CATALOG_INPUT_FILE_NAME_MISSING},
    {MSG_NO_MATCHING_JVM, CATALOG_NO_MATCHING_JVM},
    {MSG_SEARCH_ALL_FAILED, CATALOG_SEARCH_ALL_FAILED},
    {MSG_CANNOT_OPEN_INPUT_FILE, CATALOG_CANNOT_OPEN_INPUT_FILE},
    {MSG_ERROR_WRITING_FILE, CATALOG_ERROR_WRITING_FILE},
    {MSG_LOW_DISK_SPACE_HINT, CATALOG_LOW_DISK_SPACE_HINT},
    {MSG_CANCELED, CATALOG_CANCELED},
};

constexpr bool everyIdentifierAtItsValue() {
  int value = 0;
  for (const IdentifierRow& row : kIdentifierRows) {
    if (row.identifier != value++) return false;
  }
  return value == MSG_CANCELED + 1;
}
static_assert(everyIdentifierAtItsValue(), "one row for every MessageIdentifier, in value order");

// Appends text to buffer (of kMessageBufferSize bytes, holding used bytes) without passing
// the last byte, which stays the terminator.
void appendBounded(char* buffer, size_t& used, const char* text, size_t length) {
  size_t room = kMessageBufferSize - 1 - used;
  if (length > room) length = room;
  std::memcpy(buffer + used, text, length);
  used += length;
}

// The message of that id in the current language, in the locale's encoding.
SString localizedText(int id) {
  const int row = get_locale();
  const char* stored = msg_locale_table[row][id];
  SString text;
  if (!convertEncoding(stored, std::strlen(stored), kCatalogRows[row].encoding,
                       localeEncoding().c_str(), text)) {
    text = SString(stored);
  }
  return text;
}

}  // namespace

int get_locale() {
  const char* lang = std::getenv("LANG");
  if (lang == nullptr || std::strcmp(lang, "C") == 0) return 0;
  // Codes of up to four characters must equal the whole value; the five-character codes
  // (pt_BR, zh_TW) also match a value with a code-set suffix.
  for (int row = 0; msg_locale_table[row] != nullptr; ++row) {
    if (std::strncmp(msg_locale_table[row][0], lang, 5) == 0) return row;
  }
  for (int row = 0; msg_locale_table[row] != nullptr; ++row) {
    const char* code = msg_locale_table[row][0];
    if (std::strncmp(code, lang, std::strlen(code)) == 0) return row;
  }
  return 0;
}

char* get_msg(int id, const char* argument) {
  char* buffer = new char[kMessageBufferSize]();
  if (id < 0 || id > kCatalogMessageCount) {
    std::snprintf(buffer, kMessageBufferSize, "Error displaying message: id(%d)", id);
    return buffer;
  }
  // The placeholder is replaced literally rather than by handing the catalog text to printf
  // as a format: a translation may hold other percent signs.
  const SString message = localizedText(id);
  const char* text = message.c_str();
  if (argument == nullptr) argument = "";
  size_t used = 0;
  const char* placeholder = std::strstr(text, "%s");
  if (placeholder == nullptr) {
    appendBounded(buffer, used, text, std::strlen(text));
  } else {
    appendBounded(buffer, used, text, placeholder - text);
    appendBounded(buffer, used, argument, std::strlen(argument));
    appendBounded(buffer, used, placeholder + 2, std::strlen(placeholder + 2));
  }
  return buffer;
}

SString catalogMessage(CatalogId id, const SString& first, const SString& second) {
  if (id < CATALOG_LANGUAGE_CODE || id > kCatalogMessageCount) return SString();
  const SString text = localizedText(id);
  const SString* arguments[] = {&first, &second};
  SString result;
  unsigned next = 0;
  unsigned position = 0;
  for (;;) {
    const unsigned placeholder = text.find("%s", position);
    if (placeholder == SString::npos) break;
    result += text.substr(position, placeholder - position);
    if (next < 2) result += *arguments[next++];
    position = placeholder + 2;
  }
  result += text.substr(position, SString::npos);
  return result;
}

SString PlatformImpl::getMessageText(MessageIdentifier id) {
  if (id < MSG_CANNOT_LOAD_INPUT_FILE || id > MSG_CANCELED) return SString();
  return catalogMessage(kIdentifierRows[id].id);
}
