/*
 * Pins down the observable behaviour of SString and CharTraits through their public members.
 * Buffer sharing cannot be queried directly, so the tests compare c_str() pointers: equal pointers
 * mean one shared buffer, different ones mean separate buffers. Larger groups of cases are tables
 * whose name is printed when a row fails. Where a row holds a lambda, the loop runs it on a string
 * built afresh for that row, so rows cannot affect one another. Content checks mostly go through
 * test_support::str.
 */
#include "core/sstring.h"
#include "support/sstring_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using test_support::str;

// Capacity 0 shows that no buffer exists, yet c_str() still points to a zero byte, so callers may
// read the text of an empty string without a null check.
TEST(SString, EmptyStringHasNonNullTextAndNoBuffer) {
  SString s;
  ASSERT_NE(s.c_str(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.data(), s.c_str());
  EXPECT_EQ(s.length(), 0u);
  EXPECT_EQ(s.capacity(), 0u);
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.max_size(), 0xFFFFFFFDu);
  EXPECT_EQ(SString::npos, 0xFFFFFFFFu);
}

// Capacity is the smallest of 31, 63, 95, ... that holds the length, so capacity plus one is a
// multiple of 32: 32 characters no longer fit in 31 and get 63, and 1000 get 1023.
TEST(SString, CapacityGrowsInStepsOf32) {
  struct Case {
    const char* name;
    unsigned length;
    unsigned capacity;
  } cases[] = {
      {"one character", 1, 31}, {"31 characters", 31, 31}, {"32 characters", 32, 63},
      {"40 characters", 40, 63}, {"64 characters", 64, 95}, {"1000 characters", 1000, 1023},
  };
  for (const Case& c : cases) {
    SString s(c.length, 'x');
    EXPECT_EQ(s.capacity(), c.capacity) << c.name;
    EXPECT_EQ(s.length(), c.length) << c.name;
  }
  SString grown("a");
  // The length ends at 41, which passes 31 once and so lands on the next step, 63.
  for (int i = 0; i < 40; ++i) grown += 'b';
  EXPECT_EQ(grown.capacity(), 63u) << "appending grows linearly";
}

TEST(SString, ShorterAssignmentGivesLargeBufferBack) {
  SString s(100, 'x');
  EXPECT_EQ(s.capacity(), 127u);
  // Assigning two characters to a string with room for 127 must bring the capacity down to the
  // smallest step, not keep the old buffer.
  s = "ab";
  EXPECT_EQ(s.capacity(), 31u);
  EXPECT_EQ(str(s), "ab");
  // Only a lower bound is checked for reserve, so the exact step it picks is left open. The later
  // reserve(10) must neither shrink the buffer nor touch the text.
  s.reserve(200);
  EXPECT_GE(s.capacity(), 200u);
  s.reserve(10);
  EXPECT_GE(s.capacity(), 200u) << "reserve never shrinks";
  EXPECT_EQ(str(s), "ab");
}

TEST(SString, ConstructionForms) {
  SString source("hello world");
  // The count npos is clipped to what follows position 6, here the five characters of "world".
  EXPECT_EQ(str(SString(source, 6, SString::npos)), "world");
  EXPECT_EQ(str(SString(source, 0, 5)), "hello");
  EXPECT_EQ(str(SString("abcdef", 3)), "abc");
  EXPECT_EQ(str(SString(3u, 'z')), "zzz");
  EXPECT_EQ(str(SString(static_cast<const char*>(nullptr))), "");
  // The explicit count carries the zero byte into the string, so index 1 is text and index 3 is
  // the terminator.
  SString bytes("a\0b", 3);
  EXPECT_EQ(bytes.length(), 3u);
  EXPECT_EQ(bytes.find('\0'), 1u);
  EXPECT_EQ(bytes.c_str()[3], '\0');
  SString c;
  c = 'q';
  EXPECT_EQ(str(c), "q");
}

// Each row changes only the copy. The pointer check before the change proves that the two really
// shared a buffer; without it, a string that copied its text at once would pass as well. The
// original must keep its text afterwards, which shows that the change went to a separate buffer.
TEST(SString, CopiesShareUntilOneChanges) {
  struct Case {
    const char* name;
    std::function<void(SString&)> change;
    const char* expected;
  } cases[] = {
      {"append", [](SString& s) { s.append("!"); }, "shared text!"},
      {"erase", [](SString& s) { s.erase(0, 7); }, "text"},
      {"insert", [](SString& s) { s.insert(0, ">"); }, ">shared text"},
      {"replace", [](SString& s) { s.replace(0, 6, "own"); }, "own text"},
      {"resize", [](SString& s) { s.resize(3); }, "sha"},
      {"assign part", [](SString& s) { s.assign(SString("xyz"), 1, 1); }, "y"},
  };
  for (const Case& c : cases) {
    SString original("shared text");
    SString copy(original);
    EXPECT_EQ(copy.c_str(), original.c_str()) << c.name << ": a copy shares the buffer";
    c.change(copy);
    EXPECT_EQ(str(copy), c.expected) << c.name;
    EXPECT_EQ(str(original), "shared text") << c.name;
  }
}

