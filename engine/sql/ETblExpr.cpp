// Evaluation of SQL expressions; see ETblExpr.h.
#include "engine/sql/ETblExpr.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>

#include "engine/platform/ETblExcept.h"
#include "engine/platform/FormatSettings.h"
#include "engine/platform/PlatformClock.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblLike.h"

using FT = TSQLFieldType;
using Op = TExprOperator;
using Kind = TExprNodeKind;

// The default knows no parameters; Eval turns the false into error 1070.
bool TETblQueryContext::BlobParameter(const std::string&, std::string&) { return false; }
double TETblQueryContext::Now() { return platform::NowDayNumber(); }

namespace {

// The order behind the DISTINCT set. A comparison with NULL is never Less, so NULL would count as
// equal to every value; AccumulateOne drops NULLs before inserting.
struct ValueLess {
  bool operator()(const TETblValue& a, const TETblValue& b) const {
    return a.Compare(b) == TETblCompareResult::Less;
  }
};

bool IsWide(FT t) { return t == FT::WideString; }
// The types whose content is read with Text(); a WideString is read with WideText() instead, so
// callers must tell the two apart first.
bool IsNarrowText(FT t) { return t == FT::String || t == FT::Memo || t == FT::FmtMemo; }

// Wrapping integer arithmetic: the operation runs on unsigned 64 bits (defined on overflow)
// and the result keeps the low bits of its type.
int64_t WrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Cuts v to the low bits of type t by casting through the unsigned type: 32768 as SmallInt becomes
// -32768. A type outside the listed ones yields a LargeInt.
TETblValue IntegerOf(FT t, int64_t v) {
  switch (t) {
    case FT::SmallInt: return TETblValue::SmallInt(static_cast<int16_t>(static_cast<uint16_t>(v)));
    case FT::Word: return TETblValue::Word(static_cast<uint16_t>(v));
    case FT::Integer: case FT::AutoInc:
      return TETblValue::Integer(static_cast<int32_t>(static_cast<uint32_t>(v)), t);
    default: return TETblValue::LargeInt(v);
  }
}

// Three-valued result: when isNull is set, v is ignored and the answer is a NULL of type Boolean.
TETblValue Bool3(bool isNull, bool v) { return isNull ? TETblValue::Null(FT::Boolean) : TETblValue::Boolean(v); }

TETblValue ToBoolean(const TETblValue& v) { return v.ConvertTo(FT::Boolean); }

// The type of a + b or a - b; Date minus Date (any two date types) counts days as Float.
FT SumType(FT a, FT b, bool subtract) {
  if (subtract && IsDateType(a) && IsDateType(b)) return FT::Float;
  return CommonType(a, b);
}

TETblValue AddValues(const TETblValue& a, const TETblValue& b, bool subtract) {
  const char* name = subtract ? "-" : "+";
  // Worked out before the NULL test so that a NULL result still carries the type of the sum.
  const FT type = SumType(a.Type(), b.Type(), subtract);
  // NULL wins over a type mismatch: NULL plus a value of an incompatible type gives NULL typed
  // like a, and error 2091 is raised only when both operands have values.
  if (a.IsNull() || b.IsNull()) return TETblValue::Null(type == FT::None ? a.Type() : type);
  if (type == FT::None) RaiseValueError(2091, {name});
  // Must come before the switch, whose date case would turn the difference into a date again; here
  // two dates 36 hours apart give 1.5.
  if (subtract && IsDateType(a.Type()) && IsDateType(b.Type()))
    return TETblValue::Float(a.AsSerial() - b.AsSerial());
  switch (type) {
    case FT::String: case FT::Memo: case FT::FmtMemo: {
      if (subtract) RaiseValueError(2091, {name});
      // Adding texts joins them. The result keeps the common type, so a sum whose common type is
      // Memo stays a Memo.
      return TETblValue::String(a.ConvertTo(type).Text() + b.ConvertTo(type).Text(), type);
    }
    case FT::WideString: {
      if (subtract) RaiseValueError(2091, {name});
      return TETblValue::Wide(a.ConvertTo(type).WideText() + b.ConvertTo(type).WideText());
    }
    case FT::SmallInt: case FT::Word: case FT::Integer: case FT::AutoInc: case FT::LargeInt: {
      const int64_t x = a.ConvertTo(type).AsInt64(), y = b.ConvertTo(type).AsInt64();
      // Both operands are first converted to the common type, then the result is cut to it:
      // 2147483647 + 1 as Integer wraps to -2147483648.
      return IntegerOf(type, subtract ? WrapSub(x, y) : WrapAdd(x, y));
    }
    case FT::Float: case FT::Currency: {
      const double x = a.ConvertTo(type).AsFloat(), y = b.ConvertTo(type).AsFloat();
      return TETblValue::Float(subtract ? x - y : x + y, type);
    }
    case FT::Date: case FT::Time: case FT::DateTime: {
      // Dates are added as day serials, so the number 1 moves a date by one day and 0.5 by twelve
      // hours.
      const double x = a.ConvertTo(FT::Float).AsFloat(), y = b.ConvertTo(FT::Float).AsFloat();
      return TETblValue::FromSerial(type, subtract ? x - y : x + y);
    }
    default: RaiseValueError(2091, {name});
  }
}

// Follows the NULL and common-type rules of AddValues, but text and date types have no product and
// raise 2091.
TETblValue Multiply(const TETblValue& a, const TETblValue& b) {
  const FT type = CommonType(a.Type(), b.Type());
  if (a.IsNull() || b.IsNull()) return TETblValue::Null(type == FT::None ? a.Type() : type);
  switch (type) {
    case FT::SmallInt: case FT::Word: case FT::Integer: case FT::AutoInc: case FT::LargeInt:
      return IntegerOf(type, WrapMul(a.ConvertTo(type).AsInt64(), b.ConvertTo(type).AsInt64()));
    case FT::Float: case FT::Currency:
      return TETblValue::Float(a.ConvertTo(type).AsFloat() * b.ConvertTo(type).AsFloat(), type);
    default: RaiseValueError(2091, {"*"});
  }
}

bool IsInt32(FT t) { return t == FT::Integer || t == FT::AutoInc; }

// Numbers, dates, Booleans and text are admitted and converted to Float; other types, such as
// Blob, raise 2091.
double AsDivisionOperand(const TETblValue& v) {
  if (!IsNumericType(v.Type()) && !IsDateType(v.Type()) && v.Type() != FT::Boolean && !IsTextType(v.Type()))
    RaiseValueError(2091, {"/"});
  return v.ConvertTo(FT::Float).AsFloat();
}

// Two operands of type Integer or AutoInc divide as integers, cut toward zero: 7 / 2 gives 3 and
// -7 / 2 gives -3. Every other pair goes through Float, two LargeInts included, so there 7 / 2
// gives 3.5.
TETblValue Divide(const TETblValue& a, const TETblValue& b) {
  if (a.IsNull() || b.IsNull()) return TETblValue::Null(FT::Float);
  if (IsInt32(a.Type()) && IsInt32(b.Type())) {
    const int32_t x = a.AsInteger(), y = b.AsInteger();
    if (y == 0) RaiseValueError(valerr::kDivisionByZero);
    // The quotient 2147483648 does not fit in 32 bits, and dividing these two values is undefined
    // behaviour in C++, so it has to be caught before the division.
    if (x == INT32_MIN && y == -1) RaiseValueError(valerr::kIntegerOverflow);
    return TETblValue::Integer(x / y);
  }
  const double x = AsDivisionOperand(a), y = AsDivisionOperand(b);
  if (y == 0) RaiseValueError(valerr::kDivisionByZero);
  return TETblValue::Float(x / y);
}

TETblValue Negate(const TETblValue& v) {
  // A NULL is returned before the switch, so it keeps its type and raises no error, whatever that
  // type is.
  if (v.IsNull()) return v;
  switch (v.Type()) {
    // Subtracting from 0 with wrapping keeps the lowest value defined: -(-32768) as SmallInt comes
    // out as -32768 again.
    case FT::SmallInt: return IntegerOf(FT::SmallInt, WrapSub(0, v.AsSmallInt()));
    // A Word has no negative values: its negation is an Integer.
    case FT::Word: return TETblValue::Integer(-static_cast<int32_t>(v.AsWord()));
    case FT::Integer: return IntegerOf(FT::Integer, WrapSub(0, v.AsInteger()));
    case FT::LargeInt: return IntegerOf(FT::LargeInt, WrapSub(0, v.AsLargeInt()));
    case FT::Float: return TETblValue::Float(-v.AsFloat());
    default: RaiseValueError(2089, {"-"});
  }
}

// The caller must sort out NULL outcomes first, as Eval does with IsNullOutcome: NotEqual,
// GreaterEqual and LessEqual test for "not this result" and would answer true for a NULL.
bool CompareHolds(Op op, TETblCompareResult c) {
  using R = TETblCompareResult;
  switch (op) {
    case Op::Equal: return c == R::Equal;
    case Op::NotEqual: return c != R::Equal;
    case Op::Greater: return c == R::Greater;
    case Op::Less: return c == R::Less;
    case Op::GreaterEqual: return c != R::Less;
    case Op::LessEqual: return c != R::Greater;
    default: return false;
  }
}

bool IsNullOutcome(TETblCompareResult c) {
  return c == TETblCompareResult::LeftNull || c == TETblCompareResult::RightNull ||
         c == TETblCompareResult::BothNull;
}

// Blanks and control characters.
bool IsTrimmed(char16_t c) { return c <= u' '; }

// One body for std::string and std::u16string. The right-hand loop stops at b, so a text of blanks
// alone gives the empty text instead of running past its start.
template <typename S>
S TrimText(const S& s, bool left, bool right) {
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && IsTrimmed(static_cast<char16_t>(static_cast<std::make_unsigned_t<typename S::value_type>>(s[b])))) ++b;
  if (right)
    while (e > b && IsTrimmed(static_cast<char16_t>(static_cast<std::make_unsigned_t<typename S::value_type>>(s[e - 1])))) --e;
  return s.substr(b, e - b);
}

