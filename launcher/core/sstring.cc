/*
 * Implements a copy-on-write byte string whose copies share one heap buffer, with a count of extra
 * holders in the byte before the text. Whole-value assignments from characters go through
 * storeFresh; append, insert, erase and replace check positions and lengths first and then meet in
 * replaceChecked. Both write only into a buffer with a single holder and otherwise build a new
 * one, so a change never shows in another string. The count is a plain byte without locking, so
 * strings sharing a buffer must not be used from several threads at once.
 */
#include "core/sstring.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// The share byte in front of every buffer: 0 means one holder, 1 to 254 count the extra
// holders, 255 marks a buffer that must never be shared again.
const unsigned char kMaxExtraHolders = 254;
// Lying above the limit, this value lets the single comparison in assign refuse a full count and a
// private buffer alike.
const unsigned char kPrivateForGood = 255;

// Needs a pointer that allocate returned, because it reaches one byte in front of it; callers rule
// out null first.
unsigned char& shareByte(char* text) { return reinterpret_cast<unsigned char*>(text)[-1]; }

// Trims a count to what is left after a position, so a caller can pass npos to mean the rest of
// the text.
unsigned clip(unsigned n, unsigned available) { return n < available ? n : available; }

unsigned lengthOf(const char* text) {
  return text ? static_cast<unsigned>(CharTraits::length(text)) : 0;
}

}  // namespace

char* CharTraits::assign(char* to, size_t n, char c) {
  // The C memory functions must not be given a null pointer even for zero bytes, so a zero count
  // skips the call.
  if (n) std::memset(to, c, n);
  return to;
}

int CharTraits::compare(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!eq(a[i], b[i])) return lt(a[i], b[i]) ? -1 : 1;
  }
  return 0;
}

size_t CharTraits::length(const char* s) { return std::strlen(s); }

char* CharTraits::copy(char* to, const char* from, size_t n) {
  if (n) std::memcpy(to, from, n);
  return to;
}

// The variant for overlapping ranges, needed when text shifts within one buffer.
char* CharTraits::move(char* to, const char* from, size_t n) {
  if (n) std::memmove(to, from, n);
  return to;
}

const char* CharTraits::find(const char* s, size_t n, char c) {
  return n ? static_cast<const char*>(std::memchr(s, static_cast<unsigned char>(c), n)) : nullptr;
}

char SString::s_zero = '\0';

SString::SString() : m_text(nullptr), m_length(0), m_capacity(0) {}

// Delegating to the default constructor first matters: assign releases the old buffer, so the
// fields must already be valid.
SString::SString(const SString& other) : SString() { assign(other); }

SString::SString(const SString& other, unsigned spos, unsigned sn) : SString() {
  assign(other, spos, sn);
}

SString::SString(const char* text, unsigned count) : SString() { assign(text, count); }

SString::SString(const char* text) : SString() { assign(text); }

SString::SString(unsigned count, char c) : SString() { assign(count, c); }

SString::~SString() { release(m_text); }

// Returns the address one byte into the block; the two extra bytes hold the share count in front
// and the terminator behind. Capacity is rounded up to 31, 63, 95 and so on: length 40 gives
// capacity 63 and a block of 65 bytes. The caller still has to write the text and its terminator.
char* SString::allocate(unsigned length, unsigned& capacity) {
  // The largest accepted length plus the two extra bytes still fits in 32 bits.
  if (length > 0xFFFFFFFDu) throw LengthException();
  // The rounded block is a preference; when it cannot be had, the exact size is tried once.
  uint64_t rounded = length | 31u;
  // Matters where size_t has 32 bits: a length of 0xFFFFFFF0 rounds to 0xFFFFFFFF, and two more
  // bytes no longer fit.
  if (rounded + 2 <= static_cast<uint64_t>(SIZE_MAX)) {
    char* block = new (std::nothrow) char[static_cast<size_t>(rounded) + 2];
    if (block) {
      capacity = static_cast<unsigned>(rounded);
      block[0] = 0;
      return block + 1;
    }
  }
  char* block = new char[static_cast<size_t>(length) + 2];
  capacity = length;
  block[0] = 0;
  return block + 1;
}

