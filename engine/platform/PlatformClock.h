// The clock: wall time in the forms the engine stores, and a monotonic millisecond tick.
//
//  - FILETIME: 100-ns ticks since 1 January 1601, UTC.
//  - DOS date-time: local time at 2-second resolution, date in the high 16 bits
//    (bits 25-31 year - 1980, 21-24 month, 16-20 day, 11-15 hour, 5-10 minute, 0-4 seconds / 2).
//  - Day number: days since 30 December 1899, local time, time of day as the fraction.
#pragma once

#include <cstdint>

namespace platform {

constexpr int64_t kFileTimeTicksPerSecond = 10000000;
// Seconds from 1 January 1601 to 1 January 1970.
constexpr int64_t kFileTimeUnixEpochSeconds = 11644473600LL;

int64_t NowFileTime();           // now, UTC, full resolution
uint32_t NowLocalDosDateTime();  // now, local time, 2-second resolution
double NowDayNumber();           // now, local time, as a day number with fraction
uint64_t TickCountMs();          // monotonic milliseconds since an arbitrary start
// The same clock read coarsely (a few milliseconds' resolution), far cheaper: for the record
// cache, which asks on every read.
uint64_t CoarseTickCountMs();

// Conversions. A DOS date-time is local time; FILETIME is UTC.
int64_t DosDateTimeToFileTime(uint32_t localDosDateTime);  // 0 when the value is not a valid date
uint32_t FileTimeToLocalDosDateTime(int64_t fileTime);      // clamped to 1980..2107
int64_t UnixSecondsToFileTime(int64_t seconds);
int64_t FileTimeToUnixSeconds(int64_t fileTime);
// The local time of a FILETIME as a day number, and back.
double FileTimeToDayNumber(int64_t fileTime);
int64_t DayNumberToFileTime(double dayNumber);  // to the millisecond

}  // namespace platform
