// SString against std::string: the same sequence of operations on four strings of each kind
// (copies share buffers, operands may be the string itself) gives the same texts, the same
// results and the same failures.
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/sstring.h"
#include "core/text_helpers.h"
#include "fuzz_support.h"

namespace {

// Both string indexes of a step are a byte modulo this number, so they can coincide, and a string
// is then its own operand.
constexpr int kStrings = 4;

// The npos of std::string is larger than any unsigned where std::size_t is the wider type, so npos
// has to be translated. Every other number passes unchanged, 0xFFFFFFF0 included.
std::size_t wide(unsigned value) { return value == SString::npos ? std::string::npos : value; }

// The two classes throw different exception types; each is reduced to one of these values so that
// the endings can be compared. A failure message shows them as 0, 1 and 2.
enum class Outcome { kNormal, kRange, kLength };

// s[k] and r[k] are a pair that must hold the same text after every step. The log collects all
// operations of the run, because a wrong text may stem from a buffer shared several steps earlier.
struct Run {
  SString s[kStrings];
  std::string r[kStrings];
  fuzz::InputReader in;
  std::string log;

  Run(const std::uint8_t* data, std::size_t size) : in(data, size) {}

  // A position or count: mostly within the string, sometimes npos or just beyond the end.
  unsigned number(unsigned length) {
    // One byte decides. The four highest values are special cases, the others give 0 to length +
    // 2: with length 5, byte 14 gives 14 % 8 = 6, one beyond the end. In long strings an ordinary
    // byte reaches no further than position 251.
    const std::uint8_t b = in.byte();
    switch (b) {
      case 0xFF: return SString::npos;
      case 0xFE: return length;
      case 0xFD: return length + 1;
      // Huge without being npos: where unsigned has 32 bits, adding it to a position can wrap
      // round, as 0xFFFFFFF0 + 20 gives 4. A bounds check written as pos + n > length would miss
      // that.
      case 0xFC: return 0xFFFFFFF0u;
      default: return b % (length + 3);
    }
  }
  // At most 69. The 80-byte buffers of the copy operation depend on this limit.
  unsigned count() { return in.byte() % 70; }
  std::string text() { return in.text(64); }

  void compare(const char* what, long got, long expected) {
    if (got != expected) {
      fuzz::fail(what, log + " gave " + std::to_string(got) + ", std::string " +
                           std::to_string(expected));
    }
  }
  // The position is widened before the comparison, so that "not found" on both sides counts as
  // equal although the two npos values differ.
  void compareFound(const char* what, unsigned got, std::size_t expected) {
    if (wide(got) != expected) {
      fuzz::fail(what, log + " gave " + std::to_string(got) + ", std::string " +
                           std::to_string(expected));
    }
  }
  // Only the sign of a compare result is specified; its size may differ between two correct
  // implementations.
  static long sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

