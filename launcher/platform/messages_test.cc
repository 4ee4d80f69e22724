/*
 * Checks the message texts on two levels: what get_msg and catalogMessage return under a given
 * LANG, and the stored rows behind them. Tests of the first kind set LANG for their own scope and
 * compare bytes, because LANG selects the row and may also name the encoding of the result. Tests
 * of the second kind read msg_locale_table directly, decode its texts with toUtf8 and compare them
 * with the translation sources that sourceTexts reads. They pair rows with kCatalogRows by index,
 * so both must have the same order.
 */
#include <iconv.h>

#include <cctype>
#include <clocale>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/locale_encoding.h"
#include "platform/messages.h"
#include "platform/messages/catalog_rows.h"
#include "platform/platform_impl.h"
#include "platform/test_support/platform_fixtures.h"
#include "support/scoped_env.h"

using test_support::ScopedEnv;

namespace {

// get_msg hands over an array that the caller must free with delete[]; the unique_ptr does so
// after the text is copied.
std::string message(int id, const char* argument) {
  std::unique_ptr<char[]> text(get_msg(id, argument));
  return text.get();
}

TEST(LanguageSelection, LangChoosesTheRow) {
  struct LangCase {
    const char* lang;  // null: unset
    const char* code;
  };
  // The longer code must win where two fit: "pt_BR.ISO8859-1" gives pt_BR, while "pt_PT" falls
  // back to pt. Anything without a row of its own, including an empty or unset LANG, gives
  // English.
  const LangCase cases[] = {
      {nullptr, "en"},          {"C", "en"},      {"POSIX", "en"},   {"xx_YY", "en"},
      {"", "en"},               {"en_US", "en"},  {"de", "de"},      {"de_DE.ISO8859-1", "de"},
      {"pt_BR", "pt_BR"},       {"pt_BR.ISO8859-1", "pt_BR"},        {"pt", "pt"},
      {"pt_PT", "pt"},          {"zh_TW.BIG5", "zh_TW"},             {"zh_CN.GBK", "zh"},
      {"zh", "zh"},             {"ja", "ja"},     {"japanese", "ja"}, {"ko_KR.EUC", "ko"},
  };
  for (const LangCase& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    const char* shown = c.lang == nullptr ? "(unset)" : c.lang;
    EXPECT_STREQ(msg_locale_table[get_locale()][0], c.code) << shown;
    // Id 0 is the language code at the head of the row, so get_msg itself shows which row it took.
    EXPECT_EQ(message(0, nullptr), c.code) << shown;
  }
}

// LC_ALL and LC_MESSAGES usually override LANG; here they name other languages and must still
// leave row 0, English, selected.
TEST(LanguageSelection, OnlyLangCounts) {
  ScopedEnv lang("LANG", nullptr);
  ScopedEnv all("LC_ALL", "de_DE");
  ScopedEnv messages("LC_MESSAGES", "fr_FR");
  EXPECT_EQ(get_locale(), 0);
}

TEST(MessageFormatting, ArgumentReplacesThePlaceholder) {
  ScopedEnv lang("LANG", nullptr);
  EXPECT_EQ(message(7, "Setup"), "Running Setup...");
  // A null argument fills the placeholder with nothing, so both blanks around it remain.
  EXPECT_EQ(message(7, nullptr), "Running ...");
  EXPECT_EQ(message(4, "ignored"), "No Java(tm) Virtual Machine was found.");
  // The argument is inserted as text, never read as a format.
  EXPECT_EQ(message(10, "100%s %d"), "Searching for 100%s %d");
}

TEST(MessageFormatting, BadIdsGiveTheErrorText) {
  ScopedEnv lang("LANG", nullptr);
  // The first id past the messages is the index of the null that ends the row, so a range check
  // that is off by one would hand out a null text.
  const int past = kCatalogMessageCount + 1;
  EXPECT_EQ(message(past, "x"), "Error displaying message: id(" + std::to_string(past) + ")");
  // The two functions differ on a bad id: get_msg returns an error text, catalogMessage an empty
  // string.
  EXPECT_EQ(catalogMessage(static_cast<CatalogId>(past), "x"), SString());
  EXPECT_EQ(message(1000, "x"), "Error displaying message: id(1000)");
  EXPECT_EQ(message(-1, "x"), "Error displaying message: id(-1)");
}

TEST(MessageFormatting, CatalogMessageFillsEachPlaceholderInTurnWithoutABound) {
  ScopedEnv lang("LANG", nullptr);
  EXPECT_STREQ(catalogMessage(CATALOG_LAUNCH_SCRIPT_UNSAFE_PATH, "launch.tag", "%CP%()").c_str(),
               "The launch script launch.tag places %CP%() where its path cannot be passed "
               "safely.");
  // An argument's own placeholder is inserted as text.
  EXPECT_STREQ(catalogMessage(CATALOG_DIRECTORY_NOT_CREATED, "/a%s", "Permission denied").c_str(),
               "The directory /a%s cannot be created: Permission denied.");
  // Placeholders without an argument become empty, which leaves two blanks in a row and nothing
  // before the full stop.
  EXPECT_STREQ(catalogMessage(CATALOG_DIRECTORY_NOT_CREATED).c_str(),
               "The directory  cannot be created: .");
  // 3000 bytes are well over the 1023 at which get_msg cuts. The result must have all 3020: the
  // path and the 20 bytes of fixed text.
  const std::string longPath(3000, 'p');
  EXPECT_EQ(catalogMessage(CATALOG_DESTINATION_DEFAULT, longPath.c_str()).length(),
            longPath.size() + std::strlen("Press Enter to use ."));
}

TEST(MessageFormatting, LongResultIsCutAt1023Bytes) {
  ScopedEnv lang("LANG", nullptr);
  std::string argument(2000, 'a');
  std::unique_ptr<char[]> text(get_msg(10, argument.c_str()));
  // The full text would have 14 + 2000 = 2014 bytes. The cut keeps the 14 of "Searching for " and
  // the first 1009 of the argument.
  EXPECT_EQ(std::strlen(text.get()), 1023u);
  EXPECT_EQ(std::string(text.get(), 14), "Searching for ");
}

// The text holds a backslash and the letter n as two characters, not a line feed, and get_msg must
// pass them on unchanged.
TEST(MessageFormatting, Id35KeepsItsBackslashN) {
  ScopedEnv lang("LANG", nullptr);
  EXPECT_EQ(message(35, nullptr),
            "Tarnwick? is preparing the Tarnwick Wizard, which\\nwill guide you through the rest "
            "of the setup process.\\nPlease wait...");
}

// ---- The locale's encoding ----

TEST(LocaleEncoding, TextsComeInTheEncodingThatLangNames) {
  // "für" of German id 25 (and "ü" of id 3), "Ошибка" of Russian id 11, "一時" of Japanese id 11.
  struct EncodingCase {
    const char* name;
    const char* lang;
    int id;
    const char* expected;  // a part of the text, in bytes
  };
  const EncodingCase cases[] = {
      {"UTF-8 suffix", "de_DE.UTF-8", 25, "f\xc3\xbcr die"},
      {"utf8 suffix", "de_DE.utf8", 25, "f\xc3\xbcr die"},
      {"suffix with a modifier", "de_DE.UTF-8@euro", 25, "f\xc3\xbcr die"},
      {"the row's own code page", "de_DE.ISO8859-1", 25, "f\xfcr die"},
      {"another code page", "de_DE.ISO8859-15", 25, "f\xfcr die"},
      {"Russian in UTF-8", "ru_RU.UTF-8", 11, "\xd0\x9e\xd1\x88\xd0\xb8\xd0\xb1\xd0\xba\xd0\xb0"},
      {"Russian in KOI8-R", "ru_RU.KOI8-R", 11, "\xef\xdb\xc9\xc2\xcb\xc1"},
      {"Japanese in UTF-8", "ja_JP.UTF-8", 11, "\xe4\xb8\x80\xe6\x99\x82"},
      {"Japanese in its row's code page", "ja_JP.eucJP", 11, "\xb0\xec\xbb\xfe"},
      {"an encoding iconv does not know keeps the stored bytes", "de_DE.NO-SUCH-CODESET", 25,
       "f\xfcr die"},
      {"text that the target cannot hold keeps the stored bytes", "ru_RU.ISO8859-1", 11,
       "\xbe\xe8\xd8\xd1\xda\xd0"},
  };
  // Both functions must convert alike. Only a part of the text is compared, so the rest of a
  // translation may change without touching these cases.
  for (const EncodingCase& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    EXPECT_NE(message(c.id, nullptr).find(c.expected), std::string::npos) << c.name;
    EXPECT_NE(std::string(catalogMessage(static_cast<CatalogId>(c.id)).c_str()).find(c.expected),
              std::string::npos)
        << c.name;
  }
}

TEST(LocaleEncoding, WithoutSuffixTheLocalesCodeSetDecides) {
  // C.UTF-8 is built into the C library: no installed locale is needed.
  ScopedEnv lang("LANG", "de");
  // "de" names no encoding, so the process's own LC_CTYPE decides. It is global state: the test
  // sets it back to "C", the value a program starts with, so that later tests do not inherit
  // UTF-8.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_NE(message(25, nullptr).find("f\xc3\xbcr die"), std::string::npos);
  // The C locale's code set is ASCII, which has no "ü": the stored bytes stay.
  std::setlocale(LC_CTYPE, "C");
  EXPECT_NE(message(25, nullptr).find("f\xfcr die"), std::string::npos);
  // English is ASCII and the same in every encoding.
  ScopedEnv english("LANG", "en_US.UTF-16");
  // Real UTF-16 would put null bytes between the letters and end the C string after the first one;
  // ASCII text is therefore returned as stored.
  EXPECT_EQ(message(CATALOG_RUNNING, "Setup"), "Running Setup...");
}

TEST(LocaleEncoding, ConversionNamesFailureInsteadOfGuessing) {
  SString out("untouched");
  EXPECT_TRUE(convertEncoding("plain", 5, "NO-SUCH-CODESET", "UTF-8", out));
  EXPECT_STREQ(out.c_str(), "plain");  // ASCII needs no conversion
  // The three failing calls below share this value and one check after them. They fail for an
  // unknown source encoding, for a character that the target lacks and for a sequence that breaks
  // off, and none may write to out.
  out = "untouched";
  EXPECT_FALSE(convertEncoding("f\xfcr", 4, "NO-SUCH-CODESET", "UTF-8", out));
  EXPECT_FALSE(convertEncoding("f\xc3\xbcr", 5, "UTF-8", "ASCII", out));
  EXPECT_FALSE(convertEncoding("f\xc3", 2, "UTF-8", "ISO-8859-1", out)) << "cut in a character";
  EXPECT_STREQ(out.c_str(), "untouched");
  EXPECT_TRUE(convertEncoding("f\xfcr", 4, "ISO-8859-1", "UTF-8", out));
  EXPECT_STREQ(out.c_str(), "f\xc3\xbcr");
  // A stateful target gets its shift back to the initial state at the end.
  EXPECT_TRUE(convertEncoding("\xe4\xb8\x80", 3, "UTF-8", "ISO-2022-JP", out));
  EXPECT_STREQ(out.c_str(), "\x1b$B0l\x1b(B");
}

// ---- The stored catalog ----

std::string toUtf8(const char* bytes, const char* encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string("<no iconv for ") + encoding + ">";
  size_t inLeft = std::strlen(bytes);
  // A character takes at most four bytes in UTF-8 and at least one in the stored encoding, so a
  // single iconv call cannot run out of room.
  std::string out(inLeft * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes);
  char* outPtr = &out[0];
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::string("<not valid ") + encoding + ">";
  // outLeft is the room not used. For 10 stored bytes the buffer has 56; if 44 are left, the text
  // has 12.
  out.resize(out.size() - outLeft);
  return out;
}

// The texts of a translation source, by id (index 0 unused).
std::vector<std::string> sourceTexts(const std::string& code) {
  std::ifstream in(std::string(MESSAGE_TRANSLATIONS_DIR) + "/" + code + ".txt");
  // The unused first entry makes the index of a text equal to its line number, which the generator
  // requires to be its id. A file that cannot be opened gives just this one entry, which the
  // caller's size check catches.
  std::vector<std::string> texts(1);
  std::string line;
  while (std::getline(in, line)) texts.push_back(line.substr(line.find('\t') + 1));
  return texts;
}

// Continues two characters behind each hit: in "%s %s" the hits are at 0 and 3, the search from 5
// finds nothing, and the count is 2.
size_t placeholders(const std::string& text) {
  size_t count = 0;
  for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + 2)) {
    ++count;
  }
  return count;
}