// Gives up one holder's claim. The count covers extra holders only, so 0 means the caller is the
// last one; a buffer marked private has just one holder as well. The block starts one byte before
// the text, and that address is what must be deleted.
void SString::release(char* text) {
  if (!text) return;
  unsigned char& share = shareByte(text);
  if (share == 0 || share == kPrivateForGood) {
    delete[] (text - 1);
  } else {
    --share;
  }
}

bool SString::isShared() const {
  if (!m_text) return false;
  unsigned char share = shareByte(m_text);
  return share != 0 && share != kPrivateForGood;
}

// Replaces the whole value by count characters, taken from text or, when text is null, all set to
// fill. A count of zero gives up the buffer entirely.
void SString::storeFresh(const char* text, unsigned count, char fill) {
  if (count == 0) {
    release(m_text);
    m_text = nullptr;
    m_length = 0;
    m_capacity = 0;
    return;
  }
  // A private buffer is reused when the text fits and the buffer is not oversized for it;
  // a shorter text into a large buffer gives that buffer back.
  bool reuse = m_text && !isShared() && count <= m_capacity &&
               (m_capacity <= 31 || (count | 31u) >= m_capacity);
  // With a capacity of 95, 70 characters reuse the buffer, since 70 | 31 is 95, but 40 do not,
  // since 40 | 31 is only 63.
  if (reuse) {
    if (text) {
      // The text may be a part of this same buffer, as when a string is assigned its own
      // substring, so the ranges can overlap.
      CharTraits::move(m_text, text, count);
    } else {
      CharTraits::assign(m_text, count, fill);
    }
  } else {
    unsigned capacity = 0;
    // Allocating before the old buffer is released leaves the string unchanged if the allocation
    // throws.
    char* fresh = allocate(count, capacity);
    if (text) {
      CharTraits::copy(fresh, text, count);  // text may lie in the old buffer: copy first
    } else {
      CharTraits::assign(fresh, count, fill);
    }
    release(m_text);
    m_text = fresh;
    m_capacity = capacity;
  }
  m_length = count;
  m_text[m_length] = '\0';
}

// Normally copies no characters: this string joins the holders of the other's buffer and takes
// over its length and capacity.
SString& SString::assign(const SString& other) {
  if (&other == this) return *this;
  if (other.m_length == 0 || !other.m_text) return storeFresh(nullptr, 0, 0), *this;
  unsigned char& share = shareByte(other.m_text);
  // No further holder can be counted here, so the characters are copied into a buffer of this
  // string's own.
  if (share >= kMaxExtraHolders) return assign(other.m_text, other.m_length);
  // Counting up before releasing keeps the buffer alive when both strings already share it: the
  // count goes from 1 to 2 and back to 1.
  ++share;
  release(m_text);
  m_text = other.m_text;
  m_length = other.m_length;
  m_capacity = other.m_capacity;
  return *this;
}

// Shares the buffer when the range covers the whole text and copies otherwise. A start equal to
// the length is allowed and gives an empty string.
SString& SString::assign(const SString& other, unsigned spos, unsigned sn) {
  if (spos > other.m_length) throw RangeException();
  sn = clip(sn, other.m_length - spos);
  if (spos == 0 && sn == other.m_length) return assign(other);
  storeFresh(other.c_str() + spos, sn, 0);
  return *this;
}

SString& SString::assign(const char* text, unsigned count) {
  if (count == 0 || !text) {
    storeFresh(nullptr, 0, 0);
  } else {
    storeFresh(text, count, 0);
  }
  return *this;
}

SString& SString::assign(const char* text) { return assign(text, lengthOf(text)); }

SString& SString::assign(unsigned count, char c) {
  if (count == npos) throw LengthException();
  storeFresh(nullptr, count, c);
  return *this;
}

// Ensures a buffer with a single holder and room for at least minimum characters, keeping text and
// length. A fresh buffer starts with share byte 0, so it can be shared again even if the old one
// was marked private.
void SString::makePrivate(unsigned minimum) {
  if (m_text && !isShared() && minimum <= m_capacity) return;
  unsigned capacity = 0;
  char* fresh = allocate(minimum > m_length ? minimum : m_length, capacity);
  CharTraits::copy(fresh, c_str(), m_length);
  fresh[m_length] = '\0';
  release(m_text);
  m_text = fresh;
  m_capacity = capacity;
}