// The 254 vector elements bring the share count to its highest usable value. One more holder would
// turn it into 255, the mark for a private buffer, so the next copy has to get its own text.
TEST(SString, AtMost254ExtraHoldersShareABuffer) {
  SString original("text");
  std::vector<SString> holders(254, original);
  for (const SString& h : holders) ASSERT_EQ(h.c_str(), original.c_str());
  SString oneMore(original);
  EXPECT_NE(oneMore.c_str(), original.c_str());
  EXPECT_EQ(str(oneMore), "text");
  // Destroying the holders lowers the count again, so a new copy can share the original buffer
  // once more.
  holders.clear();
  SString afterRelease(original);
  EXPECT_EQ(afterRelease.c_str(), original.c_str()) << "released holders free their slots";
}

// Taking a writable reference first separates s from the earlier copy and then marks its buffer.
// The caller may keep that reference, so a later copy sharing the buffer would change whenever the
// reference is written.
TEST(SString, WritableReferenceMakesBufferPrivateForGood) {
  SString s("abc");
  SString earlier(s);
  s[0] = 'X';
  EXPECT_EQ(str(s), "Xbc");
  EXPECT_EQ(str(earlier), "abc") << "the earlier holder does not see the write";
  SString later(s);
  EXPECT_NE(later.c_str(), s.c_str()) << "later copies copy instead of sharing";
  s.at(1) = 'Y';
  EXPECT_EQ(str(later), "Xbc");
  EXPECT_EQ(str(s), "XYc");
}

TEST(SString, ElementAccessBounds) {
  SString s("abc");
  // The const reference selects the const overloads, which do not make the buffer private. At the
  // length, 3, operator[] yields the terminator while both forms of at() throw.
  const SString& cs = s;
  EXPECT_EQ(cs[3], '\0') << "const operator[] at the length yields the terminator";
  EXPECT_EQ(cs.at(2), 'c');
  EXPECT_THROW(cs.at(3), RangeException);
  EXPECT_THROW(s.at(3), RangeException);
  SString empty;
  // Read only through this reference: the zero byte is the text of every string without a buffer,
  // so a write would show up in all of them.
  EXPECT_EQ(empty[0], '\0') << "a string without buffer yields the shared zero byte";
  EXPECT_EQ(s[4], '\0');
  EXPECT_EQ(str(s), "abc");
}

// The steps build on one string, so each expected text depends on the step before it; adding or
// moving a step means tracing the rest again.
TEST(SString, ChangesClipCountsAndMoveText) {
  SString s("abcdef");
  s.erase(4, SString::npos);
  EXPECT_EQ(str(s), "abcd");
  s.erase(3, 1);
  EXPECT_EQ(str(s), "abc");
  s.erase(3, 1);
  EXPECT_EQ(str(s), "abc") << "erasing at the length changes nothing";
  s.insert(1, 2, '-');
  EXPECT_EQ(str(s), "a--bc");
  s.replace(1, 2, 3, '+');
  EXPECT_EQ(str(s), "a+++bc");
  // Both counts are clipped: everything from index 1 is removed, and "xyz" from index 1 supplies
  // "yz", which gives "ayz".
  s.replace(1, SString::npos, SString("xyz"), 1, SString::npos);
  EXPECT_EQ(str(s), "ayz");
  s.insert(3, SString("0123"), 2, 10);
  EXPECT_EQ(str(s), "ayz23");
  s.append(SString("hello"), 3, 100);
  EXPECT_EQ(str(s), "ayz23lo");
  s.resize(9, '.');
  EXPECT_EQ(str(s), "ayz23lo..");
  // The one-argument form pads with a zero byte, so index 9 is part of the text here and the
  // length is checked separately.
  s.resize(10);
  EXPECT_EQ(s.length(), 10u);
  EXPECT_EQ(s.c_str()[9], '\0');
  EXPECT_EQ(str(s.substr(1, 2)), "yz");
  // A position equal to the length is valid and gives an empty string; only a larger one throws.
  EXPECT_EQ(str(s.substr(10)), "");
  char out[8] = {0};
  // Two characters remain after position 1, so 2 is returned although 5 were asked for. The
  // zero-filled array guarantees the terminator that EXPECT_STREQ needs.
  EXPECT_EQ(SString("abc").copy(out, 5, 1), 2u);
  EXPECT_STREQ(out, "bc");
}