  // One operation on string i (other string j as operand); returns how it ended for SString,
  // having run the same on std::string and compared how that ended.
  void step() {
    // The modulus must equal the number of cases below: a new case is not reached until it is
    // raised. Changing it, or the order in which bytes are read, also changes what stored inputs
    // do.
    const int op = in.byte() % 30;
    const int i = in.byte() % kStrings;
    const int j = in.byte() % kStrings;
    // These references hide the member arrays of the same names, which is why operand j is written
    // as this->s[j] and this->r[j].
    SString& s = this->s[i];
    std::string& r = this->r[i];
    const unsigned length = s.length();
    // Logged before the operation runs, so that the last entry in a failure message is the
    // operation that caused it.
    log += " op" + std::to_string(op) + "(" + std::to_string(i) + "," + std::to_string(j) + ")";
    // An operation that does not use BOTH leaves the two outcomes equal and so passes the
    // comparison after the switch. BOTH translates range and length failures only; any other
    // exception leaves step.
    Outcome mine = Outcome::kNormal;
    Outcome theirs = Outcome::kNormal;
    // Each operation's two forms run in their own try so that one side's failure does not
    // skip the other side.
#define BOTH(sstringForm, stdForm)                 \
  try {                                            \
    sstringForm;                                   \
  } catch (const RangeException&) {                \
    mine = Outcome::kRange;                        \
  } catch (const LengthException&) {               \
    mine = Outcome::kLength;                       \
  }                                                \
  try {                                            \
    stdForm;                                       \
  } catch (const std::out_of_range&) {             \
    theirs = Outcome::kRange;                      \
  } catch (const std::length_error&) {             \
    theirs = Outcome::kLength;                     \
  }
    switch (op) {
      case 0: {
        // Operands are read once, ahead of BOTH. Read inside it, each side would consume its own
        // bytes and the two would work on different data.
        const std::string t = text();
        BOTH(s.assign(t.data(), static_cast<unsigned>(t.size())), r.assign(t));
        break;
      }
      case 1: {  // a whole copy: the two share a buffer until one changes
        BOTH(s = this->s[j], r = this->r[j]);
        break;
      }
      case 2: {
        const unsigned spos = number(this->s[j].length());
        const unsigned sn = number(this->s[j].length());
        // The reference side gets a copy of its operand, so it never works on overlapping memory.
        // SString gets string j itself, which is the string being changed when i equals j.
        BOTH(s.assign(this->s[j], spos, sn), r.assign(std::string(this->r[j]), wide(spos), wide(sn)));
        break;
      }
      case 3: {
        const std::string t = text();
        BOTH(s.append(t.data(), static_cast<unsigned>(t.size())), r.append(t));
        break;
      }
      case 4: {
        const unsigned n = count();
        const char c = static_cast<char>(in.byte());
        BOTH(s.append(n, c), r.append(n, c));
        break;
      }
      case 5: {
        const unsigned spos = number(this->s[j].length());
        const unsigned sn = number(this->s[j].length());
        BOTH(s.append(this->s[j], spos, sn), r.append(std::string(this->r[j]), wide(spos), wide(sn)));
        break;
      }
      case 6: {
        BOTH(s.append(this->s[j]), r.append(std::string(this->r[j])));
        break;
      }
      case 7: {
        const unsigned pos = number(length);
        const std::string t = text();
        BOTH(s.insert(pos, t.data(), static_cast<unsigned>(t.size())), r.insert(wide(pos), t));
        break;
      }
      case 8: {
        const unsigned pos = number(length);
        const unsigned n = count();
        const char c = static_cast<char>(in.byte());
        BOTH(s.insert(pos, n, c), r.insert(wide(pos), n, c));
        break;
      }
      case 9: {
        const unsigned pos = number(length);
        const unsigned spos = number(this->s[j].length());
        const unsigned sn = number(this->s[j].length());
        // With i equal to j the inserted range lies in the very buffer that has to be moved or
        // replaced to make room.
        BOTH(s.insert(pos, this->s[j], spos, sn),
             r.insert(wide(pos), std::string(this->r[j]), wide(spos), wide(sn)));
        break;
      }
      case 10: {
        const unsigned pos = number(length);
        const unsigned n = number(length);
        // A position equal to the length is valid and erases nothing; from length + 1 on
        // std::string throws std::out_of_range. A count that reaches past the end is cut to what
        // is left.
        BOTH(s.erase(pos, n), r.erase(wide(pos), wide(n)));
        break;
      }
      case 11: {
        const unsigned pos = number(length);
        const unsigned n = number(length);
        const std::string t = text();
        BOTH(s.replace(pos, n, t.data(), static_cast<unsigned>(t.size())), r.replace(wide(pos), wide(n), t));
        break;
      }
      case 12: {
        const unsigned pos = number(length);
        const unsigned n = number(length);
        const unsigned k = count();
        const char c = static_cast<char>(in.byte());
        BOTH(s.replace(pos, n, k, c), r.replace(wide(pos), wide(n), k, c));
        break;
      }
      case 13: {
        const unsigned pos = number(length);
        const unsigned n = number(length);
        const unsigned spos = number(this->s[j].length());
        const unsigned sn = number(this->s[j].length());
        BOTH(s.replace(pos, n, this->s[j], spos, sn),
             r.replace(wide(pos), wide(n), std::string(this->r[j]), wide(spos), wide(sn)));
        break;
      }
      case 14: {
        // Up to 207, so that a resize can shrink as well as grow. The character fills only what is
        // added.
        const unsigned n = count() * 3;
        const char c = static_cast<char>(in.byte());
        BOTH(s.resize(n, c), r.resize(n, c));
        break;
      }
      case 15: {
        const unsigned n = count() * 3;
        // The two capacities are not compared with each other, since each class may round as it
        // likes; the loop at the end asks only that the capacity covers the length.
        BOTH(s.reserve(n), r.reserve(n));
        break;
      }
      case 16: {  // a writable character: the buffer stops being shared
        // An empty string has no character to write, and the modulo below would divide by zero.
        if (length == 0) break;
        // The index operator of std::string does not check its position, so even npos is brought
        // into the string first.
        const unsigned pos = number(length) % length;
        const char c = static_cast<char>(in.byte());
        s[pos] = c;
        r[pos] = c;
        break;
      }
      case 17: {
        const unsigned pos = number(length);
        char c = 0;
        // Unlike erase and substr, at refuses a position equal to the length.
        BOTH(c = s.at(pos), c = r.at(wide(pos)));
        (void)c;
        break;
      }
      case 18: {
        const unsigned pos = number(length);
        const unsigned n = number(length);
        SString sub;
        std::string rsub;
        BOTH(sub = s.substr(pos, n), rsub = r.substr(wide(pos), wide(n)));
        // The texts are compared only when both sides succeeded. If just one failed, its result is
        // still empty, and the outcome check after the switch reports the difference.
        if (mine == Outcome::kNormal && theirs == Outcome::kNormal && toStdString(sub) != rsub) {
          fuzz::fail("substr", log + " gave " + fuzz::printable(toStdString(sub)) + ", std::string " +
                                   fuzz::printable(rsub));
        }
        break;
      }
      case 19: {
        const unsigned pos = number(length);
        const unsigned n = count();
        char mineOut[80];
        char theirsOut[80];
        // Both buffers start with the same filler and are compared whole, so a byte written beyond
        // the returned count, such as a terminating zero, shows up too.
        std::memset(mineOut, 0x55, sizeof mineOut);
        std::memset(theirsOut, 0x55, sizeof theirsOut);
        unsigned got = 0;
        std::size_t expected = 0;
        BOTH(got = s.copy(mineOut, n, pos), expected = r.copy(theirsOut, n, wide(pos)));
        if (mine == Outcome::kNormal && theirs == Outcome::kNormal) {
          compare("copy count", got, static_cast<long>(expected));
          FUZZ_CHECK(std::memcmp(mineOut, theirsOut, sizeof mineOut) == 0, log);
        }
        break;
      }
      case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: {
        // An odd byte searches for the text of string j, which gives long matches, and with i
        // equal to j the whole string itself. Fresh random text would seldom be found.
        const std::string t = in.byte() & 1 ? toStdString(this->s[j]) : text();
        const unsigned pos = number(length);
        const char* p = t.c_str();
        const unsigned n = static_cast<unsigned>(t.size());
        switch (op) {
          // The searches of std::string accept any position and report a miss as npos, so they
          // need no BOTH.
          case 20: compareFound("find", s.find(p, pos, n), r.find(p, wide(pos), n)); break;
          case 21: compareFound("rfind", s.rfind(p, pos, n), r.rfind(p, wide(pos), n)); break;
          case 22: compareFound("find_first_of", s.find_first_of(p, pos, n), r.find_first_of(p, wide(pos), n)); break;
          case 23: compareFound("find_last_of", s.find_last_of(p, pos, n), r.find_last_of(p, wide(pos), n)); break;
          case 24: compareFound("find_first_not_of", s.find_first_not_of(p, pos, n), r.find_first_not_of(p, wide(pos), n)); break;
          case 25: compareFound("find_last_not_of", s.find_last_not_of(p, pos, n), r.find_last_not_of(p, wide(pos), n)); break;
          // An empty operand has only its terminating zero at p[0], so a fixed letter is searched
          // for instead.
          case 26: compareFound("find char", s.find(n ? p[0] : 'a', pos), r.find(n ? p[0] : 'a', wide(pos))); break;
          case 27: compareFound("rfind char", s.rfind(n ? p[0] : 'a', pos), r.rfind(n ? p[0] : 'a', wide(pos))); break;
        }
        break;
      }
      case 28: {
        const unsigned pos = number(length);
        const unsigned n = number(length);
        const std::string t = text();
        int got = 0;
        int expected = 0;
        BOTH(got = s.compare(pos, n, t.data(), static_cast<unsigned>(t.size())),
             expected = r.compare(wide(pos), wide(n), t.data(), t.size()));
        if (mine == Outcome::kNormal && theirs == Outcome::kNormal) compare("compare", sign(got), sign(expected));
        break;
      }
      case 29: {
        compare("compare whole", sign(s.compare(this->s[j])), sign(r.compare(this->r[j])));
        break;
      }
    }
#undef BOTH
    if (mine != theirs) {
      fuzz::fail("the same failure", log + ": SString " + std::to_string(static_cast<int>(mine)) +
                                         ", std::string " + std::to_string(static_cast<int>(theirs)));
    }
    // All four strings are compared, not just string i, because a write through a shared buffer
    // would change another one. This also runs after a failure, so an operation that threw must
    // leave the same text as std::string does.
    for (int k = 0; k < kStrings; ++k) {
      if (toStdString(this->s[k]) != this->r[k] || this->s[k].c_str()[this->s[k].length()] != '\0') {
        fuzz::fail("the same text", log + ": string " + std::to_string(k) + " is " +
                                        fuzz::printable(toStdString(this->s[k])) + ", std::string " +
                                        fuzz::printable(this->r[k]));
      }
      FUZZ_CHECK(this->s[k].capacity() >= this->s[k].length(), log);
      // Appending a string to itself doubles it: keep the strings small.
      if (this->r[k].size() > 2048) {
        // Both sides keep their first 2048 characters, so the pair stays equal: 4000 characters
        // after a doubling become 2048 on each side.
        this->s[k].erase(2048);
        this->r[k].erase(2048);
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  Run run(data, size);
  // A step takes at least three bytes while the input lasts, so 4096 bytes could hold over a
  // thousand steps. The limit bounds the time and the length of the log.
  for (int steps = 0; steps < 200 && !run.in.empty(); ++steps) run.step();
  return 0;
}