std::u16string CaseWide(std::u16string s, bool upper) {
  for (char16_t& c : s) {
    const int b = collation::FromUnicode(c);
    // A character without a place in the collation's 8-bit table stays as it is; the others change
    // case through that table, so wide and narrow text follow the same rules.
    if (b < 0) continue;
    const unsigned char m = upper ? collation::ToUpper(static_cast<unsigned char>(b))
                                  : collation::ToLower(static_cast<unsigned char>(b));
    c = collation::ToUnicode(m);
  }
  return s;
}

// Each of the five functions has its own error code for an argument that cannot be text; the
// default stands for RTRIM, so the function must not be called with other operators.
int StringFunctionCode(Op op) {
  switch (op) {
    case Op::Upper: return 2098;
    case Op::Lower: return 2099;
    case Op::Trim: return 2100;
    case Op::LTrim: return 2101;
    default: return 2102;
  }
}

bool ConvertsToText(FT t) {
  return IsTextType(t) || IsNumericType(t) || IsDateType(t) || t == FT::Boolean;
}

// Width of a value written as text, for the size of text results.
int TextWidth(FT t, int size) {
  switch (t) {
    case FT::String: case FT::Memo: case FT::FmtMemo: case FT::WideString: return size;
    case FT::SmallInt: return 6;
    case FT::Integer: case FT::AutoInc: return 11;
    case FT::Word: case FT::Boolean: return 5;
    case FT::Float: case FT::Date: case FT::Time: case FT::DateTime: return 26;
    case FT::Currency: return 21;
    case FT::LargeInt: return 20;
    default: return size;
  }
}

// Fixed English names for DAYNAME and MONTHNAME, whereas TOSTRING takes its names from the format
// settings. Size answers 9 for them, the length of "Wednesday" and "September", so longer names
// need a change there too.
constexpr const char* kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

// Lists the operators that share the last part of EvalDate. A new date part must be added here, in
// the switch at the end of EvalDate and, when its result is no Word, in Type.
bool IsDatePart(Op op) {
  switch (op) {
    case Op::Year: case Op::Quarter: case Op::Month: case Op::Day: case Op::Weekday: case Op::DayOfWeek:
    case Op::DayName: case Op::MonthName: case Op::Hour: case Op::Minute: case Op::Second: case Op::MSecond:
      return true;
    default: return false;
  }
}

}  // namespace

// One node of the bound tree: the parsed node it stands for, its children, its column and the
// state evaluation keeps (aggregate accumulators, a sub-query's result).
struct TETblBoundExpression::Node {
  // Borrowed, not owned: the parsed tree has to outlive the bound one, since names, operators and
  // literals are read through this pointer on every evaluation.
  const TETblExprNode* src = nullptr;
  // In the order of src->children, so an index into kids also fits src->subtract.
  std::vector<std::unique_ptr<Node>> kids;
  // Stays -1 until BindNode has found the column; Eval refuses to read a field before that.
  int column = -1;
  TSQLFieldType columnType = FT::None;
  int columnSize = 0;
  // Filled once by Build for a literal, so Eval can hand out a reference without computing
  // anything.
  TETblValue constant;
  TETblValue value;  // the last result, reused by the next evaluation
  std::unique_ptr<TDateFormater> ownFormat;  // when the parsed node carries none
  // Aggregates.
  int64_t count = 0;
  // Set once a value that is not NULL has been taken in. It separates a SUM of 0 from a SUM over
  // nothing, which is NULL.
  bool hasAcc = false;
  TETblValue acc;      // SUM and AVG of floating point, MIN, MAX
  int64_t intSum = 0;  // SUM and AVG of integers
  std::set<TETblValue, ValueLess> seen;  // DISTINCT
  // Sub-queries.
  bool ran = false;
  // Kept after the first run. Neither Reset nor Bind clears it, so one bound expression runs its
  // sub-query once and uses the rows for each record.
  std::unique_ptr<TETblRowSet> rows;
  // A case or trim function of literals only (UPPER('%age%')): its result is worked out on the
  // first evaluation and kept, instead of once for every record.
  bool foldable = false;
  // True once value holds the kept result.
  bool folded = false;

  // Uses the format the parser prepared, else splits formatText on first use and keeps the tokens,
  // so the text is not split again for every record.
  const TDateFormater& Format() {
    if (src->dateFormat) return *src->dateFormat;
    if (!ownFormat) ownFormat = std::make_unique<TDateFormater>(src->formatText);
    return *ownFormat;
  }
};