// The source text lies inside the string being changed, so an implementation that moves or frees
// its buffer before reading the source would fail here.
TEST(SString, ChangesMayUseTheirOwnText) {
  SString s("abc");
  s.append(s);
  EXPECT_EQ(str(s), "abcabc");
  // With room for 100 characters the following insert needs no larger buffer, so its source may be
  // shifted in place. It reads "abc" at index 3 and puts it at index 1: "a" + "abc" + "bcabc".
  s.reserve(100);
  s.insert(1, s.c_str() + 3, 3);
  EXPECT_EQ(str(s), "aabcbcabc");
  s.replace(0, 3, s.c_str() + 6, 3);
  EXPECT_EQ(str(s), "abccbcabc");
  s.assign(s.c_str() + 5, 3);
  EXPECT_EQ(str(s), "cab");
  const SString& alias = s;
  s = alias;
  EXPECT_EQ(str(s), "cab");
}

// A rejected call must throw before it changes anything. For the text "abc", position 3 is still
// valid for erase, insert, replace and substr, so their rows use 4, while at() already rejects 3.
// The length rows sit just on the limit: appending npos - 3 characters to 3 gives exactly npos,
// and so does replacing one of three characters by npos - 2.
TEST(SString, FailuresLeaveTheStringUnchanged) {
  struct Case {
    const char* name;
    std::function<void(SString&)> call;
    bool range;  // else length
  } cases[] = {
      {"at beyond", [](SString& s) { s.at(3); }, true},
      {"erase beyond", [](SString& s) { s.erase(4, 1); }, true},
      {"substr beyond", [](SString& s) { s.substr(4, 1); }, true},
      {"insert beyond", [](SString& s) { s.insert(4, "x"); }, true},
      {"insert source beyond", [](SString& s) { s.insert(0, SString("ab"), 3, 1); }, true},
      {"replace beyond", [](SString& s) { s.replace(4, 1, "x"); }, true},
      {"append source beyond", [](SString& s) { s.append(SString("ab"), 3, 1); }, true},
      {"assign source beyond", [](SString& s) { s.assign(SString("ab"), 3, 1); }, true},
      {"compare beyond", [](SString& s) { s.compare(4, 1, "x"); }, true},
      {"compare other beyond", [](SString& s) { s.compare(0, 1, SString("x"), 2, 1); }, true},
      {"copy beyond", [](SString& s) { char b[4]; s.copy(b, 1, 4); }, true},
      {"assign npos characters", [](SString& s) { s.assign(SString::npos, 'x'); }, false},
      {"append up to npos", [](SString& s) { s.append(SString::npos - 3, 'x'); }, false},
      {"insert up to npos", [](SString& s) { s.insert(0, SString::npos - 3, 'x'); }, false},
      {"replace up to npos", [](SString& s) { s.replace(0, 1, SString::npos - 2, 'x'); }, false},
      {"resize beyond max", [](SString& s) { s.resize(0xFFFFFFFEu); }, false},
      {"reserve beyond max", [](SString& s) { s.reserve(0xFFFFFFFEu); }, false},
  };
  for (const Case& c : cases) {
    SString s("abc");
    // The two exception classes have no common base, so each row has to say which one it expects.
    if (c.range) {
      EXPECT_THROW(c.call(s), RangeException) << c.name;
    } else {
      EXPECT_THROW(c.call(s), LengthException) << c.name;
    }
    EXPECT_EQ(str(s), "abc") << c.name;
  }
}

