#include "archive/crc32c.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define CRC32C_X86 1
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;  // reflected Castagnoli polynomial

// Eight tables, so that the fallback takes eight bytes per step ("slicing by 8").
struct Tables {
  std::uint32_t t[8][256];
  Tables() {
    for (unsigned i = 0; i < 256; ++i) {
      std::uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kPolynomial & (0u - (crc & 1u)));
      t[0][i] = crc;
    }
    for (unsigned i = 0; i < 256; ++i) {
      for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
  }
};

const Tables& tables() {
  static const Tables instance;
  return instance;
}

std::uint32_t tableUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  const Tables& tb = tables();
  while (n >= 8) {
    // Byte by byte, so the order does not depend on the processor's byte order.
    std::uint32_t low = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                               std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
    crc = tb.t[7][low & 0xFF] ^ tb.t[6][(low >> 8) & 0xFF] ^ tb.t[5][(low >> 16) & 0xFF] ^
          tb.t[4][low >> 24] ^ tb.t[3][p[4]] ^ tb.t[2][p[5]] ^ tb.t[1][p[6]] ^ tb.t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) crc = (crc >> 8) ^ tb.t[0][(crc ^ *p++) & 0xFF];
  return crc;
}

#ifdef CRC32C_X86
// One lane: the CRC register over n bytes, no inversion.
__attribute__((target("sse4.2"))) std::uint32_t hardwareLane(std::uint32_t crc,
                                                             const unsigned char* p,
                                                             std::size_t n) {
#if defined(__x86_64__)
  std::uint64_t wide = crc;
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    wide = _mm_crc32_u64(wide, word);
    p += 8;
    n -= 8;
  }
  crc = static_cast<std::uint32_t>(wide);
#else
  while (n >= 4) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    crc = _mm_crc32_u32(crc, word);
    p += 4;
    n -= 4;
  }
#endif
  while (n--) crc = _mm_crc32_u8(crc, *p++);
  return crc;
}

#if defined(__x86_64__)
// The instruction takes three cycles to give its result but can start one every cycle, so
// three lanes over neighbouring blocks run at once; their registers are then joined. Joining
// needs the register moved past a block of zero bytes, a linear map held in four tables.
constexpr std::size_t kLongBlock = 4096;
constexpr std::size_t kShortBlock = 256;

struct ZeroShift {
  std::uint32_t t[4][256];
  explicit ZeroShift(std::size_t blockSize) {
    static const unsigned char zeros[kLongBlock] = {};
    std::uint32_t column[32];
    for (int bit = 0; bit < 32; ++bit) column[bit] = hardwareLane(1u << bit, zeros, blockSize);
    for (int k = 0; k < 4; ++k) {
      for (unsigned b = 0; b < 256; ++b) {
        std::uint32_t value = 0;
        for (int j = 0; j < 8; ++j) {
          if (b & (1u << j)) value ^= column[8 * k + j];
        }
        t[k][b] = value;
      }
    }
  }
  std::uint32_t apply(std::uint32_t crc) const {
    return t[0][crc & 0xFF] ^ t[1][(crc >> 8) & 0xFF] ^ t[2][(crc >> 16) & 0xFF] ^ t[3][crc >> 24];
  }
};

__attribute__((target("sse4.2"))) std::uint32_t threeLanes(std::uint32_t crc,
                                                           const unsigned char*& p,
                                                           std::size_t& n, std::size_t block,
                                                           const ZeroShift& shift) {
  while (n >= 3 * block) {
    std::uint64_t c0 = crc, c1 = 0, c2 = 0;
    const unsigned char* end = p + block;
    while (p < end) {
      std::uint64_t w0, w1, w2;
      std::memcpy(&w0, p, 8);
      std::memcpy(&w1, p + block, 8);
      std::memcpy(&w2, p + 2 * block, 8);
      c0 = _mm_crc32_u64(c0, w0);
      c1 = _mm_crc32_u64(c1, w1);
      c2 = _mm_crc32_u64(c2, w2);
      p += 8;
    }
    crc = shift.apply(shift.apply(static_cast<std::uint32_t>(c0)) ^
                      static_cast<std::uint32_t>(c1)) ^
          static_cast<std::uint32_t>(c2);
    p += 2 * block;
    n -= 3 * block;
  }
  return crc;
}
#endif