// Replaces n characters at pos by count characters from text, or by count copies of fill when text
// is null. Callers must already have ensured that pos + n stays within the length and that the new
// length stays below npos. For "abcdef" with pos 2, n 3 and count 1, the new length is 4: two
// characters kept in front, one inserted, and a tail of one.
void SString::replaceChecked(unsigned pos, unsigned n, const char* text, unsigned count,
                             char fill) {
  unsigned newLength = m_length - n + count;
  if (n == 0 && count == 0) return;
  if (!m_text || isShared() || newLength > m_capacity) {
    unsigned capacity = 0;
    char* fresh = allocate(newLength, capacity);
    const char* old = c_str();
    CharTraits::copy(fresh, old, pos);
    if (text) {
      CharTraits::copy(fresh + pos, text, count);
    } else {
      CharTraits::assign(fresh + pos, count, fill);
    }
    CharTraits::copy(fresh + pos + count, old + pos + n, m_length - pos - n);
    fresh[newLength] = '\0';
    // Released only now, because both old and text may point into this buffer.
    release(m_text);
    m_text = fresh;
    m_capacity = capacity;
    m_length = newLength;
    return;
  }
  // In place. The inserted text may come from this very buffer; when it does, work on a
  // private copy of it so that moving the tail cannot disturb it.
  char* copyOfText = nullptr;
  if (text && text >= m_text && text <= m_text + m_length) {
    copyOfText = new char[count ? count : 1];
    CharTraits::copy(copyOfText, text, count);
    text = copyOfText;
  }
  // The tail must move before the new text is written, which could otherwise overwrite it.
  CharTraits::move(m_text + pos + count, m_text + pos + n, m_length - pos - n);
  if (text) {
    CharTraits::copy(m_text + pos, text, count);
  } else {
    CharTraits::assign(m_text + pos, count, fill);
  }
  delete[] copyOfText;
  m_length = newLength;
  m_text[m_length] = '\0';
}

SString& SString::append(const SString& other) { return append(other.c_str(), other.m_length); }

SString& SString::append(const SString& other, unsigned spos, unsigned sn) {
  if (spos > other.m_length) throw RangeException();
  return append(other.c_str() + spos, clip(sn, other.m_length - spos));
}

SString& SString::append(const char* text, unsigned count) {
  if (!text) count = 0;
  // Comparing against the remaining room avoids a sum that could wrap around; the resulting length
  // stays below npos.
  if (count >= npos - m_length) throw LengthException();
  replaceChecked(m_length, 0, text, count, 0);
  return *this;
}

SString& SString::append(const char* text) { return append(text, lengthOf(text)); }

SString& SString::append(unsigned count, char c) {
  if (count >= npos - m_length) throw LengthException();
  replaceChecked(m_length, 0, nullptr, count, c);
  return *this;
}

SString& SString::insert(unsigned pos, const SString& other) {
  return insert(pos, other.c_str(), other.m_length);
}

SString& SString::insert(unsigned pos, const SString& other, unsigned spos, unsigned sn) {
  if (pos > m_length || spos > other.m_length) throw RangeException();
  return insert(pos, other.c_str() + spos, clip(sn, other.m_length - spos));
}

SString& SString::insert(unsigned pos, const char* text, unsigned count) {
  if (pos > m_length) throw RangeException();
  if (!text) count = 0;
  if (count >= npos - m_length) throw LengthException();
  replaceChecked(pos, 0, text, count, 0);
  return *this;
}

SString& SString::insert(unsigned pos, const char* text) {
  return insert(pos, text, lengthOf(text));
}

SString& SString::insert(unsigned pos, unsigned count, char c) {
  if (pos > m_length) throw RangeException();
  if (count >= npos - m_length) throw LengthException();
  replaceChecked(pos, 0, nullptr, count, c);
  return *this;
}

// A count beyond the end is trimmed, so npos removes everything from pos on. Erasing the whole
// text sets the length to 0 but may keep a buffer, unlike assigning an empty text.
SString& SString::erase(unsigned pos, unsigned n) {
  if (pos > m_length) throw RangeException();
  replaceChecked(pos, clip(n, m_length - pos), nullptr, 0, 0);
  return *this;
}

SString& SString::replace(unsigned pos, unsigned n, const SString& other) {
  return replace(pos, n, other.c_str(), other.m_length);
}

