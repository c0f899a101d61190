// Shared number, date and time formats; see FormatSettings.h.
#include "engine/platform/FormatSettings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Converts dates, times and floating-point numbers to text and back under a given TFormatSettings.
// WalkPattern cuts a pattern into items for both FormatDateTimeWith and TryParseDateTimeWith, so
// writing and reading share one view of a pattern. Between text and serial stand TryDecode and
// TryEncodeDate, built on a pair of day-count conversions. The shared settings are reached through
// GetFormatSettings and SetFormatSettings under one mutex; the other functions work on the
// settings passed in.
std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

// A local static is built on first use, so it is ready even for a caller that runs during static
// initialisation. Use the reference only while holding SettingsLock.
TFormatSettings& SettingsStore() {
  static TFormatSettings settings;
  return settings;
}

// Days since 1 March of year 0 style civil conversion (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, which puts the leap day at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are shifted to get the floor: -1 gives (-1 -
  // 399) / 400 = -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * months + 2) / 5 gives the days before a month counted from March: 0 for March, 155 / 5
  // = 31 for April.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days. Subtracting 719468 makes 1 January 1970 day 0, so 30 December 1899
  // is -25569.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. For z = 0: era 4, doe 135080, yoe 369, doy 306 and mp 10, which is
// 1 January, and the last line raises 1969 to 1970.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
  // 400-year era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

const int64_t kEpoch = DaysFromCivil(1899, 12, 30);
// The serials of the first and last supported days, -693593 and 2958465.
const int64_t kFirstSerial = DaysFromCivil(1, 1, 1) - DaysFromCivil(1899, 12, 30);
const int64_t kLastSerial = DaysFromCivil(9999, 12, 31) - DaysFromCivil(1899, 12, 30);

// Changes ASCII letters only and ignores the locale, so accented letters in month or day names
// must match exactly.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool IsPatternLetter(char c) {
  switch (Upper(c)) {
    case 'Y': case 'M': case 'D': case 'H': case 'N': case 'S': case 'Z': return true;
    default: return false;
  }
}

// One element of a format pattern: a field letter repeated count times, or literal text.
struct PatternItem {
  char letter = 0;  // upper-case field letter, 0 for literal text
  int count = 0;
  std::string literal;
};

template <typename F>
void WalkPattern(std::string_view pattern, const TFormatSettings& fs, F&& each) {
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    PatternItem item;
    if (IsPatternLetter(c)) {
      // A run ignores case, so "yyYY" is one item of count 4.
      item.letter = Upper(c);
      size_t j = i;
      while (j < pattern.size() && Upper(pattern[j]) == item.letter) ++j;
      item.count = static_cast<int>(j - i);
      i = j;
    } else if (c == '\'' || c == '"') {
      size_t j = pattern.find(c, i + 1);
      // A quote that is never closed takes the rest of the pattern as literal text.
      if (j == std::string_view::npos) j = pattern.size();
      item.literal = std::string(pattern.substr(i + 1, j - i - 1));
      i = j < pattern.size() ? j + 1 : j;
    } else {
      // Separators are replaced here alone, so a quoted "/" stays a slash.
      item.literal = std::string(1, c == '/' ? fs.DateSeparator : c == ':' ? fs.TimeSeparator : c);
      ++i;
    }
    each(item);
  }
}

// The width is a minimum: 5 at width 2 gives "05", 12 at width 1 gives "12".
void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads between 1 and maxDigits decimal digits at pos.
bool ReadDigits(std::string_view text, size_t& pos, int maxDigits, int& value, int* digitsRead = nullptr) {
  int n = 0;
  value = 0;
  // The digit limit lets fields stand without separators: "20070305" under "yyyymmdd" splits into
  // 2007, 03 and 05.
  while (n < maxDigits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    ++n;
  }
  if (digitsRead) *digitsRead = n;
  return n > 0;
}

bool MatchName(std::string_view text, size_t& pos, const std::string* names, size_t count, int& index) {
  size_t best = 0;
  for (size_t k = 0; k < count; ++k) {
    const std::string& name = names[k];
    // The longest matching name wins, so a name that begins another cannot hide it; of equal
    // lengths the first is kept. Empty names are skipped, as they would match anywhere.
    if (name.empty() || name.size() <= best || pos + name.size() > text.size()) continue;
    if (EqualNoCase(text.substr(pos, name.size()), name)) {
      best = name.size();
      index = static_cast<int>(k);
    }
  }
  if (best == 0) return false;
  pos += best;
  return true;
}

}  // namespace

TFormatSettings GetFormatSettings() {
  std::lock_guard<std::mutex> guard(SettingsLock());
  // The copy is complete before the guard releases the lock.
  return SettingsStore();
}

void SetFormatSettings(const TFormatSettings& settings) {
  std::lock_guard<std::mutex> guard(SettingsLock());
  SettingsStore() = settings;
}