#if defined(__x86_64__)
// Where the processor multiplies polynomials 512 bits at a time (VPCLMULQDQ with AVX-512),
// long stretches are folded instead: the CRC instruction is then the limit no more. Four
// accumulators of four 128-bit lanes each take 256 bytes per round; each lane is carried 256
// bytes forward by two carry-less products with x^n mod P, which keeps it congruent to the
// bytes it stands for. The 256 bytes left are then run through the CRC instruction like data.
constexpr std::size_t kFoldBlock = 256;
constexpr std::size_t kFoldAtLeast = 4 * kFoldBlock;

// x^n mod P with bit d standing for x^d, moved to the layout the products need: a lane's
// first 64 bits hold the higher powers, bit i standing for x^(63-i).
std::uint64_t foldConstant(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) r = (r << 1) ^ ((r & 0x80000000u) ? 0x1EDC6F41u : 0u);
  std::uint64_t reflected = 0;
  for (int d = 0; d < 32; ++d) {
    if (r & (1u << d)) reflected |= std::uint64_t(1) << (63 - d);
  }
  return reflected;
}

// One lane group carried forward by kFoldBlock bytes, the next group of data added.
__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i foldOnce(__m512i x, __m512i k,
                                                                      const unsigned char* next) {
  const __m512i high = _mm512_clmulepi64_epi128(x, k, 0x00);
  const __m512i low = _mm512_clmulepi64_epi128(x, k, 0x11);
  return _mm512_ternarylogic_epi64(high, low, _mm512_loadu_si512(next), 0x96);
}

__attribute__((target("avx512f,vpclmulqdq"))) std::uint32_t foldedUpdate(
    std::uint32_t crc, const unsigned char*& p, std::size_t& n) {
  // A carry-less product of two such 64-bit values stands one power lower than the lane it
  // is added to: hence the distances less one.
  static const std::uint64_t kHigh = foldConstant(8 * kFoldBlock + 63);
  static const std::uint64_t kLow = foldConstant(8 * kFoldBlock - 1);
  const __m512i k = _mm512_set_epi64(static_cast<long long>(kLow), static_cast<long long>(kHigh),
                                     static_cast<long long>(kLow), static_cast<long long>(kHigh),
                                     static_cast<long long>(kLow), static_cast<long long>(kHigh),
                                     static_cast<long long>(kLow), static_cast<long long>(kHigh));
  __m512i x0 = _mm512_loadu_si512(p);
  __m512i x1 = _mm512_loadu_si512(p + 64);
  __m512i x2 = _mm512_loadu_si512(p + 128);
  __m512i x3 = _mm512_loadu_si512(p + 192);
  // The register taken in is the same as its bits added to the first four bytes.
  x0 = _mm512_xor_si512(x0, _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
  p += kFoldBlock;
  n -= kFoldBlock;
  while (n >= kFoldBlock) {
    x0 = foldOnce(x0, k, p);
    x1 = foldOnce(x1, k, p + 64);
    x2 = foldOnce(x2, k, p + 128);
    x3 = foldOnce(x3, k, p + 192);
    p += kFoldBlock;
    n -= kFoldBlock;
  }
  alignas(64) unsigned char folded[kFoldBlock];
  _mm512_store_si512(folded, x0);
  _mm512_store_si512(folded + 64, x1);
  _mm512_store_si512(folded + 128, x2);
  _mm512_store_si512(folded + 192, x3);
  return hardwareLane(0, folded, kFoldBlock);
}

bool hasFolding() {
  static const bool supported =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  return supported;
}
#endif

std::uint32_t hardwareUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) {
#if defined(__x86_64__)
  if (n >= kFoldAtLeast && hasFolding()) crc = foldedUpdate(crc, p, n);
  static const ZeroShift longShift(kLongBlock);
  static const ZeroShift shortShift(kShortBlock);
  crc = threeLanes(crc, p, n, kLongBlock, longShift);
  crc = threeLanes(crc, p, n, kShortBlock, shortShift);
#endif
  return hardwareLane(crc, p, n);
}

bool hasHardware() {
  static const bool supported = __builtin_cpu_supports("sse4.2");
  return supported;
}
#endif

}  // namespace

std::uint32_t crc32cTable(std::uint32_t crc, const void* data, std::size_t length) {
  return ~tableUpdate(~crc, static_cast<const unsigned char*>(data), length);
}

std::uint32_t crc32c(std::uint32_t crc, const void* data, std::size_t length) {
#ifdef CRC32C_X86
  if (hasHardware()) return ~hardwareUpdate(~crc, static_cast<const unsigned char*>(data), length);
#endif
  return crc32cTable(crc, data, length);
}

bool crc32cUsesHardware() {
#ifdef CRC32C_X86
  return hasHardware();
#else
  return false;
#endif
}
