// Drive letters of the logical drive map, the boot drive value, and the free-space text.
// Pure: no OS/2 call.
#ifndef VELMOR_DRIVE_MAP_H
#define VELMOR_DRIVE_MAP_H

#include <cstdint>
#include <string>

namespace velmor {

// The letters of the set bits 0 (A:) to 25 (Z:), in ascending order.
std::string driveLettersFromMap(std::uint32_t driveMap);

// True when `letter` is "A".."Z" and its bit is set in the map.
bool driveInMap(std::uint32_t driveMap, char letter);

// QSV_BOOT_DRIVE counts A: as 1.
char bootDriveLetter(std::uint32_t bootDriveValue);

// The exact product of the three counts as decimal digits without sign or separator;
// "0" for nothing free. Exact for every 32-bit input, beyond what a double holds.
std::string freeSpaceDigits(std::uint32_t bytesPerSector, std::uint32_t sectorsPerUnit,
                            std::uint32_t unitsAvailable);

}  // namespace velmor

#endif