namespace {

using Node = TETblBoundExpression::Node;

// Mirrors the parsed tree node by node and prepares what does not depend on a record. Columns are
// left open here; BindNode fills them in.
std::unique_ptr<Node> Build(const TETblExprNode& src) {
  auto n = std::make_unique<Node>();
  n->src = &src;
  for (const auto& child : src.children) n->kids.push_back(Build(*child));
  if (src.kind == Kind::Const) {
    const TETblLiteral& lit = src.value;
    if (lit.isNull) {
      n->constant = TETblValue::Null(lit.type);
    } else {
      switch (lit.type) {
        case FT::String: n->constant = TETblValue::String(lit.text); break;
        case FT::WideString: n->constant = TETblValue::Wide(lit.wide); break;
        case FT::Boolean: n->constant = TETblValue::Boolean(lit.boolValue); break;
        case FT::Float: case FT::Currency: n->constant = TETblValue::Float(lit.floatValue, lit.type); break;
        case FT::SmallInt: case FT::Word: case FT::Integer: case FT::AutoInc: case FT::LargeInt:
          // The literal's 64-bit value is cut to its declared type, as results of arithmetic are.
          n->constant = IntegerOf(lit.type, lit.intValue);
          break;
        default: n->constant = TETblValue::Null(lit.type); break;  // Blob parameter: read when evaluated
      }
    }
  }
  if (src.kind == Kind::StringFunction &&
      (src.op == Op::Upper || src.op == Op::Lower || src.op == Op::Trim || src.op == Op::LTrim || src.op == Op::RTrim)) {
    // A call without arguments is not foldable, so it still reaches the argument check in
    // EvalString. A Blob parameter is no fixed literal either: its bytes come from the context at
    // evaluation.
    bool literal = !n->kids.empty();
    for (const auto& kid : n->kids)
      if (kid->src->kind != Kind::Const || (kid->src->value.type == FT::Blob && !kid->src->value.isNull)) literal = false;
    n->foldable = literal;
  }
  return n;
}

// v itself when it already has type t, else its conversion kept in spare: saves a copy of the
// text on every record where the operand is already of the wanted type.
const TETblValue& AsType(const TETblValue& v, FT t, TETblValue& spare) {
  // The answer refers to v or to spare, so both must live as long as the reference is used.
  if (v.Type() == t) return v;
  spare = v.ConvertTo(t);
  return spare;
}

// A short-lived helper that each public call creates anew. It borrows the row source and the
// context; whatever must last between calls is in the nodes. Eval returns a reference into a node,
// which holds until that node is evaluated again.
struct Evaluator {
  const TETblRowSource* rows;
  TETblQueryContext* context;

