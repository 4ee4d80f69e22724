/*
 * Masks each field to its width before shifting, so an oversized value can't spill into the next
 * field when the parts are joined with OR.
 */
#include "date_time_packing.h"

namespace velmor {

namespace {
// Masking happens on the unsigned form, so negative input is well defined: -1 with 5 bits gives
// 31.
std::uint16_t lowBits(std::int32_t value, unsigned bits, unsigned shift) {
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(value) & ((1u << bits) - 1u))
                                    << shift);
}
}  // namespace

std::uint16_t packDate(std::int32_t day, std::int32_t month, std::int32_t year) {
  return static_cast<std::uint16_t>(lowBits(day, 5, 0) | lowBits(month, 4, 5) |
                                    lowBits(year, 7, 9));
}

std::uint16_t packTime(std::int32_t hours, std::int32_t minutes, std::int32_t twoSeconds) {
  return static_cast<std::uint16_t>(lowBits(twoSeconds, 5, 0) | lowBits(minutes, 6, 5) |
                                    lowBits(hours, 5, 11));
}

}  // namespace velmor
