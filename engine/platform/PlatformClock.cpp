// The clock; see PlatformClock.h.
#include "engine/platform/PlatformClock.h"

#include <cmath>
#include <ctime>

namespace platform {
namespace {

// Days from 30 December 1899 to 1 January 1970.
constexpr double kDayNumberUnixEpoch = 25569.0;

// Offset of local time from UTC at the given UTC second, in seconds.
long LocalOffsetAt(time_t utc) {
  struct tm local {};
  localtime_r(&utc, &local);
  return local.tm_gmtoff;
}

}  // namespace

int64_t UnixSecondsToFileTime(int64_t seconds) {
  // The shift comes first because it is in seconds, so second 0 gives 116444736000000000 ticks.
  return (seconds + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond;
}

int64_t FileTimeToUnixSeconds(int64_t fileTime) {
  // Floor division so times before 1970 round down as well.
  int64_t q = fileTime / kFileTimeTicksPerSecond;
  // C++ division truncates toward zero, so a negative remainder needs one more step down: -1 tick
  // gives q 0 and remainder -1, hence q -1.
  if (fileTime % kFileTimeTicksPerSecond < 0) --q;
  return q - kFileTimeUnixEpochSeconds;
}

int64_t NowFileTime() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return UnixSecondsToFileTime(ts.tv_sec) + ts.tv_nsec / 100;
}

// Packs local fields by shifting. 15 March 2024, 13:45:31 gives date 44<<9 | 3<<5 | 15 = 0x586F
// and time 13<<11 | 45<<5 | 15 = 0x6DAF; the odd second is dropped, so it reads back as 13:45:30.
uint32_t FileTimeToLocalDosDateTime(int64_t fileTime) {
  time_t utc = static_cast<time_t>(FileTimeToUnixSeconds(fileTime));
  struct tm local {};
  localtime_r(&utc, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) return (0u << 25) | (1u << 21) | (1u << 16);  // 1 January 1980, 00:00:00
  // The latest value the format holds, 31 December 2107 23:59:58, as the 29 stands for 58 seconds.
  if (year > 2107) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) | (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                        static_cast<uint32_t>(local.tm_mday);
  const uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) | (static_cast<uint32_t>(local.tm_min) << 5) |
                        static_cast<uint32_t>(local.tm_sec / 2);
  return (date << 16) | time;
}

uint32_t NowLocalDosDateTime() { return FileTimeToLocalDosDateTime(NowFileTime()); }

int64_t DosDateTimeToFileTime(uint32_t dos) {
  const uint32_t date = dos >> 16;
  const uint32_t time = dos & 0xFFFF;
  struct tm local {};
  local.tm_year = static_cast<int>((date >> 9) & 0x7F) + 80;
  local.tm_mon = static_cast<int>((date >> 5) & 0x0F) - 1;
  local.tm_mday = static_cast<int>(date & 0x1F);
  local.tm_hour = static_cast<int>((time >> 11) & 0x1F);
  local.tm_min = static_cast<int>((time >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(time & 0x1F) * 2;
  // The bit fields can hold more than a clock shows: month 0 becomes -1 here, and a seconds field
  // of 30 or 31 becomes 60 or 62.
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 || local.tm_min > 59 ||
      local.tm_sec > 59)
    return 0;
  // Lets mktime work out whether daylight saving applies; 0 would read summer times as standard
  // time.
  local.tm_isdst = -1;
  const time_t utc = mktime(&local);
  if (utc == static_cast<time_t>(-1)) return 0;
  return UnixSecondsToFileTime(utc);
}

double FileTimeToDayNumber(int64_t fileTime) {
  const int64_t seconds = FileTimeToUnixSeconds(fileTime);
  // Never negative, because the seconds were rounded down; it is the part of a second that the day
  // fraction must still carry.
  const int64_t ticks = fileTime - UnixSecondsToFileTime(seconds);
  const double localSeconds = static_cast<double>(seconds + LocalOffsetAt(static_cast<time_t>(seconds))) +
                              static_cast<double>(ticks) / kFileTimeTicksPerSecond;
  return kDayNumberUnixEpoch + localSeconds / 86400.0;
}

int64_t DayNumberToFileTime(double dayNumber) {
  // A day number carries about a microsecond of precision; it is read to the millisecond.
  const double localMs = std::round((dayNumber - kDayNumberUnixEpoch) * 86400000.0);
  const int64_t ms = static_cast<int64_t>(localMs);
  int64_t whole = ms / 1000;
  int64_t rest = ms % 1000;
  // Keeps the millisecond part in 0..999 for instants before 1970: -1500 ms splits into -1 and
  // -500, then becomes -2 and 500.
  if (rest < 0) {
    rest += 1000;
    --whole;
  }
  // Local to UTC: the offset at the guessed UTC instant, corrected once for a DST change.
  int64_t utc = whole - LocalOffsetAt(static_cast<time_t>(whole));
  // Suppose the offset goes from +1 h to +2 h at 01:00 UTC. Local 01:30 is first looked up as
  // 01:30 UTC, giving +2 h and 23:30; the offset there is +1 h, which gives the right 00:30.
  utc = whole - LocalOffsetAt(static_cast<time_t>(utc));
  return UnixSecondsToFileTime(utc) + rest * 10000;
}

double NowDayNumber() { return FileTimeToDayNumber(NowFileTime()); }

uint64_t TickCountMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// A coarse reading can lag a TickCountMs value taken just before it, so an unsigned difference
// between the two can wrap.
uint64_t CoarseTickCountMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace platform