SString& SString::replace(unsigned pos, unsigned n, const SString& other, unsigned spos,
                          unsigned sn) {
  if (pos > m_length || spos > other.m_length) throw RangeException();
  return replace(pos, n, other.c_str() + spos, clip(sn, other.m_length - spos));
}

SString& SString::replace(unsigned pos, unsigned n, const char* text, unsigned count) {
  if (pos > m_length) throw RangeException();
  if (!text) count = 0;
  n = clip(n, m_length - pos);
  // What remains after the removal plus the new text must stay below npos; the subtraction on each
  // side cannot wrap.
  if (m_length - n >= npos - count) throw LengthException();
  replaceChecked(pos, n, text, count, 0);
  return *this;
}

SString& SString::replace(unsigned pos, unsigned n, const char* text) {
  return replace(pos, n, text, lengthOf(text));
}

SString& SString::replace(unsigned pos, unsigned n, unsigned count, char c) {
  if (pos > m_length) throw RangeException();
  n = clip(n, m_length - pos);
  if (m_length - n >= npos - count) throw LengthException();
  replaceChecked(pos, n, nullptr, count, c);
  return *this;
}

// Stricter than the index operator, which also accepts the position of the terminator. A
// successful call goes through that operator and so marks the buffer private.
char& SString::at(unsigned pos) {
  if (pos >= m_length) throw RangeException();
  return (*this)[pos];
}

const char& SString::at(unsigned pos) const {
  if (pos >= m_length) throw RangeException();
  // The check above rules out an empty string, so there is a buffer to read.
  return m_text[pos];
}

// Hands out a writable reference, so the string first gets a buffer of its own. Growing, or any
// other change that builds a new buffer, ends the reference's validity.
char& SString::operator[](unsigned pos) {
  if (pos > m_length || !m_text) return s_zero;
  makePrivate(m_length);
  // The caller may keep the reference and write through it later. The mark makes later copies
  // duplicate the text, since a sharing copy would see such a write.
  shareByte(m_text) = kPrivateForGood;
  return m_text[pos];
}

const char& SString::operator[](unsigned pos) const {
  // Callers stay within the text; a stray position reads the zero byte instead of memory
  // beyond the buffer.
  if (!m_text || pos > m_length) return s_zero;
  return m_text[pos];
}

// Growing appends copies of c; shrinking cuts the tail, and asking for the present length changes
// nothing.
void SString::resize(unsigned n, char c) {
  if (n > m_length) {
    append(n - m_length, c);
  } else {
    erase(n, npos);
  }
}

void SString::reserve(unsigned n) {
  if (n > max_size()) throw LengthException();
  // Never shrinks, and leaves a shared buffer shared when its capacity is already enough.
  if (n <= m_capacity) return;
  makePrivate(n);
}

// Writes no terminator; the result says how many characters were written, which is fewer than n
// near the end of the text.
unsigned SString::copy(char* destination, unsigned n, unsigned pos) const {
  if (pos > m_length) throw RangeException();
  n = clip(n, m_length - pos);
  CharTraits::copy(destination, c_str() + pos, n);
  return n;
}

// Jumps between occurrences of the first character and compares the full pattern only there. For
// "lo" in "hello", last is 3: the hit at 2 fails on "ll", and the search goes on from 3, where it
// matches.
unsigned SString::find(const char* s, unsigned pos, unsigned count) const {
  // An empty pattern matches at the start position itself, even at the end of the text.
  if (count == 0) return pos <= m_length ? pos : npos;
  if (pos >= m_length || m_length - pos < count) return npos;
  const char* text = c_str();
  unsigned last = m_length - count;  // the last start that leaves room for s
  for (unsigned p = pos; p <= last;) {
    const char* hit = CharTraits::find(text + p, last - p + 1, s[0]);
    if (!hit) return npos;
    p = static_cast<unsigned>(hit - text);
    if (CharTraits::compare(text + p, s, count) == 0) return p;
    ++p;
  }
  return npos;
}

