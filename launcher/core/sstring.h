// SString: the byte string of every launcher interface.
//
// A text of arbitrary bytes (zero bytes included) with a 32-bit length and capacity, always
// followed by a terminating zero byte. Whole-string copies share one buffer until a holder
// changes it (copy-on-write); the share count lives in the byte before the text, so one
// buffer has at most 254 extra holders, and the mark 255 means "private for good" (a writable
// character reference was handed out, so the buffer must never be shared again).
// Capacity grows in steps of 32 (31, 63, 95, ...), never geometrically.
//
// Not thread-safe: the share count is a plain byte; the launcher is single-threaded.
#ifndef LAUNCHER_CORE_SSTRING_H
#define LAUNCHER_CORE_SSTRING_H

#include <cstddef>
#include <iosfwd>

// Thrown when a result would reach npos characters or exceed max_size(). Carries nothing.
class LengthException {};
// Thrown when a position argument lies beyond the relevant length. Carries nothing.
class RangeException {};

// The character functions SString uses for all character work. Comparisons treat bytes as
// unsigned.
struct CharTraits {
  typedef char char_type;
  typedef int int_type;

  static void assign(char& to, const char& from) { to = from; }
  static char* assign(char* to, size_t n, char c);
  static bool eq(char a, char b) { return a == b; }
  static bool lt(char a, char b) {
    return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
  }
  static int compare(const char* a, const char* b, size_t n);
  static size_t length(const char* s);
  static char* copy(char* to, const char* from, size_t n);
  static char* move(char* to, const char* from, size_t n);
  static const char* find(const char* s, size_t n, char c);
  static char to_char_type(int c) { return static_cast<char>(c); }
  static int to_int_type(char c) { return static_cast<unsigned char>(c); }
  static bool eq_int_type(int a, int b) { return a == b; }
  static int eof() { return -1; }
  static int not_eof(int c) { return c == eof() ? 0 : c; }
};

class SString {
 public:
  static constexpr unsigned npos = 0xFFFFFFFFu;

  SString();
  SString(const SString& other);
  SString(const SString& other, unsigned spos, unsigned sn);
  SString(const char* text, unsigned count);
  SString(const char* text);  // NOLINT: implicit on purpose, texts are passed as literals
  SString(unsigned count, char c);
  virtual ~SString();

  SString& operator=(const SString& other) { return assign(other); }
  SString& operator=(const char* text) { return assign(text); }
  SString& operator=(char c) { return assign(1, c); }
  SString& assign(const SString& other);
  SString& assign(const SString& other, unsigned spos, unsigned sn);
  SString& assign(const char* text, unsigned count);
  SString& assign(const char* text);
  SString& assign(unsigned count, char c);

  SString& operator+=(const SString& other) { return append(other); }
  SString& operator+=(const char* text) { return append(text); }
  SString& operator+=(char c) { return append(1, c); }
  SString& append(const SString& other);
  SString& append(const SString& other, unsigned spos, unsigned sn);
  SString& append(const char* text, unsigned count);
  SString& append(const char* text);
  SString& append(unsigned count, char c);

  SString& insert(unsigned pos, const SString& other);
  SString& insert(unsigned pos, const SString& other, unsigned spos, unsigned sn);
  SString& insert(unsigned pos, const char* text, unsigned count);
  SString& insert(unsigned pos, const char* text);
  SString& insert(unsigned pos, unsigned count, char c);

  SString& erase(unsigned pos = 0, unsigned n = npos);

  SString& replace(unsigned pos, unsigned n, const SString& other);
  SString& replace(unsigned pos, unsigned n, const SString& other, unsigned spos, unsigned sn);
  SString& replace(unsigned pos, unsigned n, const char* text, unsigned count);
  SString& replace(unsigned pos, unsigned n, const char* text);
  SString& replace(unsigned pos, unsigned n, unsigned count, char c);

  // The writable forms make the buffer private for good.
  char& at(unsigned pos);
  const char& at(unsigned pos) const;
  char& operator[](unsigned pos);
  const char& operator[](unsigned pos) const;

  const char* c_str() const { return m_text ? m_text : &s_zero; }
  const char* data() const { return c_str(); }
  unsigned length() const { return m_length; }
  unsigned size() const { return m_length; }
  unsigned max_size() const { return 0xFFFFFFFDu; }
  unsigned capacity() const { return m_capacity; }
  bool empty() const { return m_length == 0; }

