// The typed value every SQL expression node yields: a field type, a NULL flag and the data in the
// form of that type, with the conversions between types, the common type of two operands and the
// comparison of two values.
//
// Data forms (what stays true of a value):
//   String, Memo, FmtMemo   8-bit Windows-1252 text        WideString  UTF-16 text
//   SmallInt / Word         16-bit signed / unsigned       Integer, AutoInc  32-bit signed
//   LargeInt                64-bit signed                  Boolean     false or true
//   Float, Currency         64-bit floating point
//   Date                    day number counted from 1 January of year 1 (that day is 1)
//   Time                    milliseconds since midnight
//   DateTime                milliseconds since the start of 1 January of year 1 (floating point)
//   BCD, Bytes, Blob, Graphic  raw bytes (carried, never converted or compared)
// A text value without characters is NULL of its type; a NULL value keeps its type. Date-time
// arithmetic goes through the day serial (days since 30 December 1899, time of day as the
// fraction): a Date is its day at midnight, a Time is 30 December 1899 plus the time.
//
// Failures are ETblException with the engine's native codes (see valerr below).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/sql/ETblSQLTypes.h"

// Native error codes raised by values and expressions.
namespace valerr {
constexpr int kInvalidTypeCast = 25;      // "Invalid type cast."
constexpr int kCompareNotSupported = 28;  // "Invalid type - compare is not supported."
constexpr int kNotFloat = 60;
constexpr int kNotSmallInt = 61;
constexpr int kNotLargeInt = 62;
constexpr int kNotWord = 63;
constexpr int kDivisionByZero = 200;      // "Division by zero"
constexpr int kIntegerOverflow = 215;     // "Integer overflow in division"
constexpr int kConvertNotListed = 2092;   // "Can't convert data type from '%s' to '%s'"
constexpr int kConvertFailed = 2093;      // the same text: a value that cannot be read or held
constexpr int kNotInteger = 2107;
constexpr int kNotBoolean = 2113;
constexpr int kNotDateTime = 2140;
}  // namespace valerr

// Raises ETblException(code) with the fixed message of that code, its "%s" and "%d" places
// filled in order by args. Covers the codes of expression evaluation.
[[noreturn]] void RaiseValueError(int code, std::initializer_list<std::string_view> args = {});
// The fixed message format of an evaluation code ("" when the code is not one of them).
const char* ValueErrorFormat(int code);

// Day serial <-> the stored forms. kDateDelta is the day number of 30 December 1899.
namespace valdate {
constexpr int32_t kDateDelta = 693594;
constexpr double kMsPerDay = 86400000.0;
// A serial's day and time of day, rounded to the millisecond; a negative serial keeps its time
// of day "away from zero" (-1.25 is 29 December 1899, 06:00). False for NaN, infinity or a
// serial outside the days a 32-bit day number holds.
bool SerialToStamp(double serial, int32_t& dayNumber, int32_t& msOfDay);
double StampToSerial(int32_t dayNumber, int32_t msOfDay);
}  // namespace valdate

bool IsTextType(TSQLFieldType t);      // String, Memo, FmtMemo, WideString
bool IsIntegerType(TSQLFieldType t);   // SmallInt, Integer, Word, AutoInc, LargeInt
bool IsNumericType(TSQLFieldType t);   // the integer types, Float, Currency
bool IsDateType(TSQLFieldType t);      // Date, Time, DateTime

// The type both operands are brought to before they are compared or combined; None when the
// pair has none. Word with SmallInt or Integer gives Integer from either side, so a Word above
// 32767 keeps its value.
TSQLFieldType CommonType(TSQLFieldType left, TSQLFieldType right);

enum class TETblCompareResult : uint8_t { Equal, Greater, Less, LeftNull, RightNull, BothNull };

class TETblValue {
 public:
  TETblValue() = default;  // NULL of type Integer

