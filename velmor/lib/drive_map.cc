/*
 * Turns drive numbers and bit maps into letters, and multiplies three disk figures into a decimal
 * string without 64-bit overflow.
 */
#include "drive_map.h"

#include <vector>

namespace velmor {

// Bit 0 is A, so a map of 0xD gives "ACD".
std::string driveLettersFromMap(std::uint32_t driveMap) {
  std::string letters;
  for (int bit = 0; bit < 26; ++bit) {
    if (driveMap & (1u << bit)) {
      letters += static_cast<char>('A' + bit);
    }
  }
  return letters;
}

// The range check keeps the shift within 0 to 25; lower-case letters give false.
bool driveInMap(std::uint32_t driveMap, char letter) {
  if (letter < 'A' || letter > 'Z') {
    return false;
  }
  return (driveMap & (1u << (letter - 'A'))) != 0;
}

// Value 3 gives 'C'.
char bootDriveLetter(std::uint32_t bootDriveValue) {
  return static_cast<char>(bootDriveValue + 0x40);
}

std::string freeSpaceDigits(std::uint32_t bytesPerSector, std::uint32_t sectorsPerUnit,
                            std::uint32_t unitsAvailable) {
  // Little-endian limbs of base 10^9; a 96-bit product needs at most four.
  const std::uint32_t base = 1000000000u;
  std::vector<std::uint32_t> limbs{1};
  for (std::uint32_t factor : {bytesPerSector, sectorsPerUnit, unitsAvailable}) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t value = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(value % base);
      carry = value / base;
    }
    // The carry can exceed the base, so more than one limb may be added.
    while (carry != 0) {
      limbs.push_back(static_cast<std::uint32_t>(carry % base));
      carry /= base;
    }
  }
  // A zero factor leaves zero limbs; one is kept to print "0".
  while (limbs.size() > 1 && limbs.back() == 0) {
    limbs.pop_back();
  }
  std::string digits = std::to_string(limbs.back());
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::string part = std::to_string(limbs[i]);
    // Inner limbs need their leading zeros: 4 and 96000000 print as "4096000000".
    digits += std::string(9 - part.size(), '0') + part;
  }
  return digits;
}

}  // namespace velmor
