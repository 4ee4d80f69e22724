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
__attribute__((target("sse4.2"))) std::uint32_t hardwareUpdate(std::uint32_t crc,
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
