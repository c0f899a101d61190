// Typed SQL values, conversions, common types and comparison; see ETblValue.h.
#include "engine/sql/ETblValue.h"

#include <charconv>
#include <cmath>

#include "engine/platform/ETblExcept.h"
#include "engine/platform/FormatSettings.h"
#include "engine/sql/ETblSQLErrors.h"
#include "engine/tables/ETblCollation.h"

using FT = TSQLFieldType;

// --- messages ----------------------------------------------------------------------------------

const char* ValueErrorFormat(int code) {
  // Several codes share one text, so the code carried by the exception tells more than its message
  // does.
  switch (code) {
    case 25: return "Invalid type cast.";
    case 28: return "Invalid type - compare is not supported.";
    case 55: case 58: case 59: return "Query component supplied to Expression is nil";
    case 56: return "Sub-query returns no rows";
    case 57: return "Sub-query returns multiple rows";
    case 60: return "Not a float data type";
    case 61: return "Not a small integer data type";
    case 62: return "Not a large integer data type";
    case 63: return "Not a word data type";
    case 65: return "No column was passed to IN sub-query";
    case 68: return "Types mismatches in SQL function %s: %d, %d";
    case 70: return "Argument expected in SQL function %s";
    case 76: return "Error - no children in expression node";
    case 200: return "Division by zero";
    case 215: return "Integer overflow in division";
    case 1062: return "Node is not field";
    case 1070: return "Cannot get expression value";
    case 2089: case 2091: case 2109: return "Not numeric argument in numeric operator '%s'";
    case 2092: case 2093: return "Can't convert data type from '%s' to '%s'";
    case 2098: case 2099: case 2100: case 2101: case 2102: case 2114:
    case 2121: case 2122: case 2123: case 2124: case 2125:
      return "Not string argument in function '%s'";
    case 2107: return "Not Integer data type";
    case 2108: return "Field '%s' not found";
    case 2113: return "Not Boolean data type";
    case 2140: return "Not DateTime data type";
    // An unlisted code gives an empty format, not a null pointer, so it can be passed on for
    // filling and the exception still carries the code.
    default: return "";
  }
}

// The arguments fill the placeholders of the format for this code. They are string views even for
// %d, so numbers must already be turned into text by the caller.
void RaiseValueError(int code, std::initializer_list<std::string_view> args) {
  throw ETblException(code, FillMessageFormat(ValueErrorFormat(code), args));
}