  const TETblValue& Eval(Node& n);
  TETblValue EvalArithmetic(Node& n);
  TETblValue EvalBoolean(Node& n);
  TETblValue EvalString(Node& n);
  TETblValue CaseOrTrim(Node& n, const TETblValue& v);
  TETblValue EvalLike(Node& n);
  TETblValue EvalDate(Node& n);
  TETblValue EvalAggregate(Node& n);
  TETblValue EvalSubQuery(Node& n);
  void Accumulate(Node& n);
  void AccumulateOne(Node& n);
  FT Type(Node& n);
  int Size(Node& n);
  TETblRowSet& SubQueryRows(Node& n, int nilCode);
};

// Runs the sub-query on first use and answers the kept rows afterwards. nilCode is the error for a
// missing context or query, so each kind of sub-query reports its own.
TETblRowSet& Evaluator::SubQueryRows(Node& n, int nilCode) {
  if (!n.ran) {
    if (!context || !n.src->subQuery) RaiseValueError(nilCode);
    n.rows = context->RunSubQuery(*n.src->subQuery);
    // Set only after RunSubQuery has returned: if it throws, the next call tries again.
    n.ran = true;
  }
  if (!n.rows) RaiseValueError(1070);
  return *n.rows;
}

// Each node computes into its own value, which the next evaluation reuses; a constant is
// returned in place and a field is read into the node's buffer.
const TETblValue& Evaluator::Eval(Node& n) {
  const TETblExprNode& s = *n.src;
  switch (s.kind) {
    case Kind::Const: {
      if (s.value.type == FT::Blob && !s.value.isNull) {
        std::string data;
        // A parameter is fetched anew on each evaluation, so a changed value takes effect without
        // building the tree again.
        if (!context || !context->BlobParameter(s.value.paramName, data)) RaiseValueError(1070);
        n.value = TETblValue::Bytes(data, FT::Blob);
        return n.value;
      }
      return n.constant;
    }
    case Kind::Field: {
      // Catches a field that was never bound as well as one whose binding failed, since BindNode
      // resets the column to -1 first.
      if (n.column < 0 || !rows) {
        RaiseValueError(2108, {s.tableName.empty() ? s.fieldName : s.tableName + "." + s.fieldName});
      }
      rows->ReadColumn(n.column, n.value);
      return n.value;
    }
    case Kind::Parameter: RaiseValueError(1070);
    case Kind::SubQuery: case Kind::SubQueryIN: case Kind::SubQueryExists: n.value = EvalSubQuery(n); break;
    case Kind::Arithmetic: n.value = EvalArithmetic(n); break;
    case Kind::Comparison: {
      if (n.kids.size() != 2) RaiseValueError(76);
      // References are enough: the operands live in different nodes, so evaluating the second
      // leaves the first intact.
      const TETblValue& a = Eval(*n.kids[0]);
      const TETblValue& b = Eval(*n.kids[1]);
      const TETblCompareResult c = a.Compare(b);
      n.value = IsNullOutcome(c) ? TETblValue::Null(FT::Boolean) : TETblValue::Boolean(CompareHolds(s.op, c));
      break;
    }
    case Kind::Boolean: n.value = EvalBoolean(n); break;
    case Kind::IsNullFunction: {
      if (n.kids.empty()) RaiseValueError(70, {"ISNULL"});
      if (n.kids.size() == 1) {
        n.value = TETblValue::Boolean(Eval(*n.kids[0]).IsNull());
        break;
      }
      // The types must be equal, as nothing is converted here. They are compared before
      // evaluation, so a mismatch raises even on records where the first argument is not NULL.
      const FT a = Type(*n.kids[0]), b = Type(*n.kids[1]);
      if (a != b)
        RaiseValueError(68, {"ISNULL", std::to_string(static_cast<int>(a)), std::to_string(static_cast<int>(b))});
      const TETblValue& x = Eval(*n.kids[0]);
      // Returns a reference into the chosen child; this node's own value is not touched.
      return x.IsNull() ? Eval(*n.kids[1]) : x;
    }
    case Kind::Cast: {
      if (n.kids.empty()) RaiseValueError(76);
      n.value = Eval(*n.kids[0]).ConvertTo(s.castType);
      break;
    }
    case Kind::StringFunction:
      if (n.foldable && n.folded) return n.value;
      n.value = EvalString(n);
      // Marked after EvalString has succeeded: a literal call that raises is not kept and raises
      // again next time.
      n.folded = n.foldable;
      break;
    case Kind::DateFunction: n.value = EvalDate(n); break;
    case Kind::Aggregated: n.value = EvalAggregate(n); break;
    case Kind::System: {
      if (!context) RaiseValueError(55);
      n.value = TETblValue::Integer(context->LastAutoInc(s.tableName, s.password, s.memory));
      break;
    }
  }
  return n.value;
}

TETblValue Evaluator::EvalArithmetic(Node& n) {
  const TETblExprNode& s = *n.src;
  if (n.kids.empty()) RaiseValueError(76);
  switch (s.op) {
    case Op::Negate: return Negate(Eval(*n.kids[0]));
    case Op::Add: {
      // A sum of signed terms, left to right; a subtracted term is subtracted in the common
      // type, so "10 - price" and "date - date" need no negation of the term.
      TETblValue acc = Eval(*n.kids[0]);
      // The flag of the first term stands for a leading minus, and there is no earlier value to
      // subtract it from, so the term itself is negated.
      if (!s.subtract.empty() && s.subtract[0]) acc = Negate(acc);
      for (size_t i = 1; i < n.kids.size(); ++i) {
        const bool sub = i < s.subtract.size() && s.subtract[i];
        // For 10 - 3 + 2 the flags are false, true, false, and acc goes 10, 7, 9. Terms beyond the
        // end of the flag list are added.
        acc = AddValues(acc, Eval(*n.kids[i]), sub);
      }
      return acc;
    }
    case Op::Multiply: case Op::Divide: {
      if (n.kids.size() < 2) RaiseValueError(76);
      TETblValue acc = Eval(*n.kids[0]);
      for (size_t i = 1; i < n.kids.size(); ++i) {
        const TETblValue b = Eval(*n.kids[i]);
        // Folding from the left gives 100 / 7 / 2 with Integers as 14, then 7. The type can change
        // on the way, since each step looks at the types of its own two operands.
        acc = s.op == Op::Multiply ? Multiply(acc, b) : Divide(acc, b);
      }
      return acc;
    }
    default: throw EEngineError("Unknown Operator");
  }
}

TETblValue Evaluator::EvalBoolean(Node& n) {
  const TETblExprNode& s = *n.src;
  if (n.kids.empty()) RaiseValueError(76);
  switch (s.op) {
    case Op::Not: {
      const TETblValue v = ToBoolean(Eval(*n.kids[0]));
      return Bool3(v.IsNull(), !v.AsBoolean());
    }
    case Op::And: case Op::Or: {
      // AND stops at the first false operand, OR at the first true one.
      const bool stopAt = s.op == Op::Or;
      bool sawNull = false;
      for (auto& kid : n.kids) {
        const TETblValue v = ToBoolean(Eval(*kid));
        // A NULL does not end the loop, because a later operand can still decide: NULL AND FALSE
        // is FALSE, whereas NULL AND TRUE stays NULL.
        if (v.IsNull()) {
          sawNull = true;
        } else if (v.AsBoolean() == stopAt) {
          return TETblValue::Boolean(stopAt);
        }
      }
      // Reached when no operand was decisive: NULL if one was NULL, otherwise TRUE for AND and
      // FALSE for OR.
      return Bool3(sawNull, !stopAt);
    }
    case Op::IsNull: return TETblValue::Boolean(Eval(*n.kids[0]).IsNull());
    case Op::IsNotNull: return TETblValue::Boolean(!Eval(*n.kids[0]).IsNull());
    case Op::InList: case Op::NotInList: {
      const TETblValue& x = Eval(*n.kids[0]);
      if (x.IsNull()) return TETblValue::Null(FT::Boolean);
      bool found = false, sawNull = false;
      // The list starts at child 1; child 0 is the value looked for. A match ends the search, so
      // later list elements are not evaluated.
      for (size_t i = 1; i < n.kids.size() && !found; ++i) {
        const TETblCompareResult c = x.Compare(Eval(*n.kids[i]));
        if (c == TETblCompareResult::Equal) found = true;
        else if (IsNullOutcome(c)) sawNull = true;
      }
      if (!found && sawNull) return TETblValue::Null(FT::Boolean);
      // The inequality flips the answer for NOT IN. 5 IN (5, NULL) is TRUE, whereas both 5 IN (1,
      // NULL) and 5 NOT IN (1, NULL) were answered NULL above.
      return TETblValue::Boolean(found != (s.op == Op::NotInList));
    }
    case Op::Between: case Op::NotBetween: {
      if (n.kids.size() != 3) RaiseValueError(76);
      const TETblValue x = Eval(*n.kids[0]);
      if (x.IsNull()) return TETblValue::Null(FT::Boolean);
      const TETblValue lo = Eval(*n.kids[1]);
      const TETblValue hi = Eval(*n.kids[2]);
      // One bound can settle the matter when the other is NULL: 5 BETWEEN 10 AND NULL is FALSE,
      // but 15 BETWEEN 10 AND NULL is NULL, as the upper bound could still exclude it.
      const bool below = !lo.IsNull() && x.Compare(lo) == TETblCompareResult::Less;
      const bool above = !hi.IsNull() && x.Compare(hi) == TETblCompareResult::Greater;
      bool result = false;
      if (!below && !above) {
        if (lo.IsNull() || hi.IsNull()) return TETblValue::Null(FT::Boolean);
        result = true;
      }
      // NOT BETWEEN flips only a decided result; the NULL answers have already returned.
      return TETblValue::Boolean(result != (s.op == Op::NotBetween));
    }
    case Op::Like: case Op::NotLike: return EvalLike(n);
    default: throw EEngineError("Unknown Operator");
  }
}

// The text of v converted to String: the text itself for a narrow text (a Memo's conversion
// would only copy it), else the conversion kept in spare.
const std::string& NarrowTextOf(const TETblValue& v, TETblValue& spare) {
  // A NULL Memo is left to the conversion, unlike a NULL String. As with AsType, the reference
  // depends on both v and spare staying alive.
  if (v.Type() == FT::String || (IsNarrowText(v.Type()) && !v.IsNull())) return v.Text();
  return AsType(v, FT::String, spare).Text();
}

TETblValue Evaluator::EvalLike(Node& n) {
  const TETblExprNode& s = *n.src;
  if (n.kids.size() != 2) RaiseValueError(76);
  // UPPER(x) LIKE p, the title search: when x is narrow text, the matcher reads x as its
  // upper-case form byte by byte (the same table UPPER uses), so no upper-case copy is made
  // on every record. Anything else takes the general way with the value UPPER gives.
  Node& left = *n.kids[0];
  const TETblValue* a = nullptr;
  const TETblValue* upperOf = nullptr;  // x, when its upper-case form is read in place
  FT leftType = FT::None;
  // A foldable UPPER is left to Eval, which keeps its result after the first record.
  if (left.src->kind == Kind::StringFunction && left.src->op == Op::Upper && !left.kids.empty() && !left.foldable) {
    // The argument is evaluated here and not through the UPPER node, so each way below must go on
    // from x; calling Eval on left as well would compute the argument twice.
    const TETblValue& x = Eval(*left.kids[0]);
    leftType = Type(left);
    if (IsNarrowText(x.Type()) && leftType != FT::WideString) {
      upperOf = &x;
    } else {
      left.value = CaseOrTrim(left, x);
      a = &left.value;
    }
  } else {
    a = &Eval(left);
    leftType = a->Type();
  }
  const TETblValue& p = Eval(*n.kids[1]);
  // Taken from the type UPPER would have, not from the type of x, so both ways choose the same
  // matcher.
  const FT common = CommonType(leftType, p.Type());
  bool match = false;
  // A NULL operand is the empty text, so LIKE never yields NULL.
  TETblValue spareA, spareP;
  if (upperOf && common == FT::String) {
    match = LikeMatchUpper(upperOf->IsNull() ? std::string_view() : std::string_view(upperOf->Text()),
                           NarrowTextOf(p, spareP));
  } else {
    // The quick way was prepared but the pattern did not lead to a common type of String, so the
    // upper-case value is made now. The reference to x still holds, since evaluating the pattern
    // touches only its own nodes.
    if (upperOf) {
      left.value = CaseOrTrim(left, *upperOf);
      a = &left.value;
    }
    if (common == FT::WideString) {
      match = LikeMatchWide(AsType(*a, common, spareA).WideText(), AsType(p, common, spareP).WideText());
    } else if (common == FT::String) {
      match = LikeMatch(NarrowTextOf(*a, spareA), NarrowTextOf(p, spareP));
    } else {
      RaiseValueError(2114, {"LIKE"});
    }
  }
  return TETblValue::Boolean(match != (s.op == Op::NotLike));
}

TETblValue Evaluator::EvalString(Node& n) {
  const TETblExprNode& s = *n.src;
  if (n.kids.empty()) RaiseValueError(76);
  switch (s.op) {
    case Op::Concat: {
      // One wide operand makes the whole result wide, whatever its position, so the type must be
      // known before the first piece is added.
      const FT type = Type(n);
      std::string narrow;
      std::u16string wide;
      bool isNull = false;
      for (auto& kid : n.kids) {
        const TETblValue v = Eval(*kid);
        if (v.IsNull()) {
          // The loop goes on after a NULL, so the remaining operands are still evaluated and can
          // raise their errors.
          isNull = true;
          continue;
        }
        if (type == FT::WideString) wide += v.ConvertTo(type).WideText();
        else narrow += v.ConvertTo(FT::String).Text();
      }
      if (isNull) return TETblValue::Null(type);
      return type == FT::WideString ? TETblValue::Wide(wide) : TETblValue::String(narrow, type);
    }
    case Op::Upper: case Op::Lower: case Op::Trim: case Op::LTrim: case Op::RTrim:
      return CaseOrTrim(n, Eval(*n.kids[0]));
    case Op::Length: {
      const TETblValue v = Eval(*n.kids[0]);
      // The length of NULL is 0, not NULL. Otherwise narrow text counts bytes and wide text counts
      // 16-bit units.
      if (v.IsNull()) return TETblValue::Integer(0);
      if (IsNarrowText(v.Type())) return TETblValue::Integer(static_cast<int32_t>(v.Text().size()));
      if (IsWide(v.Type())) return TETblValue::Integer(static_cast<int32_t>(v.WideText().size()));
      RaiseValueError(2121, {"LENGTH"});
    }
    case Op::Pos: {
      if (n.kids.size() != 2) RaiseValueError(76);
      const TETblValue a = Eval(*n.kids[0]);
      const TETblValue b = Eval(*n.kids[1]);
      // NULL comes before the type checks here, so a NULL of a type other than text gives NULL and
      // no error.
      if (a.IsNull() || b.IsNull()) return TETblValue::Null(FT::Integer);
      const bool aText = IsTextType(a.Type()), bText = IsTextType(b.Type());
      if (!aText && !bText) RaiseValueError(2124, {"POS"});
      if (!aText) RaiseValueError(2122, {"POS"});
      if (!bText) RaiseValueError(2123, {"POS"});
      size_t at = 0;
      // One wide operand is enough to search in wide text; both sides must then be converted,
      // since find needs equal character types.
      if (IsWide(a.Type()) || IsWide(b.Type())) {
        at = b.ConvertTo(FT::WideString).WideText().find(a.ConvertTo(FT::WideString).WideText());
      } else {
        at = b.Text().find(a.Text());
      }
      // Positions count from 1 and 0 means not found: POS('b', 'abc') gives 2. npos has the same
      // value for both string types, so one test serves both searches.
      return TETblValue::Integer(at == std::string::npos ? 0 : static_cast<int32_t>(at + 1));
    }
    case Op::Substring: {
      if (n.kids.size() < 2) RaiseValueError(76);
      const TETblValue v = Eval(*n.kids[0]);
      const TETblValue start = Eval(*n.kids[1]);
      TETblValue count;
      const bool hasCount = n.kids.size() > 2;
      if (hasCount) count = Eval(*n.kids[2]);
      // Checked before the NULL test below, so a NULL whose type is not text raises here, unlike
      // in POS.
      if (!IsTextType(v.Type())) RaiseValueError(2125, {"SUBSTRING"});
      if (!IsIntegerType(start.Type()) || (hasCount && !IsIntegerType(count.Type()))) RaiseValueError(2107);
      const FT type = Type(n);
      if (v.IsNull() || start.IsNull() || (hasCount && count.IsNull())) return TETblValue::Null(type);
      // Positions before the first character count from the first; a negative count takes none.
      const int64_t from = std::max<int64_t>(start.AsInt64(), 1) - 1;
      const int64_t take = hasCount ? std::max<int64_t>(count.AsInt64(), 0) : INT64_MAX;
      auto cut = [&](const auto& text) {
        const size_t size = text.size();
        // SUBSTRING('abcdef', 3, 2) has from 2 and take 2 and gives "cd". A start behind the end
        // is pulled back to it and gives the empty text; substr would throw for it otherwise.
        const size_t b = static_cast<uint64_t>(from) < size ? static_cast<size_t>(from) : size;
        // Compared with what is left of the text instead of adding b and take, which could
        // overflow when take is INT64_MAX.
        const size_t len = static_cast<uint64_t>(take) < size - b ? static_cast<size_t>(take) : size - b;
        return text.substr(b, len);
      };
      if (type == FT::WideString) return TETblValue::Wide(cut(v.WideText()));
      return TETblValue::String(cut(v.Text()), type);
    }
    default: throw EEngineError("Unknown Operator");
  }
}

// UPPER, LOWER, TRIM, LTRIM or RTRIM (node n) of the value v of its first argument.
TETblValue Evaluator::CaseOrTrim(Node& n, const TETblValue& v) {
  const TETblExprNode& s = *n.src;
  const FT type = Type(n);
  // The type is judged before NULL, so a NULL of a type that has no text form raises instead of
  // answering NULL.
  if (!ConvertsToText(v.Type())) RaiseValueError(StringFunctionCode(s.op), {OperatorName(s.op)});
  if (v.IsNull()) return TETblValue::Null(type);
  if (type == FT::WideString) {
    const std::u16string w = v.ConvertTo(type).WideText();
    if (s.op == Op::Upper || s.op == Op::Lower) return TETblValue::Wide(CaseWide(w, s.op == Op::Upper));
    // The two flags cover all three functions: LTRIM sets only the left one, RTRIM only the right
    // one and TRIM both.
    return TETblValue::Wide(TrimText(w, s.op != Op::RTrim, s.op != Op::LTrim));
  }
  TETblValue spare;
  const std::string& t = AsType(v, FT::String, spare).Text();
  if (s.op == Op::Upper) return TETblValue::String(collation::Upper(t), type);
  if (s.op == Op::Lower) return TETblValue::String(collation::Lower(t), type);
  return TETblValue::String(TrimText(t, s.op != Op::RTrim, s.op != Op::LTrim), type);
}

TETblValue Evaluator::EvalDate(Node& n) {
  const TETblExprNode& s = *n.src;
  switch (s.op) {
    case Op::Now: case Op::CurrentDate: case Op::CurrentTime: {
      // The context's clock goes first, so whoever supplies the context decides what time the
      // query sees.
      const double now = context ? context->Now() : platform::NowDayNumber();
      const FT type = s.op == Op::Now ? FT::DateTime : s.op == Op::CurrentDate ? FT::Date : FT::Time;
      return TETblValue::FromSerial(type, now);
    }
    case Op::ToDate: {
      if (n.kids.empty()) RaiseValueError(70, {"TODATE"});
      const TETblValue v = Eval(*n.kids[0]);
      if (v.IsNull()) return TETblValue::Null(FT::DateTime);
      // Parse raises 2093 or 2146 for text that does not fit the format; nothing is caught here,
      // so the error ends the evaluation.
      return TETblValue::FromSerial(FT::DateTime, n.Format().Parse(v.ConvertTo(FT::String).Text()));
    }
    case Op::ToString: {
      if (n.kids.empty()) RaiseValueError(70, {"TOSTRING"});
      const TETblValue v = Eval(*n.kids[0]);
      if (v.IsNull()) return TETblValue::Null(FT::String);
      // A value of another type is converted to DateTime first, so text holding a date can be
      // formatted too.
      const double serial = IsDateType(v.Type()) ? v.AsSerial() : v.ConvertTo(FT::DateTime).AsSerial();
      return TETblValue::String(n.Format().Format(serial));
    }
    default: break;
  }
  // Must stay ahead of the switch below, whose default answers milliseconds for any operator that
  // gets there.
  if (!IsDatePart(s.op)) throw EEngineError("Unknown Operator");
  if (n.kids.empty()) RaiseValueError(70, {OperatorName(s.op)});
  const TETblValue v = Eval(*n.kids[0]);
  const FT type = Type(n);
  if (v.IsNull()) return TETblValue::Null(type);
  if (!IsDateType(v.Type())) RaiseValueError(valerr::kNotDateTime);
  datetime::TDateTimeParts p;
  if (!datetime::TryDecode(v.AsSerial(), p)) RaiseValueError(valerr::kNotDateTime);
  auto word = [](int x) { return TETblValue::Word(static_cast<uint16_t>(x)); };
  switch (s.op) {
    case Op::Year: return word(p.year);
    case Op::Quarter: return word((p.month - 1) / 3 + 1);
    case Op::Month: return word(p.month);
    case Op::Day: return word(p.day);
    case Op::Weekday: return word(p.dayOfWeek);
    // WEEKDAY counts from Sunday as 1, DAYOFWEEK from Monday as 1: a Sunday gives 1 for the former
    // and 7 for the latter.
    case Op::DayOfWeek: return word(p.dayOfWeek == 1 ? 7 : p.dayOfWeek - 1);
    // Shifts the Sunday-based number to an index from 0: 1 gives 7 % 7 = 0, Sunday, and 7 gives 13
    // % 7 = 6, Saturday.
    case Op::DayName: return TETblValue::String(kDayNames[(p.dayOfWeek + 6) % 7]);
    case Op::MonthName: return TETblValue::String(kMonthNames[p.month - 1]);
    case Op::Hour: return word(p.hour);
    case Op::Minute: return word(p.minute);
    case Op::Second: return word(p.second);
    default: return word(p.msec);
  }
}

TETblValue Evaluator::EvalSubQuery(Node& n) {
  const TETblExprNode& s = *n.src;
  switch (s.kind) {
    case Kind::SubQuery: {
      TETblRowSet& r = SubQueryRows(n, 55);
      // A scalar sub-query must yield exactly one row: none raises 56 and is not taken as NULL,
      // more than one raises 57. Columns after the first are ignored.
      if (r.RowCount() == 0 || r.ColumnCount() == 0) RaiseValueError(56);
      if (r.RowCount() > 1) RaiseValueError(57);
      return r.Value(0, 0);
    }
    case Kind::SubQueryIN: {
      if (n.kids.empty()) RaiseValueError(65);
      TETblRowSet& r = SubQueryRows(n, 58);
      const TETblValue x = Eval(*n.kids[0]);
      // Looked up like a Locate on the first column: a NULL key finds nothing (so NOT IN keeps
      // it), and a NULL in the column matches no key.
      bool found = false;
      if (r.ColumnCount() > 0 && !x.IsNull()) {
        // Walks the kept rows from the start for every record until a match, so the cost grows
        // with records times sub-query rows.
        for (size_t row = 0; row < r.RowCount() && !found; ++row)
          found = x.Compare(r.Value(row, 0)) == TETblCompareResult::Equal;
      }
      return TETblValue::Boolean(found != (s.op == Op::NotInSubQuery));
    }
    default: {
      TETblRowSet& r = SubQueryRows(n, 59);
      // Only the number of rows matters; their values, NULLs included, are not looked at.
      return TETblValue::Boolean((r.RowCount() > 0) != (s.op == Op::NotExists));
    }
  }
}

// Reads the accumulators without changing them, so it can be called repeatedly. The records must
// have been passed to Accumulate before.
TETblValue Evaluator::EvalAggregate(Node& n) {
  const TETblExprNode& s = *n.src;
  const FT type = Type(n);
  switch (s.op) {
    case Op::CountStar: case Op::Count: return TETblValue::Integer(static_cast<int32_t>(n.count));
    case Op::Sum:
      if (!n.hasAcc) return TETblValue::Null(type);
      // An integer SUM has the type LargeInt and stands in intSum; a Float or Currency SUM stands
      // in acc.
      return type == FT::LargeInt ? TETblValue::LargeInt(n.intSum) : n.acc;
    case Op::Avg: {
      // Also keeps the divisions below from dividing by zero when there was no value except NULLs.
      if (n.count == 0) return TETblValue::Null(type);
      // An integer argument gives a truncated integer average, as "/" divides integers.
      if (IsIntegerType(type)) return IntegerOf(type, n.intSum / n.count);
      return TETblValue::Float(n.acc.AsFloat() / static_cast<double>(n.count), type);
    }
    default:  // MIN, MAX
      return n.hasAcc ? n.acc : TETblValue::Null(type);
  }
}

void Evaluator::AccumulateOne(Node& n) {
  const TETblExprNode& s = *n.src;
  // COUNT(*) counts records without looking at a value, so NULLs count too; the NULL test below
  // applies to all other aggregates.
  if (s.op == Op::CountStar) {
    ++n.count;
    return;
  }
  if (n.kids.empty()) RaiseValueError(76);
  const TETblValue v = Eval(*n.kids[0]);
  if (s.op == Op::Sum || s.op == Op::Avg) {
    // Judged before the NULL test, so SUM over a text column raises even when its values are NULL.
    if (!IsNumericType(v.Type())) RaiseValueError(2109, {s.op == Op::Sum ? "sum" : "avg"});
  }
  if (v.IsNull()) return;
  // insert reports false for a value already in the set, which then leaves count and sum alone:
  // SUM(DISTINCT x) over 5, 5, 3 gives 8.
  if (s.distinct && !n.seen.insert(v).second) return;
  switch (s.op) {
    case Op::Count: ++n.count; break;
    case Op::Sum: case Op::Avg: {
      ++n.count;
      // Integers sum in 64 bits, wrapping; Float and Currency as floating point.
      if (IsIntegerType(v.Type())) {
        n.intSum = n.hasAcc ? WrapAdd(n.intSum, v.AsInt64()) : v.AsInt64();
      } else {
        const FT type = v.Type() == FT::Currency ? FT::Currency : FT::Float;
        n.acc = TETblValue::Float((n.hasAcc ? n.acc.AsFloat() : 0.0) + v.AsFloat(), type);
      }
      n.hasAcc = true;
      break;
    }
    case Op::Min: case Op::Max: {
      const TETblCompareResult want = s.op == Op::Min ? TETblCompareResult::Less : TETblCompareResult::Greater;
      // Only a strictly better value replaces the current one, so among equal values the first one
      // met is kept.
      if (!n.hasAcc || v.Compare(n.acc) == want) n.acc = v;
      n.hasAcc = true;
      break;
    }
    default: break;
  }
}

// Descends to the aggregates and stops there, since AccumulateOne evaluates their arguments
// itself. For SUM(a) / COUNT(*) both sides take in the record, and the division waits for
// Evaluate.
void Evaluator::Accumulate(Node& n) {
  if (n.src->kind == Kind::Aggregated) {
    AccumulateOne(n);
    return;
  }
  for (auto& kid : n.kids) Accumulate(*kid);
}

// Derives the result type from the tree without reading a record. Its rules must agree with what
// the Eval methods produce, since they type their NULLs with it.
FT Evaluator::Type(Node& n) {
  const TETblExprNode& s = *n.src;
  auto kidType = [&](size_t i) { return i < n.kids.size() ? Type(*n.kids[i]) : FT::None; };
  auto textType = [](FT t) { return IsTextType(t) ? t : FT::String; };
  switch (s.kind) {
    case Kind::Const: return s.value.type;
    case Kind::Field: return n.columnType;
    case Kind::Parameter: return FT::None;
    case Kind::SubQuery: {
      if (!context || !s.subQuery) return FT::None;
      // The column type is known only from the result, so asking for the type can already run the
      // sub-query. Eval reuses the rows afterwards.
      TETblRowSet& r = SubQueryRows(n, 55);
      return r.ColumnCount() > 0 ? r.ColumnType(0) : FT::None;
    }
    case Kind::SubQueryIN: case Kind::SubQueryExists: case Kind::Comparison: case Kind::Boolean: return FT::Boolean;
    case Kind::Arithmetic: {
      if (s.op == Op::Divide) return FT::Float;
      if (s.op == Op::Negate) {
        const FT t = kidType(0);
        // Matches Negate, which turns a Word into an Integer.
        return t == FT::Word ? FT::Integer : t;
      }
      FT t = kidType(0);
      for (size_t i = 1; i < n.kids.size() && t != FT::None; ++i) {
        const bool sub = s.op == Op::Add && i < s.subtract.size() && s.subtract[i];
        // Folds from the left as EvalArithmetic does: date - date + 1 is Float after the first
        // step and then the common type of Float and the 1.
        t = SumType(t, kidType(i), sub);
      }
      return t;
    }
    case Kind::IsNullFunction: return n.kids.size() == 1 ? FT::Boolean : kidType(0);
    case Kind::Cast: return s.castType;
    case Kind::StringFunction:
      switch (s.op) {
        case Op::Length: case Op::Pos: return FT::Integer;
        case Op::Concat: {
          for (auto& kid : n.kids)
            if (Type(*kid) == FT::WideString) return FT::WideString;
          return FT::String;
        }
        default: return textType(kidType(0));
      }
    case Kind::DateFunction:
      switch (s.op) {
        case Op::Now: case Op::ToDate: return FT::DateTime;
        case Op::CurrentDate: return FT::Date;
        case Op::CurrentTime: return FT::Time;
        case Op::ToString: case Op::DayName: case Op::MonthName: return FT::String;
        default: return FT::Word;
      }
    case Kind::Aggregated:
      switch (s.op) {
        case Op::Count: case Op::CountStar: return FT::Integer;
        case Op::Sum: {
          const FT t = kidType(0);
          // Integer arguments widen to LargeInt, and that type tells EvalAggregate to take the sum
          // from intSum.
          return t == FT::Float || t == FT::Currency ? t : FT::LargeInt;
        }
        default: return kidType(0);
      }
    case Kind::System: return FT::Integer;
  }
  return FT::None;
}

int Evaluator::Size(Node& n) {
  const TETblExprNode& s = *n.src;
  const FT type = Type(n);
  // Only text results have a size; for other types 0 is answered.
  if (!IsTextType(type)) return 0;
  const int factor = type == FT::WideString ? 2 : 1;
  auto widthSum = [&] {
    int total = 0;
    for (auto& kid : n.kids) {
      const FT t = Type(*kid);
      // Adds the widths of the parts: a String field of size 3 joined with an Integer field gives
      // 3 + 11 = 14.
      total += IsTextType(t) ? Size(*kid) : TextWidth(t, 0) * factor;
    }
    return total;
  };
  switch (s.kind) {
    case Kind::Const:
      return static_cast<int>(s.value.type == FT::WideString ? s.value.wide.size() : s.value.text.size());
    case Kind::Field: return n.columnSize;
    case Kind::Cast: return widthSum();
    case Kind::Arithmetic: return widthSum();
    case Kind::Aggregated: return widthSum();
    case Kind::DateFunction:
      if (s.op == Op::ToString) return n.Format().MaxLength();
      return 9;  // DAYNAME, MONTHNAME
    case Kind::StringFunction:
      if (s.op == Op::Concat) return widthSum();
      // A trimmed text or a substring gets the full width of its source, because how much is cut
      // can differ from record to record.
      return n.kids.empty() ? 0 : (IsTextType(Type(*n.kids[0])) ? Size(*n.kids[0]) : TextWidth(Type(*n.kids[0]), 0));
    default:
      return n.kids.empty() ? 0 : Size(*n.kids[0]);
  }
}

void BindNode(Node& n, const TETblRowSource* rows) {
  const TETblExprNode& s = *n.src;
  if (s.kind == Kind::Field) {
    // The old binding is cleared first: if the lookup below raises, the node does not keep a
    // column number of the former row source.
    n.column = -1;
    n.columnType = FT::None;
    n.columnSize = 0;
    const std::vector<int> found = rows ? rows->FindColumns(s.tableName, s.fieldName) : std::vector<int>{};
    // Both no match and several matches raise 2108, so an ambiguous bare name has to be qualified
    // with its table. Without a row source no field can be bound.
    if (found.size() != 1)
      RaiseValueError(2108, {s.tableName.empty() ? s.fieldName : s.tableName + "." + s.fieldName});
    n.column = found[0];
    n.columnType = rows->ColumnType(n.column);
    n.columnSize = rows->ColumnSize(n.column);
  }
  for (auto& kid : n.kids) BindNode(*kid, rows);
}

// Empties the accumulators so that a new group can begin. Sub-query rows and folded results are
// kept, since they do not belong to a group.
void ResetNode(Node& n) {
  if (n.src->kind == Kind::Aggregated) {
    n.count = 0;
    n.hasAcc = false;
    n.intSum = 0;
    n.acc = TETblValue();
    n.seen.clear();
    if (n.src->distinct && n.kids.empty()) RaiseValueError(76);
    return;
  }
  for (auto& kid : n.kids) ResetNode(*kid);
}

// Looks at the children only; an aggregate inside a sub-query's own statement does not count for
// this expression.
bool AnyAggregate(const Node& n) {
  if (n.src->kind == Kind::Aggregated) return true;
  for (const auto& kid : n.kids)
    if (AnyAggregate(*kid)) return true;
  return false;
}

bool AllConstant(const Node& n) {
  // A leaf is constant only when it is a literal, so NOW(), a field or COUNT(*), which have no
  // children, are not.
  if (n.kids.empty()) return n.src->kind == Kind::Const;
  // Both can have nothing but literals as children and still depend on records: SUM(1) on their
  // number, 5 IN (sub-query) on the rows found.
  if (n.src->kind == Kind::Aggregated || n.src->kind == Kind::SubQueryIN) return false;
  for (const auto& kid : n.kids)
    if (!AllConstant(*kid)) return false;
  return true;
}

// --- text form ---------------------------------------------------------------------------------

std::string Quote(const std::string& text) {
  // Doubles each quote inside the text, the SQL way to write it: it's becomes 'it''s'.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string FieldText(const TETblExprNode& s) {
  // A name with a space gets square brackets, so that it reads as one name; table and field are
  // treated separately.
  auto name = [](const std::string& n) { return n.find(' ') != std::string::npos ? "[" + n + "]" : n; };
  return s.tableName.empty() ? name(s.fieldName) : name(s.tableName) + "." + name(s.fieldName);
}

std::string TextOf(const TETblExprNode& s);

std::string Operand(const TETblExprNode& s) {
  // Puts operators with several operands in parentheses, so the text shows the grouping of the
  // tree: (a + b) * c does not turn into a + b * c.
  const bool binary = s.kind == Kind::Comparison || (s.kind == Kind::Arithmetic && s.op != Op::Negate) ||
                      (s.kind == Kind::Boolean && s.op != Op::Not) || s.op == Op::Concat;
  return binary ? "(" + TextOf(s) + ")" : TextOf(s);
}

// Uses TextOf and not Operand, because the commas already separate the arguments and parentheses
// would be superfluous.
std::string Args(const TETblExprNode& s) {
  std::string out;
  for (size_t i = 0; i < s.children.size(); ++i) {
    if (i) out += ", ";
    out += TextOf(*s.children[i]);
  }
  return out;
}

std::string TextOf(const TETblExprNode& s) {
  const std::string op = OperatorName(s.op);
  // A missing child prints as nothing, so even an incomplete tree yields a text instead of reading
  // past the end of children.
  auto kid = [&](size_t i) { return i < s.children.size() ? Operand(*s.children[i]) : std::string(); };
  switch (s.kind) {
    case Kind::Const: {
      const TETblLiteral& v = s.value;
      // Tested before isNull, so a Blob parameter prints by its name even when its value is NULL.
      if (v.type == FT::Blob) return ":" + v.paramName;
      if (v.isNull) return "NULL";
      if (v.type == FT::String) return Quote(v.text);
      if (v.type == FT::WideString) return Quote(NarrowText(v.wide));
      if (v.type == FT::Boolean) return v.boolValue ? "TRUE" : "FALSE";
      if (v.type == FT::Float || v.type == FT::Currency) {
        // Freshly constructed settings instead of the shared ones, so changes to the shared
        // settings do not alter the printed number.
        TFormatSettings fs;
        return FormatFloat(v.floatValue, fs);
      }
      return std::to_string(v.intValue);
    }
    case Kind::Field: return FieldText(s);
    case Kind::Parameter: return ":" + s.paramName;
    case Kind::SubQuery: return s.subQuery ? "(" + PrintQuery(*s.subQuery) + ")" : "()";
    case Kind::SubQueryIN: return kid(0) + " " + op + " (" + (s.subQuery ? PrintQuery(*s.subQuery) : "") + ")";
    case Kind::SubQueryExists: return op + " (" + (s.subQuery ? PrintQuery(*s.subQuery) : "") + ")";
    case Kind::Arithmetic: {
      if (s.op == Op::Negate) return "-" + kid(0);
      std::string out = kid(0);
      for (size_t i = 1; i < s.children.size(); ++i) {
        const bool sub = s.op == Op::Add && i < s.subtract.size() && s.subtract[i];
        out += " " + (sub ? std::string("-") : op) + " " + kid(i);
      }
      return out;
    }
    case Kind::Comparison: return kid(0) + " " + op + " " + kid(1);
    case Kind::Boolean:
      switch (s.op) {
        case Op::Not: return "NOT " + kid(0);
        case Op::IsNull: case Op::IsNotNull: return kid(0) + " " + op;
        case Op::InList: case Op::NotInList: {
          std::string out = kid(0) + " " + op + " (";
          for (size_t i = 1; i < s.children.size(); ++i) out += (i > 1 ? ", " : "") + TextOf(*s.children[i]);
          return out + ")";
        }
        case Op::Between: case Op::NotBetween: return kid(0) + " " + op + " " + kid(1) + " AND " + kid(2);
        default: {
          std::string out = kid(0);
          for (size_t i = 1; i < s.children.size(); ++i) out += " " + op + " " + kid(i);
          return out;
        }
      }
    case Kind::Cast: return "CAST(" + Args(s) + " AS " + SQLFieldTypeName(s.castType) + ")";
    case Kind::StringFunction:
      if (s.op == Op::Concat) {
        std::string out = kid(0);
        for (size_t i = 1; i < s.children.size(); ++i) out += " || " + kid(i);
        return out;
      }
      return op + "(" + Args(s) + ")";
    case Kind::DateFunction:
      if (s.op == Op::Now || s.op == Op::CurrentDate || s.op == Op::CurrentTime) return op;
      // The format is kept in formatText and is no child, so Args does not print it and it is
      // added here.
      if (s.op == Op::ToDate || s.op == Op::ToString) return op + "(" + Args(s) + ", " + Quote(s.formatText) + ")";
      return op + "(" + Args(s) + ")";
    case Kind::Aggregated:
      if (s.op == Op::CountStar) return op;
      return op + "(" + (s.distinct ? "DISTINCT " : "") + Args(s) + ")";
    case Kind::IsNullFunction: return op + "(" + Args(s) + ")";
    case Kind::System: return op + "(" + (s.memory ? "MEMORY " : "") + s.tableName + ")";
  }
  return op;
}

}  // namespace

