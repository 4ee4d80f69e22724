// The Unicode conversion objects and string functions.
#include <gtest/gtest.h>

#include <string>

#include "host/test_machine.h"
#include "os2/os2.h"

namespace os2host {
namespace {

class UconvTest : public TestMachine {
 protected:
  // Passes the terminator along (size() + 1), and the result is read up to the first zero. The
  // text with its terminator must fit in 64 units.
  std::u16string toUcs(UconvObject object, const std::string& text, int& rc) {
    UniChar buffer[64] = {};
    void* in = const_cast<char*>(text.c_str());
    size_t inBytes = text.size() + 1;
    UniChar* out = buffer;
    size_t outChars = 64, subst = 0;
    rc = UniUconvToUcs(object, &in, &inBytes, &out, &outChars, &subst);
    return std::u16string(reinterpret_cast<char16_t*>(buffer));
  }

  // `capacity` may be set low to force a full buffer, but must not exceed the 64 bytes of
  // `buffer`. The result spans all bytes written, so it includes the converted terminator when
  // there was room for it.
  std::string fromUcs(UconvObject object, std::u16string text, size_t capacity, int& rc) {
    char buffer[64] = {};
    UniChar* in = reinterpret_cast<UniChar*>(&text[0]);
    size_t inChars = text.size() + 1;
    void* out = buffer;
    size_t outBytes = capacity, subst = 0;
    rc = UniUconvFromUcs(object, &in, &inChars, &out, &outBytes, &subst);
    return std::string(buffer, capacity - outBytes);
  }
};

TEST_F(UconvTest, ConvertsThroughTheProcessCodePage) {
  struct Case {
    const char* name;
    const char* codePage;
    std::string native;
    std::u16string ucs;
  } cases[] = {
      {"code page 850", "IBM850", "Gr\x81\xE1" "e", u"Gr\u00FC\u00DFe"},
      {"code page 943, double-byte with 0x5C second byte", "IBM-943", "C:\\\x95\x5C", u"C:\\\u8868"},
  };
  for (const Case& c : cases) {
    // Set before the object is created, because the empty name is resolved to a code page at
    // creation; a later change would not reach an existing object.
    m_config.codePage = c.codePage;
    reconfigure();
    UconvObject object = nullptr;
    UniChar empty[1] = {0};
    ASSERT_EQ(UniCreateUconvObject(empty, &object), ULS_SUCCESS) << c.name;
    int rc = 0;
    std::u16string ucs = toUcs(object, c.native, rc);
    EXPECT_EQ(rc, ULS_SUCCESS) << c.name;
    EXPECT_EQ(ucs, c.ucs) << c.name;
    std::string back = fromUcs(object, ucs, 64, rc);
    EXPECT_EQ(rc, ULS_SUCCESS) << c.name;
    // fromUcs converts the terminator too, hence the extra zero byte.
    EXPECT_EQ(back, c.native + std::string(1, '\0')) << c.name;
    EXPECT_EQ(UniFreeUconvObject(object), ULS_SUCCESS);
  }
}

TEST_F(UconvTest, TheTrailingBackslashOfADoubleByteCharacterIsNoBackslashInUcs2) {
  m_config.codePage = "IBM-943";
  reconfigure();
  UconvObject object = nullptr;
  UniChar empty[1] = {0};
  ASSERT_EQ(UniCreateUconvObject(empty, &object), ULS_SUCCESS);
  int rc = 0;
  std::u16string ucs = toUcs(object, "C:\\TMP\\\x95\x5C", rc);  // ends in the byte 0x5C
  UniChar* last = UniStrrchr(reinterpret_cast<const UniChar*>(ucs.c_str()), u'\\');
  ASSERT_NE(last, nullptr);
  // The bytes 0x95 0x5C have become the single unit U+8868, so the backslash found is the one
  // after TMP, and a nonzero unit follows it.
  EXPECT_NE(last[1], 0);  // the last backslash is not the last character
  UniFreeUconvObject(object);
}

TEST_F(UconvTest, FullBuffersAndUnknownCodePages) {
  UconvObject object = nullptr;
  UniChar empty[1] = {0};
  ASSERT_EQ(UniCreateUconvObject(empty, &object), ULS_SUCCESS);
  int rc = 0;
  // Seven units including the terminator meet three bytes of room: three are written, none are
  // left, and 3 - 0 gives "ABC".
  std::string cut = fromUcs(object, u"ABCDEF", 3, rc);
  EXPECT_EQ(rc, ULS_BUFFERFULL);
  EXPECT_EQ(cut, "ABC");
  std::string substituted = fromUcs(object, u"A\u4E00B", 64, rc);  // not in code page 850
  // Substitution is no error: the call succeeds with "?" in place of the character, four bytes
  // with the terminator.
  EXPECT_EQ(rc, ULS_SUCCESS);
  EXPECT_EQ(substituted, std::string("A?B\0", 4));
  UniFreeUconvObject(object);
  UniChar unknown[] = {'N', 'O', 'P', 'E', 0};
  EXPECT_NE(UniCreateUconvObject(unknown, &object), ULS_SUCCESS);
  // `object` still held the freed handle, so this shows that a failed creation clears it.
  EXPECT_EQ(object, nullptr);
}

TEST_F(UconvTest, StringFunctions) {
  UniChar text[16] = {'c', ':', '\\', 't', 'm', 'p', 0};
  UniChar tail[] = {'\\', 0xE9, 0};
  EXPECT_EQ(UniStrlen(text), 6u);
  UniStrcat(text, tail);
  EXPECT_EQ(UniStrlen(text), 8u);
  // "c:\tmp" fills indexes 0 to 5, so the appended backslash is at 6 and 0xE9 at 7.
  EXPECT_EQ(UniStrrchr(text, '\\'), text + 6);
  EXPECT_EQ(UniStrrchr(text, 'x'), nullptr);
  UniStrupr(text);
  std::u16string upper(reinterpret_cast<char16_t*>(text));
  EXPECT_EQ(upper, u"C:\\TMP\\\u00C9");
  UniChar copy[16];
  UniStrcpy(copy, text);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(copy)), upper);
  LocaleObject locale = nullptr;
  EXPECT_EQ(UniCreateLocaleObject(UNI_MBS_STRING_POINTER, "", &locale), ULS_SUCCESS);
  EXPECT_EQ(UniFreeLocaleObject(locale), ULS_SUCCESS);
}

}  // namespace
}  // namespace os2host