namespace {

[[noreturn]] void CannotConvert(int code, FT from, FT to) {
  RaiseValueError(code, {SQLFieldTypeName(from), SQLFieldTypeName(to)});
}

// Conversions the type rules name but refuse (Boolean to Currency or a date, Currency to a
// date) carry no message of their own.
[[noreturn]] void Refused() { throw ETblException(valerr::kConvertNotListed, "Unknown error"); }

// BCD counts as bytes here: its data sits in text_ like that of a Blob, and it takes no part in
// numeric conversion.
bool IsByteType(FT t) { return t == FT::BCD || t == FT::Bytes || t == FT::Blob || t == FT::Graphic; }

// Row/column index of a type in the common-type table; -1 for types without a common type.
int TableIndex(FT t) {
  // These numbers must match the row and column order of kCommon. AutoInc shares the row of
  // Integer and FmtMemo that of Memo, so two AutoInc values have Integer as their common type.
  switch (t) {
    case FT::String: return 0;
    case FT::SmallInt: return 1;
    case FT::Integer: case FT::AutoInc: return 2;
    case FT::Word: return 3;
    case FT::Boolean: return 4;
    case FT::Float: return 5;
    case FT::Currency: return 6;
    case FT::Date: return 7;
    case FT::Time: return 8;
    case FT::DateTime: return 9;
    case FT::Memo: case FT::FmtMemo: return 10;
    case FT::WideString: return 11;
    case FT::LargeInt: return 12;
    default: return -1;
  }
}

// Short names keep the table below readable as a grid. N marks a pair that has no common type.
constexpr FT S = FT::String, SI = FT::SmallInt, I = FT::Integer, W = FT::Word, B = FT::Boolean,
             F = FT::Float, C = FT::Currency, D = FT::Date, T = FT::Time, DT = FT::DateTime,
             WS = FT::WideString, L = FT::LargeInt, N = FT::None;

// Left operand by row, right by column, in the order of TableIndex.
constexpr FT kCommon[13][13] = {
    /* String   */ {S, S, S, S, S, S, S, S, S, S, S, WS, S},
    /* SmallInt */ {S, SI, I, I, SI, F, C, DT, DT, DT, N, WS, L},
    /* Integer  */ {S, I, I, I, I, F, C, DT, DT, DT, N, WS, L},
    // Word with SmallInt or Integer is Integer, as from the other side: 16 unsigned bits do
    // not fit a SmallInt.
    /* Word     */ {S, I, I, W, W, F, C, DT, DT, DT, N, WS, L},
    /* Boolean  */ {S, SI, I, W, B, F, N, N, N, N, N, WS, L},
    /* Float    */ {S, F, F, F, F, F, C, DT, DT, DT, N, WS, F},
    /* Currency */ {S, C, C, C, C, C, C, N, N, N, N, WS, C},
    /* Date     */ {S, DT, DT, DT, DT, DT, N, D, DT, DT, N, WS, DT},
    /* Time     */ {S, DT, DT, DT, DT, DT, N, DT, T, DT, N, WS, DT},
    /* DateTime */ {S, DT, DT, DT, DT, DT, N, DT, DT, DT, N, WS, DT},
    /* Memo     */ {S, N, N, N, N, N, N, N, N, N, N, WS, N},
    /* Wide     */ {WS, WS, WS, WS, WS, WS, WS, WS, WS, WS, WS, WS, WS},
    /* LargeInt */ {S, L, L, L, L, F, C, DT, DT, DT, N, WS, L},
};

// Rounds to the nearest integer, halves to even.
double RoundHalfEven(double x) {
  // std::round takes halves away from zero, so an exact half is redone through x / 2. For 2.5 that
  // is 2 * round(1.25) = 2, and for 3.5 it is 2 * round(1.75) = 4. NaN and infinity pass through
  // for the caller to reject.
  const double r = std::round(x);
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return r;
}

// Returns false for a type that is not an integer and then leaves lo and hi alone. ConvertTo uses
// the result as its test for an integer target as well.
bool IntegerRange(FT t, int64_t& lo, int64_t& hi) {
  switch (t) {
    case FT::SmallInt: lo = INT16_MIN; hi = INT16_MAX; return true;
    case FT::Word: lo = 0; hi = UINT16_MAX; return true;
    case FT::Integer: case FT::AutoInc: lo = INT32_MIN; hi = INT32_MAX; return true;
    case FT::LargeInt: lo = INT64_MIN; hi = INT64_MAX; return true;
    default: return false;
  }
}

// The low bits of v in the form of an integer type (two's complement wrap, well defined).
int64_t Wrap(FT t, int64_t v) {
  // Keeps the low 16 or 32 bits: 40000 as SmallInt becomes -25536, and -1 as Word becomes 65535.
  // Callers that want an error instead must check the range first.
  switch (t) {
    case FT::SmallInt: return static_cast<int16_t>(static_cast<uint16_t>(v));
    case FT::Word: return static_cast<uint16_t>(v);
    case FT::Integer: case FT::AutoInc: return static_cast<int32_t>(static_cast<uint32_t>(v));
    default: return v;
  }
}

// Wraps v into the range of t and keeps AutoInc as the type where asked. Any type not listed
// becomes LargeInt, so pass integer types only.
TETblValue MakeInteger(FT t, int64_t v) {
  switch (t) {
    case FT::SmallInt: return TETblValue::SmallInt(static_cast<int16_t>(Wrap(t, v)));
    case FT::Word: return TETblValue::Word(static_cast<uint16_t>(Wrap(t, v)));
    case FT::Integer: case FT::AutoInc: return TETblValue::Integer(static_cast<int32_t>(Wrap(t, v)), t);
    default: return TETblValue::LargeInt(v);
  }
}

// A floating-point number as an integer type: rounded, halves to even; NaN, infinity and
// numbers outside the type's range are an error, never a wrapped or undefined value.
TETblValue FloatToInteger(double v, FT from, FT to) {
  // The target must be an integer type, because the result of IntegerRange is not looked at here.
  int64_t lo = 0, hi = 0;
  IntegerRange(to, lo, hi);
  // Rounding comes before the range check, so the rounded number decides: for SmallInt, 32767.4
  // gives 32767, while 32767.5 rounds to 32768 and is an error.
  const double r = RoundHalfEven(v);
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (!std::isfinite(r) || r < static_cast<double>(lo) || r >= 9223372036854775808.0 ||
      (to != FT::LargeInt && r > static_cast<double>(hi)))
    CannotConvert(valerr::kConvertFailed, from, to);
  // The cast is defined only because the checks above have kept r within the target's range; the
  // wrap in MakeInteger then changes nothing.
  return MakeInteger(to, static_cast<int64_t>(r));
}

// Accepts one whole decimal number with spaces or tabs around it, so " +42 " gives 42, while "1.5"
// and "4 2" fail.
bool ParseInteger(std::string_view text, int64_t& v) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars takes a minus sign but rejects a plus sign, so the plus has to go first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  // Both tests are needed: the error code catches text without digits and numbers beyond 64 bits,
  // and the end pointer catches trailing characters, as in "12x".
  return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

bool EqualsTrue(std::string_view text) {
  // Just the four letters count, in either case. "1", "yes" and " true" are all false.
  return text.size() == 4 && collation::CompareNoCase(text, "TRUE") == 0;
}

template <typename N>
TETblCompareResult Order(N a, N b) {
  // Needs nothing but operator<, so the same code orders the int64_t and the double storage of a
  // value. The template parameter N hides the constant N of the type table.
  return a < b ? TETblCompareResult::Less : b < a ? TETblCompareResult::Greater : TETblCompareResult::Equal;
}

TETblCompareResult Sign(int c) {
  // The collation functions report an order through the sign of an int; its size is dropped here.
  return c < 0 ? TETblCompareResult::Less : c > 0 ? TETblCompareResult::Greater : TETblCompareResult::Equal;
}

}  // namespace

