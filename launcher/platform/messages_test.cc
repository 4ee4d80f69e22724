#include <iconv.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messages.h"
#include "platform/messages/catalog_rows.h"
#include "platform/platform_impl.h"
#include "platform/test_support/test_tree.h"

namespace {

std::string message(int id, const char* argument) {
  std::unique_ptr<char[]> text(get_msg(id, argument));
  return text.get();
}

TEST(LanguageSelection, LangChoosesTheRow) {
  struct LangCase {
    const char* lang;  // null: unset
    const char* code;
  };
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
    EXPECT_EQ(message(0, nullptr), c.code) << shown;
  }
}

TEST(LanguageSelection, OnlyLangCounts) {
  ScopedEnv lang("LANG", nullptr);
  ScopedEnv all("LC_ALL", "de_DE");
  ScopedEnv messages("LC_MESSAGES", "fr_FR");
  EXPECT_EQ(get_locale(), 0);
}

TEST(MessageFormatting, ArgumentReplacesThePlaceholder) {
  ScopedEnv lang("LANG", nullptr);
  EXPECT_EQ(message(7, "Setup"), "Running Setup...");
  EXPECT_EQ(message(7, nullptr), "Running ...");
  EXPECT_EQ(message(4, "ignored"), "No Java(tm) Virtual Machine was found.");
  // The argument is inserted as text, never read as a format.
  EXPECT_EQ(message(10, "100%s %d"), "Searching for 100%s %d");
}

TEST(MessageFormatting, BadIdsGiveTheErrorText) {
  ScopedEnv lang("LANG", nullptr);
  EXPECT_EQ(message(39, "x"), "Error displaying message: id(39)");
  EXPECT_EQ(message(1000, "x"), "Error displaying message: id(1000)");
  EXPECT_EQ(message(-1, "x"), "Error displaying message: id(-1)");
}

TEST(MessageFormatting, LongResultIsCutAt1023Bytes) {
  ScopedEnv lang("LANG", nullptr);
  std::string argument(2000, 'a');
  std::unique_ptr<char[]> text(get_msg(10, argument.c_str()));
  EXPECT_EQ(std::strlen(text.get()), 1023u);
  EXPECT_EQ(std::string(text.get(), 14), "Searching for ");
}

TEST(MessageFormatting, Id35KeepsItsBackslashN) {
  ScopedEnv lang("LANG", nullptr);
  EXPECT_EQ(message(35, nullptr),
            "Tarnwick? is preparing the Tarnwick Wizard, which\\nwill guide you through the rest "
            "of the setup process.\\nPlease wait...");
}

// ---- The stored catalog ----

std::string toUtf8(const char* bytes, const char* encoding) {
  iconv_t cd = iconv_open("UTF-8", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string("<no iconv for ") + encoding + ">";
  size_t inLeft = std::strlen(bytes);
  std::string out(inLeft * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes);
  char* outPtr = &out[0];
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return std::string("<not valid ") + encoding + ">";
  out.resize(out.size() - outLeft);
  return out;
}

// The texts of a translation source, by id (index 0 unused).
std::vector<std::string> sourceTexts(const std::string& code) {
  std::ifstream in(std::string(MESSAGE_TRANSLATIONS_DIR) + "/" + code + ".txt");
  std::vector<std::string> texts(1);
  std::string line;
  while (std::getline(in, line)) texts.push_back(line.substr(line.find('\t') + 1));
  return texts;
}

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
  auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == ':'; };
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    bool startsWord = at == 0 || !isWordChar(text[at - 1]);
    size_t end = at + option.size();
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
  } options[] = {{25, "-log"}, {30, "-in"}, {33, "-in"}, {37, "-tw:tempdir"}};
  for (int row = 0; row < kCatalogRowCount; ++row) {
    const CatalogRow& language = kCatalogRows[row];
    const char* const* texts = msg_locale_table[row];
    std::vector<std::string> source = sourceTexts(language.code);
    ASSERT_EQ(source.size(), static_cast<size_t>(kCatalogMessageCount + 1)) << language.code;
    for (int id = 1; id <= kCatalogMessageCount; ++id) {
      ASSERT_NE(texts[id], nullptr) << language.code << " " << id;
      ASSERT_GT(std::strlen(texts[id]), 0u) << language.code << " " << id;
      std::string decoded = toUtf8(texts[id], language.encoding);
      EXPECT_EQ(decoded, source[id]) << language.code << " " << id;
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
      EXPECT_LT(static_cast<unsigned char>(*c), 0x80) << id;
    }
  }
}

}  // namespace
