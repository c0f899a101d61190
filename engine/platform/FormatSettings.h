// The one set of number, date and time formats that the whole system shares: the SQL layer
// (date parameters, conversions between text and dates), the filter language and the application
// all write and read text through these settings, so text written by one is read back by another.
//
// Dates are day numbers ("serials") counted from 30 December 1899 (day 0) with the time of day as
// the fraction; a day before that date is negative and its time is still added away from zero
// (-1.25 is 29 December 1899, 06:00), as the engine's stored dates expect.
//
// Defaults (chosen to read back unambiguously and to be independent of the host's locale):
//   short date format  "yyyy/mm/dd"   date separator  '-'   (so 2007-03-05)
//   long time format   "hh:nn:ss"     time separator  ':'
//   decimal separator  '.'
//   month and day names in English ("January", "Jan", "Sunday", "Sun").
// Format patterns use the letters y, m, d, h, n (minutes), s and z (milliseconds), each once or
// repeated for a zero-padded field ("yyyy", "yy", "mm", "m", ...), "/" for the date separator,
// ":" for the time separator; text in single or double quotes and any other character stand
// for themselves. A two-digit year reads 00 to 29 as 2000 to 2029 and 30 to 99 as 1930 to 1999.
//
// The settings are process-wide and guarded by a lock; GetFormatSettings returns a copy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TFormatSettings {
  std::string ShortDateFormat = "yyyy/mm/dd";
  char DateSeparator = '-';
  std::string LongTimeFormat = "hh:nn:ss";
  char TimeSeparator = ':';
  char DecimalSeparator = '.';
  // January first.
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Sunday first.
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
};

// The shared settings (a copy) and their replacement.
TFormatSettings GetFormatSettings();
void SetFormatSettings(const TFormatSettings& settings);

// Calendar arithmetic on day serials (proleptic Gregorian calendar, years 1 to 9999).
namespace datetime {

constexpr int64_t kMsPerDay = 86400000;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// False when the date is not a valid calendar date.
bool TryEncodeDate(int year, int month, int day, int32_t& serial);
bool TryEncodeTime(int hour, int minute, int second, int msec, double& fraction);
// serial of a date plus a time fraction (0 <= fraction < 1), honouring the negative-day rule.
double ComposeDateTime(int32_t dateSerial, double timeFraction);

struct TDateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
  int dayOfWeek = 7;  // 1 = Sunday ... 7 = Saturday
  int dayOfYear = 364;
};
// Splits a serial into its parts, rounded to the millisecond. False when the serial is outside
// the years 1 to 9999 or not a finite number.
bool TryDecode(double serial, TDateTimeParts& parts);

}  // namespace datetime

// Text forms under the given settings. Format* raise nothing; a serial that cannot be decoded
// gives an empty text. TryParse* accept surrounding blanks and answer false for anything else
// that does not match the format.
std::string FormatDateTimeWith(std::string_view pattern, double serial, const TFormatSettings& fs);
bool TryParseDateTimeWith(std::string_view pattern, std::string_view text, const TFormatSettings& fs,
                          double& serial);

std::string FormatDate(double serial, const TFormatSettings& fs);
std::string FormatTime(double serial, const TFormatSettings& fs);
// The date, then a blank and the time unless the time is midnight.
std::string FormatDateTime(double serial, const TFormatSettings& fs);
bool TryParseDate(std::string_view text, const TFormatSettings& fs, double& serial);
bool TryParseTime(std::string_view text, const TFormatSettings& fs, double& serial);
// A date, optionally followed by blanks and a time; or a time alone.
bool TryParseDateTime(std::string_view text, const TFormatSettings& fs, double& serial);

// Floating-point text with the settings' decimal separator: the shortest form that reads back to
// the same double. Parsing accepts an optional sign, digits with one decimal separator and an
// optional exponent, and nothing else.
std::string FormatFloat(double value, const TFormatSettings& fs);
bool TryParseFloat(std::string_view text, const TFormatSettings& fs, double& value);
