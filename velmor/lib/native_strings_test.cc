// The string routines over the simulated machine's conversion: appendBackslash in a
// double-byte code page, the cut of long strings, upcaseNative and checkDrive.
#include "native_strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drives.h"
#include "host/machine.h"
#include "library_state.h"

namespace velmor {
namespace {

// Sets up a machine with drives A: and C: in `codePage` and the library's conversion
// object for it, as the load routine does.
class StringRoutines : public ::testing::Test {
 protected:
  // Each test calls this before its first conversion. The machine is configured first, so that the
  // conversion object is created under the code page just set. A failed ASSERT here leaves only
  // this helper, not the test that called it.
  void useCodePage(const char* codePage) {
    os2host::MachineConfig machine;
    os2host::DriveConfig a;
    a.letter = 'A';
    a.removable = true;
    os2host::DriveConfig c;
    c.letter = 'C';
    c.hostDir = "/";
    machine.drives = {a, c};
    machine.codePage = codePage;
    os2host::configure(machine);
    UniChar processCodePage[1] = {0};
    ASSERT_EQ(ULS_SUCCESS, UniCreateUconvObject(processCodePage, &libraryState().conversion));
  }
  void TearDown() override {
    // The null check lets a test free the object itself, and lets TearDown run twice, without a
    // second free.
    if (libraryState().conversion != nullptr) {
      UniFreeUconvObject(libraryState().conversion);
      libraryState().conversion = nullptr;
    }
  }
};

// Shift-JIS "hyou" (U+8868) is 0x95 0x5C: its second byte is a backslash.
const char kDoubleByteWithBackslash[] = "\x95\x5C";

// The double-byte cases are the point: a search by bytes would take the final 0x5C of the
// character for a backslash and add nothing to "C:\" plus that character.
TEST_F(StringRoutines, AppendBackslashWorksOnCharactersNotBytes) {
  useCodePage("IBM-943");
  struct Case {
    const char* name;
    std::string path;
    std::string expected;
  };
  const std::string dbcs = kDoubleByteWithBackslash;
  const Case cases[] = {
      {"directory gets one", "C:\\TMP", "C:\\TMP\\"},
      {"ending in a backslash stays", "C:\\TMP\\", "C:\\TMP\\"},
      {"no backslash stays", "TMP", "TMP"},
      {"double-byte last character gets one", "C:\\" + dbcs, "C:\\" + dbcs + "\\"},
      {"double-byte then backslash stays", "C:\\" + dbcs + "\\", "C:\\" + dbcs + "\\"},
      {"double-byte directory in the middle", "C:\\" + dbcs + "\\A", "C:\\" + dbcs + "\\A\\"},
  };
  for (const Case& c : cases) {
    char path[kNativeBuffer] = {};
    // The extra byte copies the terminator along with the path.
    std::memcpy(path, c.path.c_str(), c.path.size() + 1);
    appendBackslash(path);
    EXPECT_EQ(c.expected, std::string(path)) << c.name;
  }
}

TEST_F(StringRoutines, AppendBackslashStaysInsideTheBuffer) {
  useCodePage("IBM850");
  char path[kNativeBuffer];
  // 3 characters for the root and 256 letters make 259, which leaves room for the terminator
  // alone. The backslash therefore has to be dropped without damage to the last letter.
  std::string full = "C:\\" + std::string(kNativeBuffer - 4, 'a');  // 259 characters
  std::memcpy(path, full.c_str(), full.size() + 1);
  appendBackslash(path);
  EXPECT_EQ(kNativeBuffer - 1, std::strlen(path));
  EXPECT_EQ(full, std::string(path));
}

TEST_F(StringRoutines, ConversionRoundTripAndCut) {
  useCodePage("IBM850");
  // "Grüße" in IBM850: u-umlaut 0x81, sharp s 0xE1.
  const char native[] = "Gr\x81\xE1" "e";
  UniChar ucs[16];
  EXPECT_EQ(ULS_SUCCESS, toUnicode(native, ucs, 16));
  const UniChar expected[] = {'G', 'r', 0x00FC, 0x00DF, 'e', 0};
  // Compares six units, so the terminator is checked as well as the five characters.
  EXPECT_EQ(0, std::memcmp(expected, ucs, sizeof expected));
  char back[16];
  EXPECT_EQ(ULS_SUCCESS, fromUnicode(ucs, back, sizeof back));
  EXPECT_STREQ(native, back);

  // Four bytes are converted, then the fourth is overwritten by the terminator, which leaves "Gr"
  // and the u-umlaut.
  char small[4];
  fromUnicode(ucs, small, sizeof small);  // prints its two lines, keeps what fits
  EXPECT_EQ(3u, std::strlen(small));
  UniChar few[3];
  toUnicode(native, few, 3);
  EXPECT_EQ(0, few[2]);

  // `ucs` still holds the text from above, so a zero in its first unit shows that null input
  // clears the output and does not just return success.
  EXPECT_EQ(ULS_SUCCESS, toUnicode(nullptr, ucs, 16));
  EXPECT_EQ(0, ucs[0]);
  EXPECT_EQ(ULS_SUCCESS, toUnicode("", ucs, 16));
  EXPECT_EQ(0, ucs[0]);
}

// A string arrives whole, or it is said why not: the native text would end at a U+0000, or
// the buffer cannot hold the converted bytes with their terminator.
TEST_F(StringRoutines, FitOfAStringInANativeBuffer) {
  struct Case {
    const char* name;
    const char* codePage;
    std::u16string text;
    StringFit fit;
    // What the buffer must hold afterwards, also for refused strings: the part before the first
    // zero or before the cut.
    std::string arrived;
  };
  const std::u16string hyou(1, u'\u8868');  // two bytes in IBM-943
  std::u16string kanji129, kanji130;
  // 129 characters take 258 bytes, 259 with the terminator. One more gives 260 bytes, which fill
  // the buffer and leave no place for the terminator.
  for (int i = 0; i < 129; ++i) kanji129 += hyou;
  kanji130 = kanji129 + hyou;
  std::string bytes129;
  for (int i = 0; i < 129; ++i) bytes129 += kDoubleByteWithBackslash;
  // Strings with U+0000 are given with explicit lengths, since a bare literal would end at the
  // first zero: 7 characters of path, the zero and 5 of "other" make 13.
  const Case cases[] = {
      {"empty", "IBM850", u"", StringFit::kWhole, ""},
      {"a path", "IBM850", u"C:\\keep", StringFit::kWhole, "C:\\keep"},
      {"259 characters fill the buffer", "IBM850", std::u16string(259, u'a'), StringFit::kWhole,
       std::string(259, 'a')},
      {"260 characters are one too many", "IBM850", std::u16string(260, u'a'),
       StringFit::kTooLong, std::string(259, 'a')},
      {"U+0000 inside", "IBM850", std::u16string(u"C:\\keep\0other", 13), StringFit::kHoldsNul,
       "C:\\keep"},
      {"U+0000 at the end", "IBM850", std::u16string(u"C:\\keep\0", 8), StringFit::kHoldsNul,
       "C:\\keep"},
      {"U+0000 first", "IBM850", std::u16string(u"\0C:\\keep", 8), StringFit::kHoldsNul, ""},
      {"129 double-byte characters fit in 259 bytes", "IBM-943", kanji129, StringFit::kWhole,
       bytes129},
      // The cut even splits the last character.
      {"130 double-byte characters need 260 bytes", "IBM-943", kanji130, StringFit::kTooLong,
       bytes129 + "\x95"},
  };
  for (const Case& c : cases) {
    useCodePage(c.codePage);
    char buffer[kNativeBuffer];
    // The filler makes a missing terminator or an untouched buffer show up in the comparison
    // below.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(c.fit, fitNative(reinterpret_cast<const UniChar*>(c.text.data()), c.text.size(),
                               buffer, sizeof buffer))
        << c.name;
    EXPECT_EQ(c.arrived, std::string(buffer)) << c.name;
    // Frees this case's conversion object before the next useCodePage overwrites the pointer to
    // it. After the last case the fixture's own TearDown finds null and does nothing.
    TearDown();
  }
}