// Finds the last match starting at or before pos, stepping backwards. For "ab" in "ababa" with pos
// npos, the first try is at 3 and the match is found at 2.
unsigned SString::rfind(const char* s, unsigned pos, unsigned count) const {
  if (count == 0) return pos < m_length ? pos : m_length;
  if (m_length < count) return npos;
  const char* text = c_str();
  unsigned p = pos < m_length - count ? pos : m_length - count;
  for (;;) {
    if (CharTraits::compare(text + p, s, count) == 0) return p;
    // Testing for 0 before the decrement keeps the unsigned position from wrapping around.
    if (p == 0) return npos;
    --p;
  }
}

unsigned SString::find_first_of(const char* s, unsigned pos, unsigned count) const {
  if (count == 0) return npos;
  for (unsigned p = pos; p < m_length; ++p) {
    if (CharTraits::find(s, count, m_text[p])) return p;
  }
  return npos;
}

unsigned SString::find_last_of(const char* s, unsigned pos, unsigned count) const {
  // The empty text has to be excluded, because m_length - 1 would wrap in the loop's start value.
  if (count == 0 || m_length == 0) return npos;
  for (unsigned p = pos < m_length - 1 ? pos : m_length - 1;; --p) {
    if (CharTraits::find(s, count, m_text[p])) return p;
    if (p == 0) return npos;
  }
}

// With an empty set no character is excluded, so the result is pos itself when it lies within the
// text.
unsigned SString::find_first_not_of(const char* s, unsigned pos, unsigned count) const {
  for (unsigned p = pos; p < m_length; ++p) {
    if (!CharTraits::find(s, count, m_text[p])) return p;
  }
  return npos;
}

// An empty set makes the first position tried the answer, so only an empty text needs a guard.
unsigned SString::find_last_not_of(const char* s, unsigned pos, unsigned count) const {
  if (m_length == 0) return npos;
  for (unsigned p = pos < m_length - 1 ? pos : m_length - 1;; --p) {
    if (!CharTraits::find(s, count, m_text[p])) return p;
    if (p == 0) return npos;
  }
}

// The SString, zero-terminated and single-character forms all reduce to the counted form.
#define SSTRING_SEARCH_FORMS(name)                                                     \
  unsigned SString::name(const SString& s, unsigned pos) const {                      \
    return name(s.c_str(), pos, s.m_length);                                          \
  }                                                                                   \
  unsigned SString::name(const char* s, unsigned pos) const {                         \
    return name(s ? s : "", pos, lengthOf(s));                                        \
  }                                                                                   \
  unsigned SString::name(char c, unsigned pos) const { return name(&c, pos, 1); }

// A null pattern is searched as an empty one, so find can still return pos, while find_first_of
// gives npos.
SSTRING_SEARCH_FORMS(find)
SSTRING_SEARCH_FORMS(rfind)
SSTRING_SEARCH_FORMS(find_first_of)
SSTRING_SEARCH_FORMS(find_last_of)
SSTRING_SEARCH_FORMS(find_first_not_of)
SSTRING_SEARCH_FORMS(find_last_not_of)
#undef SSTRING_SEARCH_FORMS

SString SString::substr(unsigned pos, unsigned n) const { return SString(*this, pos, n); }

// Compares the trimmed range with s over their common length; when that part is equal, the shorter
// one sorts first. So "ab" against "abc" gives -1 after two equal characters. A null s acts as an
// empty text if count is 0.
int SString::compare(unsigned pos, unsigned n, const char* s, unsigned count) const {
  if (pos > m_length) throw RangeException();
  n = clip(n, m_length - pos);
  int result = CharTraits::compare(c_str() + pos, s ? s : "", n < count ? n : count);
  if (result != 0) return result;
  if (n < count) return -1;
  return n > count ? 1 : 0;
}

int SString::compare(const SString& s) const { return compare(0, m_length, s.c_str(), s.m_length); }

int SString::compare(unsigned pos, unsigned n, const SString& s) const {
  return compare(pos, n, s.c_str(), s.m_length);
}

int SString::compare(unsigned pos, unsigned n, const SString& s, unsigned spos,
                     unsigned sn) const {
  if (spos > s.m_length) throw RangeException();
  return compare(pos, n, s.c_str() + spos, clip(sn, s.m_length - spos));
}

// A null pointer has length 0 here and therefore equals an empty string.
int SString::compare(const char* s) const { return compare(0, m_length, s, lengthOf(s)); }

int SString::compare(unsigned pos, unsigned n, const char* s) const {
  return compare(pos, n, s, lengthOf(s));
}
