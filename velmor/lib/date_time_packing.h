// Packs the six date and time fields of the Java side into the OS/2 FDATE and FTIME words.
// Pure: no OS/2 call.
#ifndef VELMOR_DATE_TIME_PACKING_H
#define VELMOR_DATE_TIME_PACKING_H

#include <cstdint>

namespace velmor {

// FDATE: day in bits 0-4, month in bits 5-8, years since 1980 in bits 9-15. Each field keeps
// only its low bits (a day of 33 becomes 1); nothing is range-checked.
std::uint16_t packDate(std::int32_t day, std::int32_t month, std::int32_t year);

// FTIME: two-second count in bits 0-4, minutes in bits 5-10, hours in bits 11-15.
std::uint16_t packTime(std::int32_t hours, std::int32_t minutes, std::int32_t twoSeconds);

}  // namespace velmor

#endif