// True when text names the option as a word of its own: "-in" inside "-tw:in" or "-inside"
// does not count.
bool namesOption(const std::string& text, const std::string& option) {
  // isalnum is undefined for negative values, and the bytes of non-ASCII letters are negative
  // where char is signed; hence the cast.
  auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':'; };
  // A rejected hit does not end the search: in "-input -in" the hit at 0 is followed by a letter,
  // and the one at 7 counts.
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    bool startsWord = at == 0 || !isWordChar(text[at - 1]);
    size_t end = at + option.size();
    // A colon is accepted here, unlike before the option, since it may be the punctuation that
    // follows the name.
    bool endsWord = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    if (startsWord && endsWord) return true;
  }
  return false;
}

TEST(MessageCatalog, OptionNamesCountOnlyAsWholeWords) {
  EXPECT_TRUE(namesOption("after the '-in' option", "-in"));
  EXPECT_TRUE(namesOption("-in", "-in"));
  EXPECT_FALSE(namesOption("after the -tw:in option", "-in"));
  EXPECT_FALSE(namesOption("the -input option", "-in"));
}

TEST(MessageCatalog, RowsFollowTheLanguageTable) {
  int rows = 0;
  while (msg_locale_table[rows] != nullptr) ++rows;
  // Must stop the test on a mismatch, because the loop below uses one index for both tables.
  ASSERT_EQ(rows, kCatalogRowCount);
  EXPECT_EQ(msg_locale_table[0], unixlauncher_msg_en);
  for (int row = 0; row < rows; ++row) {
    EXPECT_STREQ(msg_locale_table[row][0], kCatalogRows[row].code);
    EXPECT_EQ(msg_locale_table[row][kCatalogRowSize - 1], nullptr) << kCatalogRows[row].code;
  }
}