namespace datetime {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An invalid month has 0 days, so no day number can fit it.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, int32_t& serial) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  // 1 January 1900 gives 2. The checks above keep the result well within 32 bits, and serial is
  // untouched on failure.
  serial = static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& fraction) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  // 18:00 is 64800000 / 86400000 = 0.75. Hour 24 and second 60 are refused, so the fraction stays
  // below 1.
  fraction = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / static_cast<double>(kMsPerDay);
  return true;
}

double ComposeDateTime(int32_t dateSerial, double timeFraction) {
  return dateSerial >= 0 ? dateSerial + timeFraction : dateSerial - timeFraction;
}

bool TryDecode(double serial, TDateTimeParts& parts) {
  // A rough check that keeps the cast below in range. The extra day admits times on the last day,
  // such as 2958465.75; the exact check follows after rounding.
  if (!std::isfinite(serial) || serial < static_cast<double>(kFirstSerial) - 1 ||
      serial > static_cast<double>(kLastSerial) + 1)
    return false;
  // Truncation goes toward zero and the time is the distance from there: -1.25 is day -1 and 0.25.
  // A serial of -0.25 therefore reads the same as 0.25.
  int64_t day = static_cast<int64_t>(std::trunc(serial));
  int64_t ms = std::llround(std::fabs(serial - static_cast<double>(day)) * static_cast<double>(kMsPerDay));
  // Rounding can fill the whole day: 2.9999999999 gives 86400000 ms, which must become day 3 at
  // 00:00 rather than hour 24.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    day += serial < 0 ? -1 : 1;
  }
  if (day < kFirstSerial || day > kLastSerial) return false;
  CivilFromDays(day + kEpoch, parts.year, parts.month, parts.day);
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.msec = static_cast<int>(ms % 1000);
  // Day 0 was a Saturday: (0 + 7 + 6) % 7 + 1 = 7. Adding 7 keeps the remainder of a negative day
  // from going below zero.
  parts.dayOfWeek = static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
  parts.dayOfYear = static_cast<int>(DaysFromCivil(parts.year, static_cast<unsigned>(parts.month),
                                                   static_cast<unsigned>(parts.day)) -
                                     DaysFromCivil(parts.year, 1, 1)) + 1;
  return true;
}

}  // namespace datetime

std::string FormatDateTimeWith(std::string_view pattern, double serial, const TFormatSettings& fs) {
  datetime::TDateTimeParts p;
  if (!datetime::TryDecode(serial, p)) return {};
  std::string out;
  WalkPattern(pattern, fs, [&](const PatternItem& it) {
    switch (it.letter) {
      case 0: out += it.literal; break;
      // Three or more letters write four digits.
      case 'Y': if (it.count <= 2) AppendNumber(out, p.year % 100, 2); else AppendNumber(out, p.year, 4); break;
      case 'M':
        // One or two letters give the number, three the short name, four or more the long name.
        if (it.count <= 2) AppendNumber(out, p.month, it.count);
        else out += (it.count == 3 ? fs.ShortMonthNames : fs.LongMonthNames)[p.month - 1];
        break;
      case 'D':
        if (it.count <= 2) AppendNumber(out, p.day, it.count);
        else out += (it.count == 3 ? fs.ShortDayNames : fs.LongDayNames)[p.dayOfWeek - 1];
        break;
      case 'H': AppendNumber(out, p.hour, it.count >= 2 ? 2 : 1); break;
      case 'N': AppendNumber(out, p.minute, it.count >= 2 ? 2 : 1); break;
      case 'S': AppendNumber(out, p.second, it.count >= 2 ? 2 : 1); break;
      // 5 ms is "5" for one letter and "005" for more.
      case 'Z': AppendNumber(out, p.msec, it.count >= 2 ? 3 : 1); break;
    }
  });
  return out;
}