  void resize(unsigned n, char c);
  void resize(unsigned n) { resize(n, '\0'); }
  void reserve(unsigned n);

  unsigned copy(char* destination, unsigned n, unsigned pos = 0) const;

  unsigned find(const SString& s, unsigned pos = 0) const;
  unsigned find(const char* s, unsigned pos, unsigned count) const;
  unsigned find(const char* s, unsigned pos = 0) const;
  unsigned find(char c, unsigned pos = 0) const;
  unsigned rfind(const SString& s, unsigned pos = npos) const;
  unsigned rfind(const char* s, unsigned pos, unsigned count) const;
  unsigned rfind(const char* s, unsigned pos = npos) const;
  unsigned rfind(char c, unsigned pos = npos) const;
  unsigned find_first_of(const SString& s, unsigned pos = 0) const;
  unsigned find_first_of(const char* s, unsigned pos, unsigned count) const;
  unsigned find_first_of(const char* s, unsigned pos = 0) const;
  unsigned find_first_of(char c, unsigned pos = 0) const;
  unsigned find_last_of(const SString& s, unsigned pos = npos) const;
  unsigned find_last_of(const char* s, unsigned pos, unsigned count) const;
  unsigned find_last_of(const char* s, unsigned pos = npos) const;
  unsigned find_last_of(char c, unsigned pos = npos) const;
  unsigned find_first_not_of(const SString& s, unsigned pos = 0) const;
  unsigned find_first_not_of(const char* s, unsigned pos, unsigned count) const;
  unsigned find_first_not_of(const char* s, unsigned pos = 0) const;
  unsigned find_first_not_of(char c, unsigned pos = 0) const;
  unsigned find_last_not_of(const SString& s, unsigned pos = npos) const;
  unsigned find_last_not_of(const char* s, unsigned pos, unsigned count) const;
  unsigned find_last_not_of(const char* s, unsigned pos = npos) const;
  unsigned find_last_not_of(char c, unsigned pos = npos) const;

  SString substr(unsigned pos = 0, unsigned n = npos) const;

  int compare(const SString& s) const;
  int compare(unsigned pos, unsigned n, const SString& s) const;
  int compare(unsigned pos, unsigned n, const SString& s, unsigned spos, unsigned sn) const;
  int compare(const char* s) const;
  int compare(unsigned pos, unsigned n, const char* s) const;
  int compare(unsigned pos, unsigned n, const char* s, unsigned count) const;

 private:
  // Replaces n characters at pos (both already checked) by count characters taken from
  // text, or by count copies of fill when text is null.
  void replaceChecked(unsigned pos, unsigned n, const char* text, unsigned count, char fill);
  // Gives the string a private, unshared buffer whose capacity holds at least minimum.
  void makePrivate(unsigned minimum);
  // Drops the current buffer and stores count characters of text (or of fill).
  void storeFresh(const char* text, unsigned count, char fill);
  bool isShared() const;
  static char* allocate(unsigned length, unsigned& capacity);
  static void release(char* text);

  char* m_text;  // null when the string has no buffer
  unsigned m_length;
  unsigned m_capacity;

  static char s_zero;  // the text of every string without buffer
};

// Conveniences over compare() and append(): not part of the string's own operation set, but
// they keep callers short.
inline bool operator==(const SString& a, const SString& b) { return a.compare(b) == 0; }
inline bool operator==(const SString& a, const char* b) { return a.compare(b) == 0; }
inline bool operator==(const char* a, const SString& b) { return b.compare(a) == 0; }
inline bool operator!=(const SString& a, const SString& b) { return !(a == b); }
inline bool operator!=(const SString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const SString& b) { return !(b == a); }
inline bool operator<(const SString& a, const SString& b) { return a.compare(b) < 0; }
inline SString operator+(const SString& a, const SString& b) { return SString(a).append(b); }
inline SString operator+(const SString& a, const char* b) { return SString(a).append(b); }
inline SString operator+(const char* a, const SString& b) { return SString(a).append(b); }
inline SString operator+(const SString& a, char b) { return SString(a).append(1, b); }

// How GoogleTest shows an SString in a failure message: the text it holds, in quotes. Found by
// GoogleTest through the argument's type; defined with the tests' support
// (tests/support/sstring_printer.cc), and called by nothing else.
void PrintTo(const SString& text, std::ostream* out);

#endif  // LAUNCHER_CORE_SSTRING_H