// --- TETblBoundExpression ----------------------------------------------------------------------

TETblBoundExpression::TETblBoundExpression(const TETblExprNode* root) {
  // A null root is allowed: Evaluate and IsTrue then raise 1070, Reset and Accumulate do nothing,
  // and ResultType, ResultSize and Text answer None, 0 and the empty text.
  if (root) root_ = Build(*root);
}

// Defined here because Node is complete only in this file, which the deletion of the tree needs.
TETblBoundExpression::~TETblBoundExpression() = default;

bool TETblBoundExpression::IsField() const { return root_ && root_->src->kind == Kind::Field; }

void TETblBoundExpression::FieldNames(std::string& table, std::string& field) const {
  // Callers should ask IsField first; any other expression raises 1062.
  if (!IsField()) RaiseValueError(1062);
  table = root_->src->tableName;
  field = root_->src->fieldName;
}

bool TETblBoundExpression::HasAggregate() const { return root_ && AnyAggregate(*root_); }
bool TETblBoundExpression::IsConstant() const { return root_ && AllConstant(*root_); }

// Must precede evaluation of an expression with fields. Both pointers are kept without ownership,
// so the row source and context must live until the last evaluation or the next Bind.
void TETblBoundExpression::Bind(const TETblRowSource* rows, TETblQueryContext* context) {
  rows_ = rows;
  context_ = context;
  if (root_) BindNode(*root_, rows);
}

