// Stands in for the OS/2 Unicode conversion library (UCONV) and the ULS string functions.
// A conversion object converts between UCS-2 and one code page through iconv; the empty name
// is the process code page (OS2HOST_CODEPAGE).
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <bitset>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/machine.h"
#include "host/uconv_internal.h"
#include "os2/os2.h"

// What a UconvObject handle points to. UniCreateUconvObject opens both directions, each conversion
// call uses one of them under the lock, and UniFreeUconvObject closes them. The value -1 is what
// iconv_open returns on failure, so here it marks a direction that is not open.
struct UconvObjectData {
  std::mutex lock;  // an iconv descriptor serves one conversion at a time
  iconv_t toUcs = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUcs = reinterpret_cast<iconv_t>(-1);
};

// Holds nothing of use; it gives UniCreateLocaleObject a distinct non-null address to hand out and
// UniFreeLocaleObject something to delete.
struct LocaleObjectData {
  int unused = 0;
};

namespace os2host {

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
// The byte order is named outright so that converted bytes can be copied straight into 16-bit
// units of this host; what plain "UCS-2" means differs between iconv implementations.
const char* const kUcs2 = "UCS-2BE";
#else
const char* const kUcs2 = "UCS-2LE";
#endif

// OS/2 names code pages "IBM-850"; iconv knows "IBM850" and some with the hyphen.
iconv_t openConversion(const std::string& codePage, bool toUcs) {
  // The name is tried as given, then without the hyphen: "IBM-850" gives "IBM-850" and "IBM850".
  // The first one that iconv opens wins.
  std::string names[2] = {codePage, codePage};
  if (names[1].compare(0, 4, "IBM-") == 0) names[1].erase(3, 1);
  for (const std::string& name : names) {
    iconv_t cd = toUcs ? iconv_open(kUcs2, name.c_str()) : iconv_open(name.c_str(), kUcs2);
    if (cd != reinterpret_cast<iconv_t>(-1)) return cd;
  }
  return reinterpret_cast<iconv_t>(-1);
}

// Converts strictly, with a descriptor of its own, so it needs no lock: input that does not
// convert fails the whole call instead of being substituted. Once the descriptor is open, `out` is
// overwritten even if the result is false.
bool convertWhole(const std::string& codePage, bool toUcs, const char* in, size_t inBytes,
                  std::string& out) {
  iconv_t cd = openConversion(codePage, toUcs);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // Three input bytes get 20 bytes of room. The extra 8 leave space for a closing shift sequence
  // even when the text is empty.
  out.assign(inBytes * 4 + 8, '\0');
  char* inPtr = const_cast<char*>(in);
  char* outPtr = &out[0];
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &inPtr, &inBytes, &outPtr, &outLeft);
  // A call without input writes the bytes that bring a stateful encoding back to its initial
  // state; without it the text could end in a shifted state.
  if (rc != static_cast<size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return false;
  out.resize(out.size() - outLeft);
  return true;
}

// Created once and kept for the life of the process. It is 0 when the host lacks this locale,
// which upperCaseUcs checks.
locale_t unicodeLocale() {
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

// Leaves `ucs` untouched on failure, since the conversion goes to a separate byte string first.
// Four converted bytes become two units.
bool decodeCodePage(const std::string& codePage, const std::string& text, std::u16string& ucs) {
  std::string bytes;
  if (!convertWhole(codePage, true, text.data(), text.size(), bytes)) return false;
  ucs.assign(bytes.size() / 2, u'\0');
  std::memcpy(&ucs[0], bytes.data(), ucs.size() * 2);
  return true;
}

bool encodeCodePage(const std::string& codePage, const std::u16string& ucs, std::string& text) {
  return convertWhole(codePage, false, reinterpret_cast<const char*>(ucs.data()), ucs.size() * 2,
                      text);
}

namespace {

// Whether `byte` begins a double-byte character of `codePage`: it is no character alone, and
// with a trail byte it makes one. Found once per code page through the conversion itself.
bool isLeadByte(const std::string& codePage, unsigned char byte) {
  // The tables hold 128 bits, for 0x80 to 0xFF, so lower bytes must be answered before the lookup.
  if (byte < 0x80) return false;
  static std::mutex lock;
  static std::map<std::string, std::bitset<128>> tables;
  // Held while a table is built, so a second thread waits instead of repeating up to five trial
  // conversions per byte. decodeCodePage does not take this lock, so calling it here cannot
  // deadlock.
  std::lock_guard<std::mutex> guard(lock);
  auto table = tables.find(codePage);
  if (table == tables.end()) {
    std::bitset<128> leads;
    for (int lead = 0x80; lead < 0x100; ++lead) {
      std::u16string ucs;
      if (decodeCodePage(codePage, std::string(1, static_cast<char>(lead)), ucs)) continue;
      // A lead byte need not pair with each of these, so several are tried. The size test refuses
      // a pair that reads as two characters.
      for (int trail : {0x40, 0x5C, 0x7C, 0xA1}) {
        const std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
        if (decodeCodePage(codePage, pair, ucs) && ucs.size() == 1) {
          leads.set(static_cast<std::size_t>(lead - 0x80));
          break;
        }
      }
    }
    table = tables.emplace(codePage, leads).first;
  }
  return table->second.test(byte - 0x80u);
}

}  // namespace

// `at` must be the start of a character, so callers walk from the beginning. In IBM-943 the bytes
// 0x95 0x5C give 2 at index 0, but index 1 would give 1, as if 0x5C were a backslash.
std::size_t characterSize(const std::string& codePage, const std::string& text, std::size_t at) {
  // No double-byte code page has a second byte below 0x40: a lead byte before "/", a zero
  // byte or another such byte is a byte of its own, so that "/" always separates and no
  // name on the host can hold it.
  constexpr unsigned char kLowestTrailByte = 0x40;
  return at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) >= kLowestTrailByte &&
                 isLeadByte(codePage, static_cast<unsigned char>(text[at]))
             ? 2
             : 1;
}

char16_t upperCaseUcs(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 'a' + 'A') : c;
  locale_t locale = unicodeLocale();
  // A surrogate is half of a pair and has no case of its own; without the locale, characters
  // beyond ASCII stay as they are.
  if (locale == static_cast<locale_t>(0) || (c >= 0xD800 && c <= 0xDFFF)) return c;
  wint_t upper = towupper_l(static_cast<wint_t>(c), locale);
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

}  // namespace os2host