TEST_F(StringRoutines, WithoutConversionObjectEveryConversionIsEmpty) {
  useCodePage("IBM850");
  // Puts the library in the state it has when the load routine could not create the object.
  UniFreeUconvObject(libraryState().conversion);
  libraryState().conversion = nullptr;
  // The old contents must be gone after the failed conversion, or a caller could take them for the
  // result.
  char text[16] = "stale";
  const UniChar ucs[] = {'a', 'b', 0};
  EXPECT_NE(ULS_SUCCESS, fromUnicode(ucs, text, sizeof text));
  EXPECT_STREQ("", text);
  UniChar out[8] = {'x', 'x'};
  EXPECT_NE(ULS_SUCCESS, toUnicode("ab", out, 8));
  EXPECT_EQ(0, out[0]);
}

TEST_F(StringRoutines, UpcaseNativeThroughUnicode) {
  useCodePage("IBM850");
  char text[16] = "c:\\gr\x81\xE1" "e";
  // The sharp s keeps its byte 0xE1, so the text has the same length before and after.
  upcaseNative(text, sizeof text);
  EXPECT_STREQ("C:\\GR\x9A\xE1" "E", text) << "u-umlaut becomes U-umlaut (0x9A in IBM850)";
}

TEST_F(StringRoutines, CheckDriveNeedsAnExistingLetterAndAColon) {
  useCodePage("IBM850");
  struct Case {
    const char* name;
    const char* path;
    bool valid;
    // checkDrive edits the path in place: a valid drive letter comes back in upper case, a refused
    // path unchanged.
    const char* after;
  };
  const Case cases[] = {
      {"lower-case existing drive with a path", "c:\\dir", true, "C:\\dir"},
      {"drive without medium exists", "a:", true, "A:"},
      {"drive that does not exist", "q:", false, "q:"},
      {"digit", "1:", false, "1:"},
      {"letter alone", "C", false, "C"},
      {"semicolon instead of colon", "C;", false, "C;"},
      {"empty", "", false, ""},
  };
  for (const Case& c : cases) {
    // A writable copy for each case, because the literals in the table must not be modified.
    char path[kNativeBuffer] = {};
    std::strcpy(path, c.path);
    EXPECT_EQ(c.valid, checkDrive(path)) << c.name;
    EXPECT_STREQ(c.after, path) << c.name;
  }
  EXPECT_FALSE(checkDrive(nullptr));
}

}  // namespace
}  // namespace velmor