// In "one two one" the words start at 0, 4 and 8. Backward searches limit where a match may start,
// so rfind from 7 skips the "one" at 8 and returns 0. Empty arguments differ by function: an empty
// text is found at any position up to the length, an empty set gives find_first_of nothing to
// match, and find_first_not_of then accepts the first character it looks at.
TEST(SString, Searches) {
  const SString abc("abc");
  const SString text("one two one");
  const unsigned npos = SString::npos;
  struct Case {
    const char* name;
    unsigned result;
    unsigned expected;
  } cases[] = {
      {"find empty at length", abc.find("", 3), 3},
      {"find empty beyond length", abc.find("", 4), npos},
      {"find text", text.find("one", 1), 8},
      {"find from start", text.find(SString("one")), 0},
      {"find char", text.find('t'), 4},
      {"find missing", text.find("three"), npos},
      {"find longer than rest", text.find("one", 9), npos},
      {"find counted", text.find("twx", 0, 2), 4},
      {"rfind empty clips to length", abc.rfind("", 10), 3},
      {"rfind text", text.rfind("one"), 8},
      {"rfind text before pos", text.rfind("one", 7), 0},
      {"rfind char", text.rfind('o', 7), 6},
      {"rfind longer than text", abc.rfind("abcd"), npos},
      {"first_of empty set", abc.find_first_of(""), npos},
      {"first_of", text.find_first_of("wt"), 4},
      {"first_of from beyond", abc.find_first_of("a", 3), npos},
      {"last_of", text.find_last_of("wt"), 5},
      {"last_of clipped pos", text.find_last_of('e', 100), 10},
      {"last_of empty string", SString().find_last_of("a"), npos},
      {"first_not_of empty set", abc.find_first_not_of("", 1), 1},
      {"first_not_of", text.find_first_not_of("one "), 4},
      {"first_not_of all in set", abc.find_first_not_of("cba"), npos},
      {"last_not_of", text.find_last_not_of("one"), 7},
      {"last_not_of char", abc.find_last_not_of('c'), 1},
      {"last_not_of empty string", SString().find_last_not_of("a"), npos},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

// Byte 0xe9 must sort above 'a', which a comparison of signed chars would reverse. The embedded
// zero row differs only after the zero byte, so a comparison that stopped there would call the
// texts equal.
TEST(SString, Comparisons) {
  struct Case {
    const char* name;
    int result;
    int sign;
  } cases[] = {
      {"shorter prefix", SString("ab").compare(SString("abc")), -1},
      {"longer", SString("abc").compare(SString("ab")), 1},
      {"differing byte", SString("abc").compare("abd"), -1},
      {"equal", SString("abc").compare("abc"), 0},
      {"bytes are unsigned", SString("\xe9").compare("a"), 1},
      {"part against text", SString("xabcx").compare(1, 3, "abc"), 0},
      {"part clipped", SString("xab").compare(1, 10, "ab"), 0},
      {"part against counted", SString("xab").compare(1, 2, "abz", 2), 0},
      {"part against part", SString("xab").compare(1, 2, SString("zab"), 1, 9), 0},
      {"empty with empty", SString().compare(""), 0},
      {"embedded zero", SString("a\0b", 3).compare(SString("a\0c", 3)), -1},
  };
  for (const Case& c : cases) {
    // Only the sign of a comparison is promised, so results are reduced to -1, 0 or 1 before
    // checking.
    int sign = c.result < 0 ? -1 : (c.result > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.sign) << c.name;
  }
  EXPECT_TRUE(SString("a") == "a");
  EXPECT_TRUE(SString("a") != SString("b"));
  EXPECT_TRUE(SString("a") < SString("b"));
  EXPECT_EQ(str(SString("a") + "b" + 'c'), "abc");
}

// Byte 0xff becomes 255 and not -1, which keeps it distinct from eof(); not_eof() turns -1 into 0
// for the same reason.
TEST(CharTraits, CharacterFunctions) {
  EXPECT_EQ(CharTraits::eof(), -1);
  EXPECT_EQ(CharTraits::not_eof(-1), 0);
  EXPECT_EQ(CharTraits::not_eof('a'), 'a');
  EXPECT_TRUE(CharTraits::lt('a', '\xe9'));
  EXPECT_LT(CharTraits::compare("a", "\xe9", 1), 0);
  EXPECT_EQ(CharTraits::to_int_type('\xff'), 255);
  EXPECT_TRUE(CharTraits::eq_int_type(3, 3));
  EXPECT_EQ(CharTraits::length("abcd"), 4u);
  const char* text = "hello";
  EXPECT_EQ(CharTraits::find(text, 5, 'l'), text + 2);
  EXPECT_EQ(CharTraits::find(text, 2, 'l'), nullptr);
  char buffer[6] = "abcde";
  // Source and target overlap: "abc" moves one place right over itself, and a plain forward copy
  // would smear the first 'a' instead.
  CharTraits::move(buffer + 1, buffer, 3);
  EXPECT_STREQ(buffer, "aabce");
  CharTraits::assign(buffer, 2, 'z');
  EXPECT_STREQ(buffer, "zzbce");
}

}  // namespace