// --- dates -------------------------------------------------------------------------------------

namespace valdate {

bool SerialToStamp(double serial, int32_t& dayNumber, int32_t& msOfDay) {
  // Years 1 to 9999: day numbers 1 to 3652059.
  if (!std::isfinite(serial) || serial <= -693594.0 - 1.0 || serial >= 2958466.0 + 1.0) return false;
  // Rounding to whole milliseconds before the split lets a serial just short of midnight move on
  // to the next day, so the time part stays below a full day. The check above keeps this product
  // small enough for llround.
  const int64_t ms = static_cast<int64_t>(std::llround(serial * kMsPerDay));
  const int64_t perDay = static_cast<int64_t>(kMsPerDay);
  const int64_t day = ms / perDay;  // toward zero: the time of a negative serial counts away from 0
  // A serial of -1.25 gives day -1 and a time of a quarter day, 06:00. Since the time loses its
  // sign, -0.25 and 0.25 both give day 0 at 06:00.
  const int64_t time = (ms < 0 ? -ms : ms) % perDay;
  const int64_t number = kDateDelta + day;
  // The first check lets through up to a day too much at either end; this one is exact. The
  // outputs are written only after it passes.
  if (number < 1 || number > 3652059) return false;
  dayNumber = static_cast<int32_t>(number);
  msOfDay = static_cast<int32_t>(time);
  return true;
}

double StampToSerial(int32_t dayNumber, int32_t msOfDay) {
  // Reverses SerialToStamp: before day 0 the time is subtracted, so day -1 at 06:00 gives -1.25,
  // while day 1 at 06:00 gives 1.25.
  const double day = static_cast<double>(dayNumber) - kDateDelta;
  const double fraction = msOfDay / kMsPerDay;
  return day < 0 ? day - fraction : day + fraction;
}

}  // namespace valdate

