#include "platform/locale_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool isAscii(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

// Owns an iconv descriptor for one conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

}  // namespace

SString localeEncoding() {
  const char* lang = std::getenv("LANG");
  if (lang != nullptr) {
    const char* dot = std::strchr(lang, '.');
    if (dot != nullptr) {
      const char* start = dot + 1;
      const char* modifier = std::strchr(start, '@');
      const std::size_t length = modifier ? static_cast<std::size_t>(modifier - start)
                                          : std::strlen(start);
      if (length > 0) return SString(start, static_cast<unsigned>(length));
    }
  }
  // Without a suffix, the code set that setlocale (in main) settled on; the C locale's is
  // ASCII, which the catalog's non-English rows cannot be converted to, so they keep their
  // stored bytes.
  return SString(nl_langinfo(CODESET));
}

bool convertEncoding(const char* text, std::size_t length, const char* from, const char* to,
                     SString& converted) {
  if (isAscii(text, length)) {
    converted = SString(text, static_cast<unsigned>(length));
    return true;
  }
  Converter converter(to, from);
  if (!converter.valid()) return false;
  // Room for any of the catalog's encodings in any other (UTF-8 takes at most four bytes for
  // one input byte); grown when a target needs more.
  std::vector<char> buffer(length * 4 + 16);
  std::size_t used = 0;
  // One iconv step, repeated with a larger buffer while it runs out of room. Null input
  // writes the shift back to the initial state of a stateful target.
  auto step = [&](char** in, std::size_t* inLeft) {
    for (;;) {
      char* out = buffer.data() + used;
      std::size_t outLeft = buffer.size() - used;
      const std::size_t result = iconv(converter.get(), in, inLeft, &out, &outLeft);
      const int error = errno;
      used = static_cast<std::size_t>(out - buffer.data());
      if (result != static_cast<std::size_t>(-1)) return true;
      if (error != E2BIG) return false;
      buffer.resize(buffer.size() * 2);
    }
  };
  char* in = const_cast<char*>(text);
  std::size_t inLeft = length;
  if (!step(&in, &inLeft) || !step(nullptr, nullptr)) return false;
  converted = SString(buffer.data(), static_cast<unsigned>(used));
  return true;
}