using os2host::currentMachine;

namespace {

// A unit beyond ASCII becomes "?" rather than being cut to a byte that might spell another name.
// Null gives the empty name, which the caller replaces by the process code page.
std::string narrowName(const UniChar* name) {
  std::string text;
  if (!name) return text;
  for (; *name; ++name) text += *name < 0x80 ? static_cast<char>(*name) : '?';
  return text;
}

// Runs one iconv step; unconvertible input is replaced by `substitute` and counted, as the
// OS/2 conversion objects substitute by default.
int convertStep(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft,
                size_t inUnit, const char* substitute, size_t substituteSize, size_t* subst) {
  size_t substitutions = 0;
  int result = ULS_SUCCESS;
  // iconv moves the pointers and counts past what it converted, so after an error `in` stands at
  // the offending input, and the loop resumes behind it once it is replaced.
  while (*inLeft > 0) {
    size_t rc = iconv(cd, in, inLeft, out, outLeft);
    if (rc != static_cast<size_t>(-1)) {
      substitutions += rc;  // iconv's own irreversible conversions
      break;
    }
    if (errno == E2BIG) {
      result = ULS_BUFFERFULL;
      break;
    }
    if (errno == EILSEQ || errno == EINVAL) {
      // Room is tested before any input is skipped, so after ULS_BUFFERFULL the caller can go on
      // at the same character.
      if (*outLeft < substituteSize) {
        result = ULS_BUFFERFULL;
        break;
      }
      std::memcpy(*out, substitute, substituteSize);
      *out += substituteSize;
      *outLeft -= substituteSize;
      // One unit is a code-page byte or a two-byte UCS-2 character. The smaller value keeps the
      // count from wrapping when less than a unit is left.
      size_t skip = *inLeft < inUnit ? *inLeft : inUnit;
      *in += skip;
      *inLeft -= skip;
      ++substitutions;
      continue;
    }
    result = ULS_OTHER;
    break;
  }
  if (subst) *subst = substitutions;
  return result;
}

}  // namespace