// WideString counts as text but keeps its characters in wide_, the other three in text_, so code
// that reads the text must still tell them apart.
bool IsTextType(FT t) { return t == FT::String || t == FT::Memo || t == FT::FmtMemo || t == FT::WideString; }
// Boolean is left out although its value is also held in int_; conversions treat it separately.
bool IsIntegerType(FT t) {
  return t == FT::SmallInt || t == FT::Integer || t == FT::Word || t == FT::AutoInc || t == FT::LargeInt;
}
bool IsNumericType(FT t) { return IsIntegerType(t) || t == FT::Float || t == FT::Currency; }
bool IsDateType(FT t) { return t == FT::Date || t == FT::Time || t == FT::DateTime; }

TSQLFieldType CommonType(FT left, FT right) {
  // Byte types and None have no index and so no common type with anything. Memo pairs with String
  // and WideString only; even two Memo values give None.
  const int l = TableIndex(left), r = TableIndex(right);
  if (l < 0 || r < 0) return FT::None;
  return kCommon[l][r];
}

std::u16string WidenText(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // The loop variable is unsigned so that bytes above 127 reach the lookup as 128 to 255, not as
  // negative numbers.
  for (unsigned char c : text) out.push_back(collation::ToUnicode(c));
  return out;
}

std::string NarrowText(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    const int b = collation::FromUnicode(c);
    // A character without a counterpart in the code page becomes '?', so narrowing can lose
    // information. The length stays the same, one byte per UTF-16 unit.
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

// --- construction ------------------------------------------------------------------------------

TETblValue TETblValue::Null(FT type) {
  // Sets the type alone and relies on a default-constructed value being null; the other factories
  // set null_ themselves.
  TETblValue v;
  v.type_ = type;
  return v;
}

TETblValue TETblValue::String(std::string_view text, FT type) {
  TETblValue v;
  v.type_ = type;
  v.text_ = text;
  // Empty text is NULL in this layer, so a value made from "" compares as NULL. Wide and Bytes
  // follow the same rule.
  v.null_ = text.empty();
  return v;
}

TETblValue TETblValue::Wide(std::u16string_view text) {
  TETblValue v;
  v.type_ = FT::WideString;
  v.wide_ = text;
  v.null_ = text.empty();
  return v;
}

// Shared storage for the integer types, Boolean as 0 or 1, Date as a day number and Time as
// milliseconds of the day. Compare relies on this when it orders int_ directly.
TETblValue TETblValue::OfInteger(FT type, int64_t x) {
  TETblValue v;
  v.type_ = type;
  v.int_ = x;
  v.null_ = false;
  return v;
}

// Shared storage for Float, Currency and DateTime, the last as a count of milliseconds.
TETblValue TETblValue::OfReal(FT type, double x) {
  TETblValue v;
  v.type_ = type;
  v.real_ = x;
  v.null_ = false;
  return v;
}

TETblValue TETblValue::SmallInt(int16_t x) { return OfInteger(FT::SmallInt, x); }
TETblValue TETblValue::Word(uint16_t x) { return OfInteger(FT::Word, x); }
TETblValue TETblValue::Integer(int32_t x, FT type) { return OfInteger(type, x); }
TETblValue TETblValue::LargeInt(int64_t x) { return OfInteger(FT::LargeInt, x); }
TETblValue TETblValue::Boolean(bool x) { return OfInteger(FT::Boolean, x ? 1 : 0); }
TETblValue TETblValue::Float(double x, FT type) { return OfReal(type, x); }
TETblValue TETblValue::Date(int32_t dayNumber) { return OfInteger(FT::Date, dayNumber); }
TETblValue TETblValue::Time(int32_t msOfDay) { return OfInteger(FT::Time, msOfDay); }
TETblValue TETblValue::DateTimeMs(double ms) { return OfReal(FT::DateTime, ms); }

TETblValue TETblValue::FromSerial(FT dateType, double serial) {
  int32_t day = 0, ms = 0;
  // The error names Float as the source whatever the caller converted from.
  if (!valdate::SerialToStamp(serial, day, ms)) CannotConvert(valerr::kConvertFailed, FT::Float, dateType);
  switch (dateType) {
    case FT::Date: return Date(day);
    case FT::Time: return Time(ms);
    // A DateTime counts milliseconds from the start of day number 1, hence day - 1: noon on day 3
    // is stored as 2.5 days. Date above drops the time and Time drops the day.
    default: return DateTimeMs(static_cast<double>(day - 1) * valdate::kMsPerDay + ms);
  }
}

TETblValue TETblValue::Bytes(std::string_view data, FT type) {
  TETblValue v;
  v.type_ = type;
  v.text_ = data;
  v.null_ = data.empty();
  return v;
}

int TETblValue::DataSize() const {
  // Sizes follow the type, not the null flag: a null Integer still takes 4 bytes. Text counts one
  // character more than it holds, so "abc" takes 4 bytes as String and 8 as WideString. Byte data
  // counts exactly its bytes.
  switch (type_) {
    case FT::String: case FT::Memo: case FT::FmtMemo: return static_cast<int>(text_.size()) + 1;
    case FT::WideString: return 2 * (static_cast<int>(wide_.size()) + 1);
    case FT::SmallInt: case FT::Word: return 2;
    case FT::Boolean: return 1;
    case FT::Integer: case FT::AutoInc: case FT::Date: case FT::Time: return 4;
    case FT::LargeInt: case FT::Float: case FT::Currency: case FT::DateTime: return 8;
    default: return static_cast<int>(text_.size());
  }
}

// --- typed reads -------------------------------------------------------------------------------

int16_t TETblValue::AsSmallInt() const {
  // The typed reads demand the exact type and convert nothing; a Word is refused here even if its
  // value would fit. They do not test for NULL either, so callers check that first.
  if (type_ != FT::SmallInt) RaiseValueError(valerr::kNotSmallInt);
  return static_cast<int16_t>(int_);
}

uint16_t TETblValue::AsWord() const {
  if (type_ != FT::Word) RaiseValueError(valerr::kNotWord);
  return static_cast<uint16_t>(int_);
}

int32_t TETblValue::AsInteger() const {
  // AutoInc has the same 32-bit range as Integer and is read through the same method.
  if (type_ != FT::Integer && type_ != FT::AutoInc) RaiseValueError(valerr::kNotInteger);
  return static_cast<int32_t>(int_);
}

int64_t TETblValue::AsLargeInt() const {
  if (type_ != FT::LargeInt) RaiseValueError(valerr::kNotLargeInt);
  return int_;
}

int64_t TETblValue::AsInt64() const {
  // Takes any of the five integer types, for callers that do not care about the width.
  if (!IsIntegerType(type_)) RaiseValueError(valerr::kNotInteger);
  return int_;
}

bool TETblValue::AsBoolean() const {
  if (type_ != FT::Boolean) RaiseValueError(valerr::kNotBoolean);
  return int_ != 0;
}

double TETblValue::AsFloat() const {
  if (type_ != FT::Float && type_ != FT::Currency) RaiseValueError(valerr::kNotFloat);
  return real_;
}

double TETblValue::AsSerial() const {
  // NULL reads as 0, which is also a valid serial, so a caller that must tell them apart checks
  // for NULL first.
  switch (type_) {
    case FT::Date: return null_ ? 0 : valdate::StampToSerial(static_cast<int32_t>(int_), 0);
    case FT::Time: return null_ ? 0 : int_ / valdate::kMsPerDay;
    case FT::DateTime: {
      if (null_) return 0;
      const double days = std::floor(real_ / valdate::kMsPerDay);
      // Undoes the day - 1 of FromSerial: 2.5 days of milliseconds split into 2 whole days and
      // half a day, giving day number 3 at noon.
      return valdate::StampToSerial(static_cast<int32_t>(days) + 1,
                                    static_cast<int32_t>(real_ - days * valdate::kMsPerDay));
    }
    default: RaiseValueError(valerr::kNotDateTime);
  }
}

int32_t TETblValue::AsDateNumber() const {
  // A DateTime is refused here; convert it to Date first to read its day.
  if (type_ != FT::Date) RaiseValueError(valerr::kNotDateTime);
  return static_cast<int32_t>(int_);
}

int32_t TETblValue::AsTimeMs() const {
  if (type_ != FT::Time) RaiseValueError(valerr::kNotDateTime);
  return static_cast<int32_t>(int_);
}

double TETblValue::AsDateTimeMs() const {
  if (type_ != FT::DateTime) RaiseValueError(valerr::kNotDateTime);
  return real_;
}

// --- conversion --------------------------------------------------------------------------------

TETblValue TETblValue::ConvertTo(FT target) const {
  if (target == type_) return *this;
  // NULL converts to any type, even where a value would be refused, because this test comes before
  // the type rules.
  if (null_) return Null(target);
  const FT from = type_;
  // WideString is kept out of toText because its result goes into wide_ rather than text_.
  const bool toText = target == FT::String || target == FT::Memo || target == FT::FmtMemo;
  auto text = [&](std::string s) { return target == FT::WideString ? Wide(WidenText(s)) : String(s, target); };

  if (IsTextType(from)) {
    // Parsing works on single-byte text, so wide text is narrowed first.
    const std::string narrow = from == FT::WideString ? NarrowText(wide_) : text_;
    if (toText) return String(narrow, target);
    if (target == FT::WideString) return Wide(from == FT::WideString ? wide_ : WidenText(text_));
    // This conversion never fails: text other than "true" is false.
    if (target == FT::Boolean) return Boolean(EqualsTrue(narrow));
    int64_t lo = 0, hi = 0;
    if (IntegerRange(target, lo, hi)) {
      int64_t v = 0;
      // Text outside the target's range is an error and does not wrap: "70000" to SmallInt raises.
      if (!ParseInteger(narrow, v) || v < lo || v > hi) CannotConvert(valerr::kConvertFailed, from, target);
      return MakeInteger(target, v);
    }
    // Numbers and dates are read by the current format settings, so whether a text is accepted can
    // depend on them.
    const TFormatSettings fs = GetFormatSettings();
    if (target == FT::Float || target == FT::Currency) {
      double v = 0;
      if (!TryParseFloat(narrow, fs, v)) CannotConvert(valerr::kConvertFailed, from, target);
      return Float(v, target);
    }
    if (IsDateType(target)) {
      double serial = 0;
      if (!TryParseDateTime(narrow, fs, serial)) CannotConvert(valerr::kConvertFailed, from, target);
      return FromSerial(target, serial);
    }
    CannotConvert(valerr::kConvertNotListed, from, target);
  }

  if (IsIntegerType(from)) {
    if (toText || target == FT::WideString) return text(std::to_string(int_));
    if (target == FT::Boolean) return Boolean(int_ != 0);
    // Between integer types the value wraps without an error, unlike the conversions from text and
    // floating point: Integer 70000 becomes SmallInt 4464.
    if (IsIntegerType(target)) return MakeInteger(target, int_);
    // A double holds integers exactly up to 2^53; larger LargeInt values may be rounded.
    if (target == FT::Float || target == FT::Currency) return Float(static_cast<double>(int_), target);
    if (IsDateType(target)) {
      int32_t day = 0, ms = 0;
      // The integer is taken as a day serial. It is checked here first so that the error names the
      // integer type, where FromSerial would name Float.
      if (!valdate::SerialToStamp(static_cast<double>(int_), day, ms)) CannotConvert(valerr::kConvertFailed, from, target);
      return FromSerial(target, static_cast<double>(int_));
    }
    CannotConvert(valerr::kConvertNotListed, from, target);
  }

  if (from == FT::Boolean) {
    if (toText || target == FT::WideString) return text(int_ ? "true" : "false");
    if (IsIntegerType(target)) return MakeInteger(target, int_);
    if (target == FT::Float) return Float(static_cast<double>(int_));
    // These pairs are also N in kCommon, so Compare turns them away before a conversion is tried.
    if (target == FT::Currency || IsDateType(target)) Refused();
    CannotConvert(valerr::kConvertNotListed, from, target);
  }

  if (from == FT::Float || from == FT::Currency) {
    if (toText || target == FT::WideString) return text(FormatFloat(real_, GetFormatSettings()));
    if (IsIntegerType(target)) return FloatToInteger(real_, from, target);
    if (target == FT::Boolean) return Boolean(real_ != 0);
    // Float and Currency share the same storage, so just the type changes and the digits are not
    // rounded.
    if (target == FT::Float || target == FT::Currency) return Float(real_, target);
    if (IsDateType(target)) {
      if (from == FT::Currency) Refused();
      return FromSerial(target, real_);
    }
    CannotConvert(valerr::kConvertNotListed, from, target);
  }

  if (IsDateType(from)) {
    // Every conversion out of a date type below goes through the day serial.
    const double serial = AsSerial();
    if (toText || target == FT::WideString) {
      const TFormatSettings fs = GetFormatSettings();
      if (from == FT::Time) return text(FormatTime(serial, fs));
      if (from == FT::Date) return text(FormatDate(serial, fs));
      return text(FormatDateTime(serial, fs));
    }
    if (IsIntegerType(target)) {
      // A time of day has no whole days, so it is 0 as an integer even after noon, where rounding
      // its serial could give 1.
      if (from == FT::Time) return MakeInteger(target, 0);
      // Rounds rather than truncates, so a DateTime with serial 1.75 becomes 2.
      return FloatToInteger(serial, from, target);
    }
    if (target == FT::Boolean) return Boolean(serial != 0);
    if (target == FT::Float || target == FT::Currency) return Float(serial, target);
    // Date to Time gives midnight, Date to DateTime midnight of that day, and Time to DateTime
    // that time on serial day 0.
    if (IsDateType(target)) return FromSerial(target, serial);
    CannotConvert(valerr::kConvertNotListed, from, target);
  }

  // Values of the byte types end up here: apart from NULL, they convert to nothing but their own
  // type.
  CannotConvert(valerr::kConvertNotListed, from, target);
}

// --- comparison --------------------------------------------------------------------------------

TETblCompareResult TETblValue::Compare(const TETblValue& right, bool caseInsensitive, bool partial) const {
  // The null checks come before the type lookup, so a NULL can be compared with a value of a type
  // it shares no common type with.
  if (null_ && right.null_) return TETblCompareResult::BothNull;
  if (null_) return TETblCompareResult::LeftNull;
  if (right.null_) return TETblCompareResult::RightNull;
  // The common type decides how values are ordered: Integer 10 against String "9" compares as
  // text, not by number.
  const FT common = CommonType(type_, right.type_);
  if (common == FT::None) RaiseValueError(valerr::kInvalidTypeCast);
  // Values already of the common type compare in place, without a copy.
  TETblValue convertedLeft, convertedRight;
  // The converted copies live in the two locals declared above, so the references stay valid for
  // the rest of the method.
  const TETblValue& a = type_ == common ? *this : (convertedLeft = ConvertTo(common));
  const TETblValue& b = right.type_ == common ? right : (convertedRight = right.ConvertTo(common));
  switch (common) {
    case FT::String: case FT::Memo: case FT::FmtMemo:
      // The right side's length is the limit, which makes the right side the prefix: "Smithson"
      // matches "Smith", but not the other way round. The partial flag has no effect on types
      // other than text.
      if (partial) return Sign(collation::CompareN(a.text_, b.text_, b.text_.size(), caseInsensitive));
      return Sign(caseInsensitive ? collation::CompareNoCase(a.text_, b.text_) : collation::Compare(a.text_, b.text_));
    case FT::WideString:
      if (partial) return Sign(collation::CompareWideN(a.wide_, b.wide_, b.wide_.size(), caseInsensitive));
      return Sign(collation::CompareWide(a.wide_, b.wide_, caseInsensitive));
    case FT::SmallInt: case FT::Integer: case FT::Word: case FT::AutoInc: case FT::LargeInt:
    case FT::Boolean: case FT::Date: case FT::Time:
      // Both sides have the same type by now, so their integers share one unit and can be ordered
      // directly.
      return Order(a.int_, b.int_);
    case FT::Float: case FT::Currency: case FT::DateTime:
      return Order(a.real_, b.real_);
    default:
      RaiseValueError(valerr::kCompareNotSupported);
  }
}

std::string TETblValue::DebugText() const {
  if (null_) return "NULL";
  // Byte data is returned as it is, because ConvertTo would raise an error for it.
  if (IsByteType(type_)) return text_;
  if (type_ == FT::WideString) return NarrowText(wide_);
  return ConvertTo(FT::String).text_;
}