TEST(MessageCatalog, EveryRowDecodesToItsSourceAndKeepsWhatCallersRelyOn) {
  const char* const* english = unixlauncher_msg_en;
  // Option names that the texts must show unchanged, by id.
  const struct {
    int id;
    const char* option;
  } options[] = {{25, "-log"},          {30, "-in"},        {33, "-in"},
                 {37, "-tw:tempdir"},   {42, "-tw:tempdir"}, {44, "EXIT"},
                 {48, "MESSAGE"},       {49, "-tw:jvmdest"}, {54, "COMMAND"}};
  for (int row = 0; row < kCatalogRowCount; ++row) {
    const CatalogRow& language = kCatalogRows[row];
    const char* const* texts = msg_locale_table[row];
    std::vector<std::string> source = sourceTexts(language.code);
    // One more than the messages, for the unused index 0. A source that is missing or short ends
    // the test here, before source[id] reads past its end.
    ASSERT_EQ(source.size(), static_cast<size_t>(kCatalogMessageCount + 1)) << language.code;
    for (int id = 1; id <= kCatalogMessageCount; ++id) {
      ASSERT_NE(texts[id], nullptr) << language.code << " " << id;
      ASSERT_GT(std::strlen(texts[id]), 0u) << language.code << " " << id;
      std::string decoded = toUtf8(texts[id], language.encoding);
      EXPECT_EQ(decoded, source[id]) << language.code << " " << id;
      // Arguments are filled in by position, so a translation with fewer placeholders than the
      // English text would lose one, and one with more would show a gap.
      EXPECT_EQ(placeholders(decoded), placeholders(english[id])) << language.code << " " << id;
    }
    for (const auto& o : options) {
      EXPECT_TRUE(namesOption(toUtf8(texts[o.id], language.encoding), o.option))
          << language.code << " " << o.id;
    }
  }
}

TEST(MessageCatalog, EnglishIsPlainAscii) {
  for (int id = 1; id <= kCatalogMessageCount; ++id) {
    for (const char* c = unixlauncher_msg_en[id]; *c != '\0'; ++c) {
      // Without the cast a byte from 0x80 up would be negative where char is signed and pass the
      // comparison.
      EXPECT_LT(static_cast<unsigned char>(*c), 0x80) << id;
    }
  }
}

}  // namespace
