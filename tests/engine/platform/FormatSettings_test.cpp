// Tests of the shared format settings: day serial arithmetic, and dates, times and numbers written
// and read back under default and changed settings.
#include "engine/platform/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pairs a calendar date with its expected day serial, so that one row checks both directions,
// encoding and decoding.
struct DateCase {
  int year, month, day;
  int32_t serial;
};

TEST(FormatSettingsTest, DaySerialsCountFrom30December1899) {
  // Day 0 is 30 December 1899 and 31 December is day 1, which makes 1 January 1900 day 2. The
  // other rows cover a leap day in a century year, the first day of year 1, the last day of 9999
  // and a day before zero.
  const DateCase cases[] = {
      {1899, 12, 30, 0},  {1900, 1, 1, 2},     {2007, 1, 1, 39083},  {2000, 2, 29, 36585},
      {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
  };
  for (const DateCase& c : cases) {
    // 12345 matches no row, so an encode that returned true without storing a result would fail
    // even on the row whose serial is 0.
    int32_t serial = 12345;
    ASSERT_TRUE(datetime::TryEncodeDate(c.year, c.month, c.day, serial)) << c.year;
    EXPECT_EQ(serial, c.serial) << c.year << "-" << c.month << "-" << c.day;
    datetime::TDateTimeParts p;
    ASSERT_TRUE(datetime::TryDecode(serial, p));
    EXPECT_EQ(p.year, c.year);
    EXPECT_EQ(p.month, c.month);
    EXPECT_EQ(p.day, c.day);
  }
  int32_t serial = 0;
  // 2007 is no leap year, and neither is 1900, which divides by 100 but not by 400. Year 0 and
  // month 13 are out of range.
  EXPECT_FALSE(datetime::TryEncodeDate(2007, 2, 29, serial));
  EXPECT_FALSE(datetime::TryEncodeDate(1900, 2, 29, serial));
  EXPECT_FALSE(datetime::TryEncodeDate(0, 1, 1, serial));
  EXPECT_FALSE(datetime::TryEncodeDate(2007, 13, 1, serial));
}

TEST(FormatSettingsTest, DecodeSplitsTimeAndWeekday) {
  datetime::TDateTimeParts p;
  ASSERT_TRUE(datetime::TryDecode(39083.75, p));  // Monday, 1 January 2007, 18:00
  EXPECT_EQ(p.hour, 18);
  // Weekdays count from Sunday as 1, so Monday is 2.
  EXPECT_EQ(p.dayOfWeek, 2);
  EXPECT_EQ(p.dayOfYear, 1);
  // Before day 0 the time is still counted away from zero: -1.25 is 29 December 1899, 06:00.
  ASSERT_TRUE(datetime::TryDecode(-1.25, p));
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
  // For a negative day the time fraction is subtracted, giving -1.25; plain addition would give
  // -0.75, which is a different day.
  EXPECT_DOUBLE_EQ(datetime::ComposeDateTime(-1, 0.25), -1.25);
  // A time that rounds up to a whole day moves to the next day.
  ASSERT_TRUE(datetime::TryDecode(39083.9999999999, p));
  // The value is 1e-10 of a day short of midnight, about 9 microseconds, which is below half a
  // millisecond and so rounds up.
  EXPECT_EQ(p.day, 2);
  EXPECT_EQ(p.hour + p.minute + p.second + p.msec, 0);
  // 3e6 lies beyond 2958465, the serial of 31 December 9999.
  EXPECT_FALSE(datetime::TryDecode(3e6, p));
  EXPECT_FALSE(datetime::TryDecode(std::nan(""), p));
}

TEST(FormatSettingsTest, DefaultsWriteAndReadBack) {
  const TFormatSettings fs;
  const double when = 39146.5;  // 5 March 2007, noon
  EXPECT_EQ(FormatDate(when, fs), "2007-03-05");
  EXPECT_EQ(FormatTime(when, fs), "12:00:00");
  EXPECT_EQ(FormatDateTime(when, fs), "2007-03-05 12:00:00");
  // A serial without a fraction is written as the date alone.
  EXPECT_EQ(FormatDateTime(39146, fs), "2007-03-05");
  double back = 0;
  ASSERT_TRUE(TryParseDateTime(FormatDateTime(when, fs), fs, back));
  EXPECT_DOUBLE_EQ(back, when);
  ASSERT_TRUE(TryParseDateTime(" 2007-03-05 ", fs, back));
  EXPECT_DOUBLE_EQ(back, 39146);
  // A time without a date keeps day 0, so six hours read as 0.25.
  ASSERT_TRUE(TryParseDateTime("06:00:00", fs, back));
  EXPECT_DOUBLE_EQ(back, 0.25);
  for (const char* bad : {"2007-02-30", "2007-03-05x", "2007-3", "", "12:61:00", "2007-03-05 1200"})
    EXPECT_FALSE(TryParseDateTime(bad, fs, back)) << bad;
}

TEST(FormatSettingsTest, ChangedSettingsAreSharedAndUsedBothWays) {
  const TFormatSettings saved = GetFormatSettings();
  TFormatSettings fs;
  // The slash and colon in a pattern are placeholders: the separators set below replace them in
  // the text. Minutes are nn, since mm is the month.
  fs.ShortDateFormat = "dd/mm/yy";
  fs.DateSeparator = '.';
  fs.LongTimeFormat = "hh:nn";
  fs.TimeSeparator = '.';
  fs.DecimalSeparator = ',';
  SetFormatSettings(fs);
  const TFormatSettings shared = GetFormatSettings();
  // Restored before the first check, because a failing ASSERT leaves the test at once and would
  // otherwise pass the changed settings on to later tests.
  SetFormatSettings(saved);

  EXPECT_EQ(FormatDate(39146.75, shared), "05.03.07");
  EXPECT_EQ(FormatTime(39146.75, shared), "18.00");
  double back = 0;
  ASSERT_TRUE(TryParseDateTime("05.03.07 18.00", shared, back));
  EXPECT_DOUBLE_EQ(back, 39146.75);
  // The two-digit year 07 was read as 2007 above, while 30 falls in the previous century.
  ASSERT_TRUE(TryParseDate("01.01.30", shared, back));
  EXPECT_DOUBLE_EQ(back, 10959);  // 1930, not 2030
  EXPECT_EQ(FormatFloat(1.5, shared), "1,5");
  ASSERT_TRUE(TryParseFloat("-1,25e2", shared, back));
  EXPECT_DOUBLE_EQ(back, -125);
  EXPECT_FALSE(TryParseFloat("1.5", shared, back));
  EXPECT_EQ(GetFormatSettings().DecimalSeparator, saved.DecimalSeparator);
}

TEST(FormatSettingsTest, FloatTextIsShortestAndStrict) {
  const TFormatSettings fs;
  EXPECT_EQ(FormatFloat(0.1, fs), "0.1");
  EXPECT_EQ(FormatFloat(1500, fs), "1500");
  double back = 0;
  ASSERT_TRUE(TryParseFloat(FormatFloat(1.0 / 3, fs), fs, back));
  // Compared exactly: the shortest text must still hold enough digits to give back the same
  // double.
  EXPECT_EQ(back, 1.0 / 3);
  ASSERT_TRUE(TryParseFloat(" +2.5 ", fs, back));
  EXPECT_EQ(back, 2.5);
  // Hexadecimal and "inf" are forms that strtod would take; here they fail, as does 1e999, which
  // overflows a double.
  for (const char* bad : {"", "-", "1e", "1.2.3", "1,5", "0x10", "inf", "1e999"})
    EXPECT_FALSE(TryParseFloat(bad, fs, back)) << bad;
}

TEST(FormatSettingsTest, NamedMonthsAndDaysInPatterns) {
  const TFormatSettings fs;
  EXPECT_EQ(FormatDateTimeWith("ddd dddd d mmm mmmm yyyy", 39146, fs), "Mon Monday 5 Mar March 2007");
  double back = 0;
  // Month names match without regard to case, but the whole name must fit: "Marsch" fails although
  // it begins with "Mar".
  ASSERT_TRUE(TryParseDateTimeWith("d mmmm yyyy", "5 march 2007", fs, back));
  EXPECT_DOUBLE_EQ(back, 39146);
  EXPECT_FALSE(TryParseDateTimeWith("d mmmm yyyy", "5 Marsch 2007", fs, back));
}

}  // namespace
