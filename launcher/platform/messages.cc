// Language selection and message formatting over the generated catalog.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/messages.h"
#include "platform/messages/catalog_rows.h"
#include "platform/platform_impl.h"

namespace {

const int kMessageBufferSize = 1024;

// Catalog ids of the MessageIdentifier values: 19 to 33, then 36 to 38 (34 and 35 have no
// identifier).
int catalogIdOf(MessageIdentifier id) {
  if (id < MSG_CANNOT_LOAD_INPUT_FILE || id > MSG_CANCELED) return -1;
  return id <= MSG_CANNOT_OPEN_INPUT_FILE ? 19 + id : 21 + id;
}

// Appends text to buffer (of kMessageBufferSize bytes, holding used bytes) without passing
// the last byte, which stays the terminator.
void appendBounded(char* buffer, size_t& used, const char* text, size_t length) {
  size_t room = kMessageBufferSize - 1 - used;
  if (length > room) length = room;
  std::memcpy(buffer + used, text, length);
  used += length;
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
  const char* text = msg_locale_table[get_locale()][id];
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

SString PlatformImpl::getMessageText(MessageIdentifier id) {
  int catalogId = catalogIdOf(id);
  if (catalogId < 0) return SString();
  char* text = get_msg(catalogId, nullptr);
  SString result(text);
  delete[] text;
  return result;
}
