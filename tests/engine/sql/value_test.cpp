// Tests of TETblValue: the common-type table (both orders where it matters), conversions with
// their errors, comparison through the collation and across types, and the typed reads.
#include "engine/sql/ETblValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/ETblExcept.h"
#include "engine/platform/FormatSettings.h"

namespace {

using FT = TSQLFieldType;
using R = TETblCompareResult;

// Builds a Date value from a calendar date by way of its whole-day serial, where 1899-12-30 is
// serial 0 and 2007-01-01 is 39083. The encoding is checked with EXPECT_TRUE because a gtest
// ASSERT needs a function returning void; a bad date in a table therefore marks the test failed,
// and the run goes on.
TETblValue DateOf(int y, int m, int d) {
  int32_t serial = 0;
  EXPECT_TRUE(datetime::TryEncodeDate(y, m, d, serial));
  return TETblValue::FromSerial(FT::Date, serial);
}

// "Type text", e.g. "Integer 42", "String NULL".
std::string Show(const TETblValue& v) { return std::string(SQLFieldTypeName(v.Type())) + " " + v.DebugText(); }

// The exception text of a failing call, or "no error".
std::string ErrorOf(const std::function<void()>& f) {
  // Only engine exceptions become text here. An exception of another type passes through and fails
  // the running test in gtest, so it can't be mistaken for an expected message.
  try {
    f();
  } catch (const ETblException& e) {
    return e.what();
  }
  // Callers compare against this exact text: Conversions uses it to choose between result and
  // message, and the date range check uses it to show that something was thrown. Change it in all
  // those places together.
  return "no error";
}

// CommonType picks the type in which two operands are compared, and None means that the pair has
// none. Each row is tested only in the order written, so a pair that must hold from both sides
// needs two rows, as String with Integer and Integer with String have.
TEST(ValueTest, CommonTypeTable) {
  struct Case {
    FT left, right, common;
  };
  const Case cases[] = {
      {FT::String, FT::Integer, FT::String},     {FT::Integer, FT::String, FT::String},
      {FT::String, FT::WideString, FT::WideString}, {FT::SmallInt, FT::Integer, FT::Integer},
      {FT::AutoInc, FT::SmallInt, FT::Integer},  {FT::Integer, FT::LargeInt, FT::LargeInt},
      {FT::Integer, FT::Float, FT::Float},       {FT::LargeInt, FT::Float, FT::Float},
      {FT::Float, FT::Currency, FT::Currency},   {FT::Boolean, FT::Boolean, FT::Boolean},
      {FT::Boolean, FT::Word, FT::Word},         {FT::Word, FT::Boolean, FT::Word},
      {FT::Date, FT::Integer, FT::DateTime},     {FT::Integer, FT::Date, FT::DateTime},
      {FT::Date, FT::Date, FT::Date},            {FT::Date, FT::Time, FT::DateTime},
      {FT::Time, FT::Time, FT::Time},            {FT::Memo, FT::String, FT::String},
      {FT::FmtMemo, FT::WideString, FT::WideString},
      // No common type.
      {FT::Boolean, FT::Date, FT::None},         {FT::Currency, FT::Date, FT::None},
      {FT::Memo, FT::Integer, FT::None},         {FT::Memo, FT::Memo, FT::None},
      {FT::BCD, FT::BCD, FT::None},              {FT::Bytes, FT::String, FT::None},
      {FT::Blob, FT::Blob, FT::None},            {FT::Graphic, FT::WideString, FT::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CommonType(c.left, c.right), c.common)
        << SQLFieldTypeName(c.left) << " with " << SQLFieldTypeName(c.right);
}

// Word is unsigned and SmallInt signed, both 16 bits wide, so neither can hold the other's whole
// range. The pair has to meet in Integer, whichever operand stands on the left.
TEST(ValueTest, WordWithSmallIntOrIntegerIsIntegerFromEitherSide) {
  for (FT other : {FT::SmallInt, FT::Integer, FT::AutoInc}) {
    EXPECT_EQ(CommonType(FT::Word, other), FT::Integer) << SQLFieldTypeName(other);
    EXPECT_EQ(CommonType(other, FT::Word), FT::Integer) << SQLFieldTypeName(other);
  }
  // A Word above 32767 keeps its value against a SmallInt from both sides.
  const TETblValue big = TETblValue::Word(40000), small = TETblValue::SmallInt(100);
  // If the common type were SmallInt, 40000 would turn into 40000 - 65536 = -25536 and sort below
  // 100. Both directions are checked, since the result depends on the type chosen for each order.
  EXPECT_EQ(big.Compare(small), R::Greater);
  EXPECT_EQ(small.Compare(big), R::Less);
  // The largest Word has all 16 bits set. Widening must fill with zeros, because extending the
  // sign would give -1 and the two values would differ.
  EXPECT_EQ(TETblValue::Word(65535).Compare(TETblValue::Integer(65535)), R::Equal);
}

// One table covers successes and failures: each row makes one ConvertTo call, and its outcome is
// reduced to a single string, either Show() of the new value or the exception's message. A new row
// needs no code besides the table entry.
TEST(ValueTest, Conversions) {
  // Neither NaN nor infinity has an integer or date counterpart, so the rows that use them expect
  // an error and not some arbitrary number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    TETblValue value;
    FT target;
    const char* expected;  // Show() of the result, or the exception text
  };
  // The source type decides how overflow is handled. Integer 70000 to SmallInt keeps the low 16
  // bits, 70000 - 65536 = 4464, while the text "70000" and the Float 40000 raise an error. In
  // these rows 02093 marks a value that doesn't fit or parse, and 02092 a pair of types with no
  // conversion. DateTime 39083.75 becomes Date 39083 by dropping the time, but Integer 39084 by
  // rounding.
  const Case cases[] = {
      // From text.
      {TETblValue::String("42"), FT::Integer, "Integer 42"},
      {TETblValue::String(" -7 "), FT::SmallInt, "SmallInt -7"},
      {TETblValue::String("9000000000"), FT::LargeInt, "LargeInt 9000000000"},
      {TETblValue::String("70000"), FT::SmallInt, "Can't convert data type from 'String' to 'SmallInt' - Native error: 02093"},
      {TETblValue::String("-1"), FT::Word, "Can't convert data type from 'String' to 'Word' - Native error: 02093"},
      {TETblValue::String("abc"), FT::Integer, "Can't convert data type from 'String' to 'Integer' - Native error: 02093"},
      {TETblValue::String("TrUe"), FT::Boolean, "Boolean true"},
      {TETblValue::String("yes"), FT::Boolean, "Boolean false"},
      {TETblValue::String("3.25"), FT::Float, "Float 3.25"},
      {TETblValue::String("3,25"), FT::Currency, "Can't convert data type from 'String' to 'Currency' - Native error: 02093"},
      {TETblValue::String("2007-01-01"), FT::Date, "Date 2007-01-01"},
      {TETblValue::String("2007-01-01 12:30:00"), FT::DateTime, "DateTime 2007-01-01 12:30:00"},
      {TETblValue::String("12:30:00"), FT::Time, "Time 12:30:00"},
      {TETblValue::String("2007-02-30"), FT::Date, "Can't convert data type from 'String' to 'Date' - Native error: 02093"},
      {TETblValue::String("x", FT::Memo), FT::String, "String x"},
      {TETblValue::Wide(u"\u20ac5"), FT::String, "String \x80" "5"},
      // From integers: text, Boolean, numbers, serials, low bits of a narrower type.
      {TETblValue::Integer(-12), FT::String, "String -12"},
      {TETblValue::Integer(0), FT::Boolean, "Boolean false"},
      {TETblValue::SmallInt(-3), FT::Boolean, "Boolean true"},
      {TETblValue::Integer(39083), FT::Date, "Date 2007-01-01"},
      {TETblValue::LargeInt(INT64_MAX), FT::Date, "Can't convert data type from 'LargeInt' to 'Date' - Native error: 02093"},
      {TETblValue::Integer(70000), FT::SmallInt, "SmallInt 4464"},
      {TETblValue::Word(40000), FT::SmallInt, "SmallInt -25536"},
      {TETblValue::Integer(-1), FT::Word, "Word 65535"},
      {TETblValue::Word(65535), FT::Integer, "Integer 65535"},
      {TETblValue::Integer(7), FT::Currency, "Currency 7"},
      // From Boolean.
      {TETblValue::Boolean(true), FT::String, "String true"},
      {TETblValue::Boolean(true), FT::Word, "Word 1"},
      {TETblValue::Boolean(false), FT::Float, "Float 0"},
      {TETblValue::Boolean(true), FT::Currency, "Unknown error - Native error: 02092"},
      {TETblValue::Boolean(true), FT::Date, "Unknown error - Native error: 02092"},
      // From floating point: halves to even; NaN, infinity and out of range are errors.
      {TETblValue::Float(2.5), FT::Integer, "Integer 2"},
      {TETblValue::Float(3.5), FT::Integer, "Integer 4"},
      {TETblValue::Float(-2.5), FT::SmallInt, "SmallInt -2"},
      {TETblValue::Float(-2.6), FT::LargeInt, "LargeInt -3"},
      {TETblValue::Float(1e10), FT::Integer, "Can't convert data type from 'Float' to 'Integer' - Native error: 02093"},
      {TETblValue::Float(40000), FT::SmallInt, "Can't convert data type from 'Float' to 'SmallInt' - Native error: 02093"},
      {TETblValue::Float(-1), FT::Word, "Can't convert data type from 'Float' to 'Word' - Native error: 02093"},
      {TETblValue::Float(9.3e18), FT::LargeInt, "Can't convert data type from 'Float' to 'LargeInt' - Native error: 02093"},
      {TETblValue::Float(nan), FT::Integer, "Can't convert data type from 'Float' to 'Integer' - Native error: 02093"},
      {TETblValue::Float(inf, FT::Currency), FT::LargeInt, "Can't convert data type from 'Currency' to 'LargeInt' - Native error: 02093"},
      {TETblValue::Float(nan), FT::DateTime, "Can't convert data type from 'Float' to 'DateTime' - Native error: 02093"},
      {TETblValue::Float(0.5), FT::Boolean, "Boolean true"},
      {TETblValue::Float(39083.5), FT::DateTime, "DateTime 2007-01-01 12:00:00"},
      {TETblValue::Float(1.5, FT::Currency), FT::Date, "Unknown error - Native error: 02092"},
      {TETblValue::Float(0.1), FT::String, "String 0.1"},
      // From the date types.
      {DateOf(2007, 1, 1), FT::Integer, "Integer 39083"},
      {DateOf(2007, 1, 1), FT::String, "String 2007-01-01"},
      {DateOf(1899, 12, 30), FT::Boolean, "Boolean false"},
      {TETblValue::FromSerial(FT::DateTime, 39083.75), FT::Date, "Date 2007-01-01"},
      {TETblValue::FromSerial(FT::DateTime, 39083.75), FT::Time, "Time 18:00:00"},
      {TETblValue::FromSerial(FT::DateTime, 39083.75), FT::Integer, "Integer 39084"},
      {TETblValue::FromSerial(FT::Time, 0.75), FT::Integer, "Integer 0"},
      {TETblValue::FromSerial(FT::Time, 0.75), FT::Float, "Float 0.75"},
      {TETblValue::FromSerial(FT::Time, 0.75), FT::DateTime, "DateTime 1899-12-30 18:00:00"},
      // NULL takes the new type; pairs that do not convert.
      {TETblValue::Null(FT::Integer), FT::String, "String NULL"},
      {TETblValue::Bytes("\x01\x02", FT::Blob), FT::String, "Can't convert data type from 'unknown' to 'String' - Native error: 02092"},
      {TETblValue::Integer(1), FT::Bytes, "Can't convert data type from 'Integer' to 'unknown' - Native error: 02092"},
  };
  for (const Case& c : cases) {
    std::string got;
    // When ConvertTo throws, the assignment never happens and got stays empty, so the message
    // alone is compared. Show runs inside the same call, which means an engine error while
    // formatting the result is reported as well.
    const std::string error = ErrorOf([&] { got = Show(c.value.ConvertTo(c.target)); });
    // A row that expects an error but converts without one fails here, because the shown value
    // doesn't equal the message. The reverse case fails the same way, and the output names the
    // source value and the target type.
    EXPECT_EQ(error == "no error" ? got : error, c.expected)
        << Show(c.value) << " to " << SQLFieldTypeName(c.target);
  }
}

// Text of length zero is stored as NULL in both the narrow and the wide form, so code that builds
// values from text can't tell an empty string from a missing one afterwards.
TEST(ValueTest, EmptyTextIsNullAndSerialsRoundTrip) {
  EXPECT_TRUE(TETblValue::String("").IsNull());
  EXPECT_TRUE(TETblValue::Wide(u"").IsNull());
  // The size includes the terminator: "ab" takes 2 + 1 = 3 bytes, and the wide form (2 + 1) * 2 =
  // 6.
  EXPECT_EQ(TETblValue::String("ab").DataSize(), 3);
  EXPECT_EQ(TETblValue::Wide(u"ab").DataSize(), 6);

  // Day numbers count from 1 January of year 1; a negative serial keeps its time away from 0.
  EXPECT_EQ(DateOf(1, 1, 1).AsDateNumber(), 1);
  // kDateDelta is the day number of serial 0, so a day number is the serial plus this constant. A
  // wrong value would shift every date by the same number of days.
  EXPECT_EQ(DateOf(1899, 12, 30).AsDateNumber(), valdate::kDateDelta);
  // The serials cover both sides of zero and both ends of the calendar: -693593 is 1 January of
  // year 1, and 2958465.5 is noon on 31 December 9999.
  for (double serial : {-1.25, 0.0, 0.5, 39083.75, -693593.0, 2958465.5}) {
    const TETblValue v = TETblValue::FromSerial(FT::DateTime, serial);
    EXPECT_DOUBLE_EQ(v.AsSerial(), serial) << serial;
  }
  // The whole part -1 selects the day before 1899-12-30, and the fraction .25 counts forward from
  // that day's midnight, giving 06:00. Plain arithmetic on the number line would land on 18:00 two
  // days before serial 0.
  EXPECT_EQ(TETblValue::FromSerial(FT::DateTime, -1.25).DebugText(), "1899-12-29 06:00:00");
  // Serial 3000000 lies beyond 2958465, the last day of year 9999. Only the fact that an error is
  // raised is pinned here, not its wording.
  EXPECT_NE(ErrorOf([] { TETblValue::FromSerial(FT::Date, 3e6); }), "no error");
}

// Compare first brings both sides to their common type, so these results rest on the table tested
// in CommonTypeTable. NULL operands have results of their own that say which side was NULL, and
// two NULLs don't count as Equal.
TEST(ValueTest, Comparison) {
  struct Case {
    TETblValue left, right;
    R expected;
  };
  // Integer 10 against the text "9" is Less because the common type is String and "1" sorts before
  // "9"; as numbers the answer would be Greater. A Date meets a DateTime as midnight, so noon on
  // 2007-01-01 (39083.5) is Greater than the date itself (39083).
  const Case cases[] = {
      {TETblValue::String("Sega"), TETblValue::String("SEGA"), R::Less},  // lower case first
      {TETblValue::String("Sega"), TETblValue::String("Sega"), R::Equal},
      {TETblValue::String("b"), TETblValue::String("A"), R::Greater},
      {TETblValue::String("ab"), TETblValue::String("abc"), R::Less},
      {TETblValue::String("x", FT::Memo), TETblValue::String("x"), R::Equal},
      {TETblValue::Wide(u"abc"), TETblValue::String("abd"), R::Less},
      {TETblValue::Integer(10), TETblValue::String("9"), R::Less},  // as text
      {TETblValue::Integer(-1), TETblValue::LargeInt(0), R::Less},
      {TETblValue::Float(2.5), TETblValue::Integer(2), R::Greater},
      {TETblValue::Boolean(false), TETblValue::Boolean(true), R::Less},
      {DateOf(2007, 1, 1), TETblValue::Integer(39083), R::Equal},
      {DateOf(2006, 12, 31), TETblValue::Integer(39083), R::Less},
      {TETblValue::FromSerial(FT::DateTime, 39083.5), DateOf(2007, 1, 1), R::Greater},
      {TETblValue::FromSerial(FT::Time, 0.25), TETblValue::FromSerial(FT::Time, 0.5), R::Less},
      {TETblValue::Null(FT::String), TETblValue::String("a"), R::LeftNull},
      {TETblValue::Integer(1), TETblValue::Null(FT::Integer), R::RightNull},
      {TETblValue::Null(FT::Date), TETblValue::Null(FT::Boolean), R::BothNull},
  };
  for (const Case& c : cases) EXPECT_EQ(c.left.Compare(c.right), c.expected) << Show(c.left) << " vs " << Show(c.right);

  // Without regard to case, and as a prefix.
  EXPECT_EQ(TETblValue::String("Sega").Compare(TETblValue::String("SEGA"), true), R::Equal);
  // The third argument asks for a prefix match: only the first four characters of "Segamaster" are
  // held against "Sega". The second argument stays false, so case still counts. The next check
  // shows that without the prefix flag the longer text is Greater.
  EXPECT_EQ(TETblValue::String("Segamaster").Compare(TETblValue::String("Sega"), false, true), R::Equal);
  EXPECT_EQ(TETblValue::String("Segamaster").Compare(TETblValue::String("Sega")), R::Greater);

  // Boolean and Date have no common type, and Compare reports that by throwing instead of
  // returning a result. Callers must be ready for the exception.
  EXPECT_EQ(ErrorOf([] { TETblValue::Boolean(true).Compare(DateOf(2007, 1, 1)); }),
            "Invalid type cast. - Native error: 00025");
  // Even identical Blob values are refused, because CommonType gives None for Blob with Blob.
  // Equality of the bytes is never reached.
  EXPECT_EQ(ErrorOf([] { TETblValue::Bytes("a", FT::Blob).Compare(TETblValue::Bytes("a", FT::Blob)); }),
            "Invalid type cast. - Native error: 00025");
}

// The As... reads return the stored value without converting it, so asking for the wrong type
// throws. Each read has its own message and error number, and code that needs another type has to
// go through ConvertTo first.
TEST(ValueTest, TypedReadsRefuseOtherTypes) {
  const TETblValue i = TETblValue::Integer(1);
  const TETblValue f = TETblValue::Float(1);
  struct Case {
    // The reads return different types. Wrapping them in a function returning void drops the
    // results and lets them share one table.
    std::function<void()> read;
    const char* expected;
  };
  const Case cases[] = {
      {[&] { i.AsFloat(); }, "Not a float data type - Native error: 00060"},
      {[&] { i.AsSmallInt(); }, "Not a small integer data type - Native error: 00061"},
      {[&] { i.AsLargeInt(); }, "Not a large integer data type - Native error: 00062"},
      {[&] { i.AsWord(); }, "Not a word data type - Native error: 00063"},
      {[&] { f.AsInteger(); }, "Not Integer data type - Native error: 02107"},
      {[&] { i.AsBoolean(); }, "Not Boolean data type - Native error: 02113"},
      {[&] { i.AsSerial(); }, "Not DateTime data type - Native error: 02140"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.read), c.expected);
  // AutoInc is stored as an Integer and read as one. AsInt64 is wider in what it takes than
  // AsLargeInt: it accepts a Word and keeps 40000 positive.
  EXPECT_EQ(TETblValue::Integer(7, FT::AutoInc).AsInteger(), 7);
  EXPECT_EQ(TETblValue::Word(40000).AsInt64(), 40000);
}

}  // namespace