TETblValue TETblBoundExpression::Evaluate() {
  if (!root_) RaiseValueError(1070);
  Evaluator e{rows_, context_};
  // Eval's reference is copied into the result, so the caller's value survives the next
  // evaluation.
  return e.Eval(*root_);
}

bool TETblBoundExpression::IsTrue() {
  if (!root_) RaiseValueError(1070);
  Evaluator e{rows_, context_};
  // A condition's value is nearly always a Boolean already: read it in place.
  const TETblValue& v = e.Eval(*root_);
  // NULL counts as not true, so a condition that cannot be decided does not hold.
  if (v.Type() == FT::Boolean) return !v.IsNull() && v.AsBoolean();
  const TETblValue b = v.ConvertTo(FT::Boolean);
  return !b.IsNull() && b.AsBoolean();
}

// For aggregates the order is Reset, then Accumulate once per record, then Evaluate; the next
// group begins with Reset again.
void TETblBoundExpression::Reset() {
  if (root_) ResetNode(*root_);
}

void TETblBoundExpression::Accumulate() {
  if (!root_) return;
  Evaluator e{rows_, context_};
  e.Accumulate(*root_);
}

TSQLFieldType TETblBoundExpression::ResultType() const {
  if (!root_) return FT::None;
  // Although the method is const, the nodes behind root_ can change: finding the type of a
  // sub-query may run it and keep its rows.
  Evaluator e{rows_, context_};
  return e.Type(*root_);
}

int TETblBoundExpression::ResultSize() const {
  if (!root_) return 0;
  Evaluator e{rows_, context_};
  return e.Size(*root_);
}

// Printed from the parsed tree, so it needs no Bind.
std::string TETblBoundExpression::Text() const { return root_ ? TextOf(*root_->src) : std::string(); }

// Replaces select-list aliases by the columns they stand for, directly in the parsed tree. It has
// to run before Bind, which looks the names up from there.
void ResolveAliases(TETblExprNode& root, const std::vector<TETblSelectListItem>& items) {
  if (root.kind == Kind::Field && root.tableName.empty()) {
    for (const TETblSelectListItem& item : items) {
      // Items that are expressions have no single column to put in place of the name, so their
      // aliases are left as they are.
      if (item.isExpression || item.isStar || item.alias.empty()) continue;
      if (collation::CompareNoCase(item.alias, root.fieldName) != 0) continue;
      root.tableName = item.tableName;
      root.fieldName = item.fieldName;
      // The first item with the alias wins, and the new name is not looked up again, so an alias
      // that equals another column's name causes no chain.
      break;
    }
  }
  for (auto& child : root.children) ResolveAliases(*child, items);
}
