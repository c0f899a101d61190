// Tests of the TODATE / TOSTRING date format language, both ways.
#include "engine/sql/ETblDateFormat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ETblExcept.h"
#include "engine/platform/FormatSettings.h"

namespace {

// Runs date format strings in both directions, from a serial day number to text and back. Serial
// builds the expected numbers from calendar parts with the engine's own encoders, so the tables
// can name dates instead of day counts. Formatting is checked token by token against one moment,
// parsing against a tolerance, and a round trip ties the two together. Failures are checked by
// native code and message.
double Serial(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
  int32_t date = 0;
  double time = 0;
  EXPECT_TRUE(datetime::TryEncodeDate(y, m, d, date));
  EXPECT_TRUE(datetime::TryEncodeTime(h, n, s, ms, time));
  return datetime::ComposeDateTime(date, time);
}

struct FormatCase {
  const char* format;
  const char* text;
};

TEST(TDateFormaterTest, FormatsEveryToken) {
  // Monday, 5 March 2007, 13:04:09.250 (the 64th day of the year).
  const double when = Serial(2007, 3, 5, 13, 4, 9, 250);
  const FormatCase cases[] = {
      {"YYYY-MM-DD", "2007-03-05"}, {"yy", "07"},        {"Q", "1"},         {"MONTH", "March"},
      {"MON", "Mar"},               {"M", "3"},          {"RM", "III"},      {"DDD", "064"},
      {"DAY", "Monday"},            {"DY", "Mon"},       {"DW", "1"},        {"D", "5"},
      {"HH12", "01"},               {"HH", "01"},        {"HH24", "13"},     {"H12", "1"},
      {"H", "1"},                   {"H24", "13"},       {"NN", "04"},       {"N", "4"},
      {"SS", "09"},                 {"S", "9"},          {"ZZZ", "250"},     {"Z", "250"},
      {"AMPM", "PM"},
      // Quoted text is literal; elsewhere the longest name wins ("Year" is YEAR, not YY + "ar").
      {"'YYYY is' YYYY", "YYYY is 2007"}, {"Year", "2007"}, {"dd.mm.yyyy hh24:nn", "05.03.2007 13:04"},
      {"DD-MON-YYYY", "05-Mar-2007"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(TDateFormater(c.format).Format(when), c.text) << c.format;
}

TEST(TDateFormaterTest, FormatsNoonMidnightAndWeekdays) {
  // The twelve-hour clock prints the hour modulo 12, so midnight and noon both give "00" and AMPM
  // alone tells them apart.
  EXPECT_EQ(TDateFormater("HH12 AMPM").Format(Serial(2007, 3, 4, 0, 0)), "00 AM");
  EXPECT_EQ(TDateFormater("HH12 AMPM").Format(Serial(2007, 3, 4, 12, 0)), "00 PM");
  // 4 March 2007 is a Sunday: the last day counting from Monday.
  EXPECT_EQ(TDateFormater("DW DY DAY").Format(Serial(2007, 3, 4)), "7 Sun Sunday");
  // 2008 is a leap year, so its last day is number 366.
  EXPECT_EQ(TDateFormater("DDD RM").Format(Serial(2008, 12, 31)), "366 XII");
  // A serial of a billion days lies far beyond year 9999 and throws instead of printing a wrong
  // year.
  EXPECT_THROW(TDateFormater("YYYY").Format(1e9), ETblException);
}

struct ParseCase {
  const char* text;
  const char* format;
  double serial;
};

TEST(TDateFormaterTest, ParsesText) {
  // Two-digit years turn over at 30: "29" is 2029 and "30" is 1930. A text with a time alone gets
  // day 0, 30 December 1899. A quarter sets its first month, so Q = 3 gives July. The digits read
  // by ZZZ are a count of milliseconds, not a fraction: ".25" is 25 ms, not 250.
  const ParseCase cases[] = {
      {"05.03.07", "DD.MM.YY", Serial(2007, 3, 5)},
      {"12:30", "HH24:NN", Serial(1899, 12, 30, 12, 30)},
      {"5.3.2007", "D.M.YYYY", Serial(2007, 3, 5)},
      {"31.12.29", "DD.MM.YY", Serial(2029, 12, 31)},
      {"01.01.30", "DD.MM.YY", Serial(1930, 1, 1)},
      {"2007 IV 3", "YYYY RM D", Serial(2007, 4, 3)},
      {"2007 xii 3", "YYYY RM D", Serial(2007, 12, 3)},
      {"2007 3 01", "YYYY Q DD", Serial(2007, 7, 1)},
      {"05.03.2007 01:30 PM", "DD.MM.YYYY HH:NN AMPM", Serial(2007, 3, 5, 13, 30)},
      {"05.03.2007 01:30 am", "DD.MM.YYYY HH:NN AMPM", Serial(2007, 3, 5, 1, 30)},
      {"10:00:00.25", "HH24:NN:SS.ZZZ", Serial(1899, 12, 30, 10, 0, 0, 25)},
      // Tokens that only format skip their own name's length; a date part not read leaves day 0.
      {"Mar 05 2007", "MON DD YYYY", 0},
      {"xxx 2007-03-05", "DDD YYYY-MM-DD", Serial(2007, 3, 5)},
      {"1850-06-15 06:30", "YYYY-MM-DD HH24:NN", Serial(1850, 6, 15, 6, 30)},
  };
  for (const ParseCase& c : cases) {
    const double got = TDateFormater(c.format).Parse(c.text);
    // 1e-9 of a day is about 0.09 ms, so an error of one millisecond still fails.
    EXPECT_NEAR(got, c.serial, 1e-9) << c.text << " / " << c.format;
  }
}

TEST(TDateFormaterTest, ParseOfFormatGivesTheSameSerial) {
  const TDateFormater format("YYYY-MM-DD HH24:NN:SS.ZZZ");
  // The format goes down to milliseconds, so nothing is lost on the way; the values include the
  // first day of year 1, the last millisecond of year 9999 and day 0.
  for (double serial : {Serial(2007, 3, 5, 13, 4, 9, 250), Serial(1, 1, 1), Serial(9999, 12, 31, 23, 59, 59, 999),
                        Serial(1850, 6, 15, 6, 30), 0.0}) {
    EXPECT_NEAR(format.Parse(format.Format(serial)), serial, 1e-9) << format.Format(serial);
  }
}

TEST(TDateFormaterTest, ParseErrors) {
  try {
    TDateFormater("DD.MM.YYYY HH:NN AMPM").Parse("05.03.2007 01:30 XM");
    FAIL();
  } catch (const ETblException& e) {
    // A wrong AM/PM word has a code of its own; the failures in the table below share one
    // conversion error.
    EXPECT_EQ(e.NativeError(), 2146);
    EXPECT_EQ(e.Message(), "AM/PM word expected, but 'XM' found");
  }
  // The serial is not read for these. They cover letters for digits, a day February lacks, hour
  // 25, a second year with no text left, a quarter above 4, and two digits where YYYY wants four.
  const ParseCase bad[] = {
      {"ab.03.07", "DD.MM.YY", 0}, {"31.02.07", "DD.MM.YY", 0}, {"25:00", "HH24:NN", 0},
      {"2007", "YYYYYYYY", 0},     {"5", "Q", 0},                {"07", "YYYY", 0},
  };
  for (const ParseCase& c : bad) {
    try {
      TDateFormater(c.format).Parse(c.text);
      // Unlike FAIL, this lets the remaining cases run.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ETblException& e) {
      EXPECT_EQ(e.NativeError(), 2093) << c.text;
      EXPECT_EQ(e.Message(), "Can't convert data type from 'String' to 'DateTime'");
    }
  }
}

TEST(TDateFormaterTest, MaxLength) {
  EXPECT_EQ(TDateFormater("YYYY-MM-DD").MaxLength(), 10);
  // An upper bound rather than an exact length: "September Wednesday" has 19 characters.
  EXPECT_EQ(TDateFormater("MONTH DAY").MaxLength(), 22);
  // One term for each token and each space; Z counts three although it can print fewer.
  EXPECT_EQ(TDateFormater("Q MON DDD DY ZZZ Z").MaxLength(), 1 + 1 + 3 + 1 + 3 + 1 + 3 + 1 + 3 + 1 + 3);
  // Quotes do not count: 3 + 1 + 2.
  EXPECT_EQ(TDateFormater("'abc' HH24").MaxLength(), 6);
}

}  // namespace