extern "C" {

int APIENTRY UniCreateUconvObject(UniChar* code_set, UconvObject* uobj) {
  if (!uobj) return ULS_INVALID;
  *uobj = nullptr;
  std::string name = narrowName(code_set);
  if (name.empty()) name = currentMachine()->codePage;
  auto* object = new UconvObjectData;
  object->toUcs = os2host::openConversion(name, true);
  object->fromUcs = os2host::openConversion(name, false);
  // Both directions must open. The free function closes whichever one did and deletes the object,
  // while *uobj stays null.
  if (object->toUcs == reinterpret_cast<iconv_t>(-1) ||
      object->fromUcs == reinterpret_cast<iconv_t>(-1)) {
    UniFreeUconvObject(object);
    return ULS_UNSUPPORTED;
  }
  *uobj = object;
  return ULS_SUCCESS;
}

// Takes no lock, so the caller must see to it that no conversion is still running on the object.
int APIENTRY UniFreeUconvObject(UconvObject uobj) {
  if (!uobj) return ULS_BADOBJECT;
  if (uobj->toUcs != reinterpret_cast<iconv_t>(-1)) iconv_close(uobj->toUcs);
  if (uobj->fromUcs != reinterpret_cast<iconv_t>(-1)) iconv_close(uobj->fromUcs);
  delete uobj;
  return ULS_SUCCESS;
}

int APIENTRY UniUconvToUcs(UconvObject uobj, void** inbuf, size_t* inbytesleft, UniChar** outbuf,
                           size_t* outcharsleft, size_t* subst) {
  if (!uobj) return ULS_BADOBJECT;
  if (!inbuf || !*inbuf || !inbytesleft || !outbuf || !*outbuf || !outcharsleft) return ULS_INVALID;
  std::lock_guard<std::mutex> lock(uobj->lock);
  // Puts the descriptor back into its initial state, so that an earlier call that stopped midway
  // does not affect this one.
  iconv(uobj->toUcs, nullptr, nullptr, nullptr, nullptr);
  char* in = static_cast<char*>(*inbuf);
  char* out = reinterpret_cast<char*>(*outbuf);
  // The caller counts characters and iconv counts bytes: 64 characters are 128 bytes here and are
  // halved again afterwards. Pointers and counts are updated on errors too.
  size_t outBytes = *outcharsleft * 2;
  const UniChar replacement = 0xFFFD;
  int rc = convertStep(uobj->toUcs, &in, inbytesleft, &out, &outBytes, 1,
                       reinterpret_cast<const char*>(&replacement), 2, subst);
  *inbuf = in;
  *outbuf = reinterpret_cast<UniChar*>(out);
  *outcharsleft = outBytes / 2;
  return rc;
}

int APIENTRY UniUconvFromUcs(UconvObject uobj, UniChar** inbuf, size_t* incharsleft,
                             void** outbuf, size_t* outbytesleft, size_t* subst) {
  if (!uobj) return ULS_BADOBJECT;
  if (!inbuf || !*inbuf || !incharsleft || !outbuf || !*outbuf || !outbytesleft) return ULS_INVALID;
  std::lock_guard<std::mutex> lock(uobj->lock);
  iconv(uobj->fromUcs, nullptr, nullptr, nullptr, nullptr);
  char* in = reinterpret_cast<char*>(*inbuf);
  char* out = static_cast<char*>(*outbuf);
  size_t inBytes = *incharsleft * 2;
  int rc = convertStep(uobj->fromUcs, &in, &inBytes, &out, outbytesleft, 2, "?", 1, subst);
  *inbuf = reinterpret_cast<UniChar*>(in);
  *incharsleft = inBytes / 2;
  *outbuf = out;
  return rc;
}

int APIENTRY UniCreateLocaleObject(int locale_spec_type, const void* locale_spec,
                                   LocaleObject* locale_object) {
  if (!locale_object) return ULS_INVALID;
  *locale_object = nullptr;
  if (locale_spec_type < UNI_TOKEN_POINTER || locale_spec_type > UNI_MBS_STRING_POINTER)
    return ULS_INVALID;
  (void)locale_spec;  // every locale is the default locale here
  *locale_object = new LocaleObjectData;
  return ULS_SUCCESS;
}

int APIENTRY UniFreeLocaleObject(LocaleObject locale_object) {
  if (!locale_object) return ULS_BADOBJECT;
  delete locale_object;
  return ULS_SUCCESS;
}

size_t APIENTRY UniStrlen(const UniChar* ucs) {
  size_t length = 0;
  while (ucs[length]) ++length;
  return length;
}

UniChar* APIENTRY UniStrcpy(UniChar* ucs1, const UniChar* ucs2) {
  size_t i = 0;
  // The test comes after the copy, so the terminator is copied as well. The destination needs room
  // for it.
  do {
    ucs1[i] = ucs2[i];
  } while (ucs2[i++]);
  return ucs1;
}

UniChar* APIENTRY UniStrcat(UniChar* ucs1, const UniChar* ucs2) {
  UniStrcpy(ucs1 + UniStrlen(ucs1), ucs2);
  return ucs1;
}

UniChar* APIENTRY UniStrrchr(const UniChar* ucs, UniChar uc) {
  const UniChar* found = nullptr;
  for (;; ++ucs) {
    // Compared before the end test, so that searching for 0 finds the terminator, as strrchr does.
    if (*ucs == uc) found = ucs;
    if (!*ucs) break;
  }
  return const_cast<UniChar*>(found);
}

UniChar* APIENTRY UniStrupr(UniChar* ucs) {
  for (UniChar* p = ucs; *p; ++p) *p = os2host::upperCaseUcs(*p);
  return ucs;
}

}  // extern "C"
