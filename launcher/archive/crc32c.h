// CRC-32C (Castagnoli), the digest of the archive's checksum list.
//
// Uses the processor's CRC instruction where there is one (x86 SSE 4.2, chosen at run time)
// and a table otherwise; both give the same value. Thread-safe: the table is built once.
#ifndef LAUNCHER_ARCHIVE_CRC32C_H
#define LAUNCHER_ARCHIVE_CRC32C_H

#include <cstddef>
#include <cstdint>

// Continues a CRC-32C: pass 0 for the first piece, then the value returned for each next
// piece. crc32c(0, "123456789", 9) is 0xE3069283.
std::uint32_t crc32c(std::uint32_t crc, const void* data, std::size_t length);

// The same with the table only, whatever the processor offers (for tests and benchmarks).
std::uint32_t crc32cTable(std::uint32_t crc, const void* data, std::size_t length);

// True when crc32c uses the processor's instruction.
bool crc32cUsesHardware();

#endif  // LAUNCHER_ARCHIVE_CRC32C_H