bool TryParseDateTimeWith(std::string_view pattern, std::string_view text, const TFormatSettings& fs,
                          double& serial) {
  text = Trim(text);
  size_t pos = 0;
  bool ok = true, sawDate = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
  bool haveYear = false, haveMonth = false, haveDay = false;
  WalkPattern(pattern, fs, [&](const PatternItem& it) {
    // The walk cannot be stopped from inside, so after a failure the remaining items are skipped.
    if (!ok) return;
    int digits = 0;
    switch (it.letter) {
      case 0:
        if (it.literal == " ") {  // one blank in a pattern matches any run of blanks
          if (pos >= text.size() || text[pos] != ' ') { ok = false; return; }
          while (pos < text.size() && text[pos] == ' ') ++pos;
        } else if (text.substr(pos, it.literal.size()) == it.literal) {
          // Literal text must match exactly, including case.
          pos += it.literal.size();
        } else {
          ok = false;
        }
        break;
      case 'Y':
        sawDate = haveYear = true;
        if (!ReadDigits(text, pos, it.count <= 2 ? 2 : 4, year, &digits)) { ok = false; return; }
        // The century is added for "y" and "yy" only; "07" under "yyyy" stays year 7.
        if (digits <= 2 && it.count <= 2) year += year < 30 ? 2000 : 1900;
        break;
      case 'M':
        sawDate = haveMonth = true;
        if (it.count <= 2) {
          // Either pattern width accepts one or two digits, so "3" matches "mm".
          ok = ReadDigits(text, pos, 2, month);
        } else {
          int index = 0;
          const auto& names = it.count == 3 ? fs.ShortMonthNames : fs.LongMonthNames;
          ok = MatchName(text, pos, names.data(), names.size(), index);
          month = index + 1;
        }
        break;
      case 'D':
        if (it.count <= 2) {
          sawDate = haveDay = true;
          ok = ReadDigits(text, pos, 2, day);
        } else {
          int index = 0;
          const auto& names = it.count == 3 ? fs.ShortDayNames : fs.LongDayNames;
          // A day name must be a known one, but it is not compared with the date and does not
          // count as a date field.
          ok = MatchName(text, pos, names.data(), names.size(), index);
        }
        break;
      case 'H': ok = ReadDigits(text, pos, 2, hour); break;
      case 'N': ok = ReadDigits(text, pos, 2, minute); break;
      case 'S': ok = ReadDigits(text, pos, 2, second); break;
      // The digits are a count of milliseconds, not a decimal fraction: "5" is 5 ms.
      case 'Z': ok = ReadDigits(text, pos, 3, msec); break;
    }
  });
  // Text left over after the last pattern item is a failure.
  if (!ok || pos != text.size()) return false;
  int32_t date = 0;
  // Without date fields the day stays 0, so "06:00:00" gives 0.25. Once one is present, year,
  // month and day are all required.
  if (sawDate) {
    if (!haveYear || !haveMonth || !haveDay) return false;
    if (!datetime::TryEncodeDate(year, month, day, date)) return false;
  }
  double time = 0;
  if (!datetime::TryEncodeTime(hour, minute, second, msec, time)) return false;
  serial = datetime::ComposeDateTime(date, time);
  return true;
}

std::string FormatDate(double serial, const TFormatSettings& fs) {
  return FormatDateTimeWith(fs.ShortDateFormat, serial, fs);
}

std::string FormatTime(double serial, const TFormatSettings& fs) {
  return FormatDateTimeWith(fs.LongTimeFormat, serial, fs);
}

std::string FormatDateTime(double serial, const TFormatSettings& fs) {
  datetime::TDateTimeParts p;
  if (!datetime::TryDecode(serial, p)) return {};
  std::string text = FormatDate(serial, fs);
  // Tested on the decoded parts, so a time that rounds to 0 ms counts as midnight.
  if (p.hour || p.minute || p.second || p.msec) text += " " + FormatTime(serial, fs);
  return text;
}

bool TryParseDate(std::string_view text, const TFormatSettings& fs, double& serial) {
  return TryParseDateTimeWith(fs.ShortDateFormat, text, fs, serial);
}

bool TryParseTime(std::string_view text, const TFormatSettings& fs, double& serial) {
  return TryParseDateTimeWith(fs.LongTimeFormat, text, fs, serial);
}

bool TryParseDateTime(std::string_view text, const TFormatSettings& fs, double& serial) {
  text = Trim(text);
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos)
    return TryParseDate(text, fs, serial) || TryParseTime(text, fs, serial);
  double date = 0, time = 0;
  // Further blanks before the time are trimmed by TryParseTime. Results go to locals, so serial
  // stays untouched if either part fails.
  if (!TryParseDate(text.substr(0, blank), fs, date) || !TryParseTime(text.substr(blank + 1), fs, time))
    return false;
  serial = date >= 0 ? date + time : date - time;
  return true;
}

std::string FormatFloat(double value, const TFormatSettings& fs) {
  char buf[64];
  // The shortest form of a double needs at most 24 characters, so the buffer suffices. Very large
  // values come with an exponent, such as "1e+300", which TryParseFloat reads.
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, res.ptr);
  if (fs.DecimalSeparator != '.')
    for (char& c : text)
      if (c == '.') c = fs.DecimalSeparator;
  return text;
}

bool TryParseFloat(std::string_view text, const TFormatSettings& fs, double& value) {
  text = Trim(text);
  // The number is rebuilt with '.' because from_chars knows no other separator. With ',' as
  // separator, "-1,5E3" becomes "-1.5e3" and gives -1500.
  std::string plain;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  bool digits = false, separator = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      plain += c;
      digits = true;
    } else if (c == fs.DecimalSeparator && !separator) {
      plain += '.';
      separator = true;
    } else {
      // A second separator also stops here and then fails as leftover text.
      break;
    }
  }
  // ".5" and "5." pass, a lone separator or sign does not.
  if (!digits) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    bool expDigits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      plain += text[i];
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  if (i != text.size()) return false;
  const char* first = plain.c_str();
  // from_chars refuses a leading '+', though it accepts one in the exponent.
  if (*first == '+') ++first;
  const auto res = std::from_chars(first, plain.c_str() + plain.size(), value);
  // A value too large for a double, such as "1e999", is reported through ec and refused.
  return res.ec == std::errc() && res.ptr == plain.c_str() + plain.size() && std::isfinite(value);
}
