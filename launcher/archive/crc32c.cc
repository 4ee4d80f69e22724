#include "archive/crc32c.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define CRC32C_X86 1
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

std::uint32_t hardwareUpdate(std::uint32_t crc, const unsigned char* p, std::size_t n) {
#if defined(__x86_64__)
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