  static TETblValue Null(TSQLFieldType type);
  static TETblValue String(std::string_view text, TSQLFieldType type = TSQLFieldType::String);
  static TETblValue Wide(std::u16string_view text);
  static TETblValue SmallInt(int16_t v);
  static TETblValue Word(uint16_t v);
  static TETblValue Integer(int32_t v, TSQLFieldType type = TSQLFieldType::Integer);
  static TETblValue LargeInt(int64_t v);
  static TETblValue Boolean(bool v);
  static TETblValue Float(double v, TSQLFieldType type = TSQLFieldType::Float);
  static TETblValue Date(int32_t dayNumber);
  static TETblValue Time(int32_t msOfDay);
  static TETblValue DateTimeMs(double msSinceYear1);
  // A Date, Time or DateTime from a day serial; raises 2093 for a serial no date can hold.
  static TETblValue FromSerial(TSQLFieldType dateType, double serial);
  static TETblValue Bytes(std::string_view data, TSQLFieldType type);

  TSQLFieldType Type() const { return type_; }
  bool IsNull() const { return null_; }
  // The data size in bytes of the type's form (text: length + 1, wide text: 2 x (length + 1)).
  int DataSize() const;

  // Typed reads; each raises when the value does not have that form (60 to 63, 2107, 2113,
  // 2140). A NULL value reads as 0, false or empty.
  int16_t AsSmallInt() const;    // SmallInt
  uint16_t AsWord() const;       // Word
  int32_t AsInteger() const;     // Integer, AutoInc
  int64_t AsLargeInt() const;    // LargeInt
  bool AsBoolean() const;        // Boolean
  double AsFloat() const;        // Float, Currency
  double AsSerial() const;       // Date, Time, DateTime as a day serial
  int32_t AsDateNumber() const;  // Date
  int32_t AsTimeMs() const;      // Time
  double AsDateTimeMs() const;   // DateTime
  // Any integer type widened; raises 2107 for other types.
  int64_t AsInt64() const;
  // The text of String, Memo and FmtMemo (and raw bytes of the byte types); "" otherwise.
  const std::string& Text() const { return text_; }

  // Makes this value a text of the given narrow type in place: fill(std::string&) is handed the
  // value's own, emptied buffer and writes the text into it, so a value read again and again
  // (a field on every record) keeps its storage instead of allocating a new string each time.
  // As for String(), a text without characters is NULL.
  template <typename Fill>
  void AssignText(TSQLFieldType type, Fill&& fill) {
    type_ = type;
    null_ = true;  // should fill raise, the value is left NULL
    int_ = 0;
    real_ = 0;
    wide_.clear();
    text_.clear();
    fill(text_);
    null_ = text_.empty();
  }
  const std::u16string& WideText() const { return wide_; }

  // The value converted to another type by the conversion rules; a NULL value only takes the
  // new type. Raises 2093 for a text that cannot be read or a number no value of the target
  // holds, 2092 for a pair that does not convert.
  TETblValue ConvertTo(TSQLFieldType target) const;

  // Three-way comparison after conversion to the common type (25 when there is none, 28 for a
  // type without an order). Text compares through the engine's collation, case-sensitively
  // unless caseInsensitive; partial compares only as many characters as the right value has.
  TETblCompareResult Compare(const TETblValue& right, bool caseInsensitive = false,
                             bool partial = false) const;

  // A readable form for tests and messages: NULL, or the value as the conversion to String
  // writes it.
  std::string DebugText() const;

 private:
  // A non-NULL value of the type held in the integer or in the real member.
  static TETblValue OfInteger(TSQLFieldType type, int64_t x);
  static TETblValue OfReal(TSQLFieldType type, double x);
  TSQLFieldType type_ = TSQLFieldType::Integer;
  bool null_ = true;
  int64_t int_ = 0;   // integer types, Boolean, Date, Time
  double real_ = 0;   // Float, Currency, DateTime
  std::string text_;  // String, Memo, FmtMemo; bytes of the byte types
  std::u16string wide_;
};

// Text widening and narrowing through the Windows-1252 code page ('?' for a character the
// code page lacks).
std::u16string WidenText(std::string_view text);
std::string NarrowText(std::u16string_view text);
