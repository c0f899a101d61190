// Tests of expression evaluation: expressions are parsed from SQL text, bound to a small row of
// typed columns and evaluated. Covers arithmetic (wrapping, division errors, subtraction of
// prices and dates), three-valued logic, comparisons, LIKE, every function, aggregates,
// sub-queries through a fake query context, binding, result types and the text form.
#include "engine/sql/ETblExpr.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/ETblExcept.h"
#include "engine/platform/FormatSettings.h"
#include "engine/sql/ETblSQLParser.h"
#include "engine/tables/ETblCollation.h"

namespace {

using FT = TSQLFieldType;

// Schema entry for one column. size is the declared width of a text column; the other types, Memo
// included, carry 0. ResultTypeAndSize relies on these widths.
struct Column {
  std::string table, name;
  FT type;
  int size;
};

// One row of typed columns over two tables, t and u (u.titel makes an unqualified titel
// ambiguous only when asked for).
class Row : public TETblRowSource {
 public:
  // Fills the row with values picked for edge cases. Columns that get no Set call below, n, u.name
  // and u.titel, stay NULL, and the tests use n as their standard NULL integer.
  Row() {
    cols_ = {{"t", "titel", FT::String, 40}, {"t", "price", FT::Currency, 0}, {"t", "qty", FT::Integer, 0},
             {"t", "w", FT::Word, 0},        {"t", "s", FT::SmallInt, 0},     {"t", "d", FT::Date, 0},
             {"t", "dt", FT::DateTime, 0},   {"t", "flag", FT::Boolean, 0},   {"t", "big", FT::LargeInt, 0},
             {"t", "f", FT::Float, 0},       {"t", "n", FT::Integer, 0},      {"t", "mn", FT::Integer, 0},
             {"t", "memo", FT::Memo, 0},     {"t", "system", FT::String, 20}, {"t", "ws", FT::WideString, 8},   {"u", "name", FT::String, 10},
             {"u", "titel", FT::String, 30}};
    values_.assign(cols_.size(), TETblValue());
    // Each NULL keeps its column's type, which is why n * 2 can be expected as "Integer NULL" and
    // u.titel as "String NULL".
    for (size_t i = 0; i < cols_.size(); ++i) values_[i] = TETblValue::Null(cols_[i].type);
    int32_t day = 0;
    // Yields day number 39146. The date tests depend on it: d = 39146 is true, and d minus
    // 2007-01-01 (39083) is 63.
    datetime::TryEncodeDate(2007, 3, 5, day);  // a Monday
    Set("titel", TETblValue::String("Doom 3"));
    Set("price", TETblValue::Float(2.5, FT::Currency));
    Set("qty", TETblValue::Integer(7));
    // 40000 lies above the signed 16-bit maximum of 32767, so a Word misread as signed would show
    // up as -25536.
    Set("w", TETblValue::Word(40000));
    Set("s", TETblValue::SmallInt(100));
    Set("d", TETblValue::FromSerial(FT::Date, day));
    // The time is stored as a fraction of a day: 13:45:30.25 is 49530.25 seconds, divided by
    // 86400. The quarter second is what MSECOND(dt) returns as 250.
    Set("dt", TETblValue::FromSerial(FT::DateTime, day + (13 * 3600 + 45 * 60 + 30.25) / 86400.0));
    Set("flag", TETblValue::Boolean(true));
    // The largest 64-bit value, so that adding 1 must wrap to the smallest. mn below plays the
    // same part for 32-bit negation and division.
    Set("big", TETblValue::LargeInt(INT64_MAX));
    Set("f", TETblValue::Float(1.5));
    Set("mn", TETblValue::Integer(INT32_MIN));
    Set("memo", TETblValue::String("long text", FT::Memo));
    Set("system", TETblValue::String("Sega"));
    Set("ws", TETblValue::Wide(u"\u0161ab\u4e2d"));  // \u0161 is in the code page, \u4e2d is not
  }
  // Replaces the value of the first column with that name, so "titel" writes t.titel and u.titel
  // cannot be reached from here. The value's type is not checked against the column, so callers
  // must pass a matching one.
  void Set(const std::string& name, const TETblValue& v) { values_[Index(name)] = v; }

  // Returns the index of every match, comparing names without regard to case; an empty table name
  // matches both tables. An unqualified titel matches columns 0 and 16 and is cut down to column 0
  // unless ambiguous is set. An unknown name gives an empty list.
  std::vector<int> FindColumns(std::string_view table, std::string_view field) const override {
    std::vector<int> found;
    for (size_t i = 0; i < cols_.size(); ++i)
      if (collation::CompareNoCase(cols_[i].name, field) == 0 &&
          (table.empty() || collation::CompareNoCase(cols_[i].table, table) == 0))
        found.push_back(static_cast<int>(i));
    // An unqualified name prefers table t, so "titel" means t.titel in these tests.
    if (table.empty() && found.size() > 1 && !ambiguous) found.resize(1);
    return found;
  }
  FT ColumnType(int c) const override { return cols_[c].type; }
  int ColumnSize(int c) const override { return cols_[c].size; }
  // Copies the value held at this moment. A Set made after binding is therefore seen by the next
  // evaluation, which lets one bound expression walk over many records.
  void ReadColumn(int c, TETblValue& v) const override { v = values_[c]; }

  // When set, an unqualified titel returns both of its matches, which BindingAndStructure expects
  // to be reported as a field that is not found.
  bool ambiguous = false;

 private:
  // Matches the exact spelling, unlike FindColumns, and stops at the first hit. A misspelled name
  // throws a logic_error, which Outcome does not catch, so the mistake cannot pass for an
  // expression error.
  size_t Index(const std::string& name) const {
    for (size_t i = 0; i < cols_.size(); ++i)
      if (cols_[i].name == name) return i;
    throw std::logic_error("no column " + name);
  }
  std::vector<Column> cols_;
  // Runs parallel to cols_: the value at an index belongs to the column at the same index.
  std::vector<TETblValue> values_;
};

// A fixed result for every sub-query; counts how often one is run.
class FakeRows : public TETblRowSet {
 public:
  // Keeps its own copy of the values, so a later change to FakeContext::column does not alter a
  // result already handed out.
  explicit FakeRows(std::vector<TETblValue> column) : column_(std::move(column)) {}
  size_t RowCount() const override { return column_.size(); }
  size_t ColumnCount() const override { return 1; }
  // Fixed to Integer, so the values given to the context should be integers or integer NULLs, as
  // they are in SubQueries.
  FT ColumnType(size_t) const override { return FT::Integer; }
  TETblValue Value(size_t row, size_t) const override { return column_[row]; }

 private:
  std::vector<TETblValue> column_;
};

class FakeContext : public TETblQueryContext {
 public:
  // The query is not executed. Its printed form and the run count are recorded, and the prepared
  // column is returned whatever was asked.
  std::unique_ptr<TETblRowSet> RunSubQuery(const TETblQueryExprNode& query) override {
    ++runs;
    lastQuery = PrintQuery(query);
    return std::make_unique<FakeRows>(column);
  }
  // Packs the arguments into one string for checking: table "things" with the memory flag and a
  // password becomes "things memory pw". Just the presence of a password is noted, not its text.
  int32_t LastAutoInc(const std::string& table, const std::string& password, bool memory) override {
    lastTable = table + (memory ? " memory" : "") + (password.empty() ? "" : " pw");
    return 41;
  }
  // Knows the name "pic" alone. For another name it returns false and leaves data untouched.
  bool BlobParameter(const std::string& name, std::string& data) override {
    if (name != "pic") return false;
    data = "\x89PNG";
    return true;
  }
  // A fixed clock at noon, so NOW, CURRENT_DATE and CURRENT_TIME have exact expected results: the
  // whole part gives the date, the half day gives 12:00:00.
  double Now() override { return 39146.5; }  // 2007-03-05 12:00

  // The rows handed to the next sub-query that runs; a test sets this before evaluating. An empty
  // vector stands for a sub-query without rows.
  std::vector<TETblValue> column;
  int runs = 0;
  std::string lastQuery, lastTable;
};

// Puts the type name before the value, so an expectation checks both. "Word 14464" and "Integer
// 14464" would differ although the number is the same.
std::string Show(const TETblValue& v) { return std::string(SQLFieldTypeName(v.Type())) + " " + v.DebugText(); }

// A parsed statement kept alive with the expression bound over it.
struct Parsed {
  // Owns the parsed tree that expr points into. Members are destroyed in reverse order, so expr
  // goes first; keep statements declared before it.
  TSQLStatements statements;
  std::unique_ptr<TETblBoundExpression> expr;
  TEasySQLSelect& Select() {
    // The cast is unchecked, so the first statement must be a SELECT. Bind guarantees this by
    // putting its own SELECT in front of the text.
    return *static_cast<TEasySQLUnion&>(*statements.at(0)).root->select;
  }
};

// Parses a value expression (as a select item) or a condition (as WHERE) and binds it.
Parsed Bind(const std::string& text, bool condition, const Row& row, TETblQueryContext* context,
            const TSQLParams* params = nullptr) {
  Parsed p;
  // The text is wrapped into a full statement because the parser takes scripts: "7 / 2" becomes
  // "SELECT 7 / 2 FROM t", while "qty = 7" becomes "SELECT * FROM t WHERE qty = 7".
  p.statements = TEasySQLParser::ParseScript(
      condition ? "SELECT * FROM t WHERE " + text : "SELECT " + text + " FROM t", params);
  TEasySQLSelect& select = p.Select();
  // Takes a bare pointer into the tree, which stays owned by p.statements. For a value, the first
  // select item alone is bound.
  p.expr = std::make_unique<TETblBoundExpression>(condition ? select.where.get()
                                                            : select.items.at(0).expression.get());
  // The row and the context are passed by address, so both must outlive the returned Parsed.
  // Callers that change the row afterwards rely on this.
  p.expr->Bind(&row, context);
  return p;
}

// Show() of the value, or the text of the ETblException it raises.
std::string Outcome(const std::function<std::string()>& f) {
  try {
    // f covers parsing, binding and evaluation alike, so an error from any of these steps becomes
    // comparable text. Exceptions of other types pass through and fail the test.
    return f();
  } catch (const ETblException& e) {
    return e.what();
  }
}

// By default it runs on a fresh Row without a query context. That temporary row lives until the
// full calling expression ends, and the Parsed over it is gone by then.
std::string Value(const std::string& text, const Row& row = Row(), TETblQueryContext* context = nullptr) {
  return Outcome([&] {
    Parsed p = Bind(text, false, row, context);
    return Show(p.expr->Evaluate());
  });
}

// Same path as Value, but the text goes through the WHERE clause. The result is shown in full, so
// unknown appears as "Boolean NULL" and is not folded into false.
std::string Condition(const std::string& text, const Row& row = Row(), TETblQueryContext* context = nullptr) {
  return Outcome([&] {
    Parsed p = Bind(text, true, row, context);
    return Show(p.expr->Evaluate());
  });
}

// An expression and its expected outcome, normally in the form of Show or as the complete error
// text.
struct Case {
  const char* text;
  const char* expected;
};

// Overflow keeps the low bits of the result type. w + w is 80000, less 65536 gives 14464; s * s *
// s is 1000000, less 15 * 65536 gives 16960. Mixing Word with SmallInt widens to Integer, so w + s
// does not wrap. An untyped NULL takes the type of the other operand.
TEST(ExprTest, Arithmetic) {
  const Case cases[] = {
      {"7 / 2", "Integer 3"},
      {"-7 / 2", "Integer -3"},
      {"7.0 / 2", "Float 3.5"},
      {"s / 8", "Float 12.5"},
      {"5 + NULL", "Integer NULL"},
      {"NULL + 5", "Integer NULL"},
      {"n * 2", "Integer NULL"},
      {"1 + 2 * 3 - 4", "Integer 3"},
      {"10 - price", "Currency 7.5"},
      {"10 - 3 - 2", "Integer 5"},
      {"qty - f", "Float 5.5"},
      {"price * 4", "Currency 10"},
      {"flag + 1", "Integer 2"},
      // Word with SmallInt is Integer from either side; a Word stays positive.
      {"w + s", "Integer 40100"},
      {"s + w", "Integer 40100"},
      {"-w", "Integer -40000"},
      // Wrapping in the width of the type.
      {"2147483647 + 1", "Integer -2147483648"},
      {"w + w", "Word 14464"},
      {"s * s * s", "SmallInt 16960"},
      {"big + 1", "LargeInt -9223372036854775808"},
      {"big * 2", "LargeInt -2"},
      {"-mn", "Integer -2147483648"},
      // Dates: a number of days added or subtracted; date minus date counts days.
      {"d + 1", "DateTime 2007-03-06"},
      {"d - 5", "DateTime 2007-02-28"},
      {"d - d", "Float 0"},
      {"d + 0.5 - d", "Float 0.5"},
      {"dt - dt", "Float 0"},
      {"d - CAST('2007-01-01' AS DATE)", "Float 63"},
      // Strings.
      {"titel + 'x'", "String Doom 3x"},
      {"'a' || NULL", "String NULL"},
      {"'a' || 1 || flag", "String a1true"},
      {"memo || '!'", "String long text!"},
  };
  // The expression text is added to the failure message because the loop gives all cases the same
  // source line. EXPECT lets the remaining cases run after a failure.
  for (const Case& c : cases) EXPECT_EQ(Value(c.text), c.expected) << c.text;
}

// Binary operators report 02091 and unary minus 02089, while dividing a text fails earlier, in its
// conversion to Float. Float division by zero is an error too, not infinity. mn / -1 would be
// 2147483648, which does not fit an Integer; it raises an error, whereas -mn wraps.
TEST(ExprTest, ArithmeticErrors) {
  const Case cases[] = {
      {"qty / 0", "Division by zero - Native error: 00200"},
      {"f / (qty - 7)", "Division by zero - Native error: 00200"},
      {"mn / -1", "Integer overflow in division - Native error: 00215"},
      {"flag + flag", "Not numeric argument in numeric operator '+' - Native error: 02091"},
      {"titel - system", "Not numeric argument in numeric operator '-' - Native error: 02091"},
      {"d + price", "Not numeric argument in numeric operator '+' - Native error: 02091"},
      {"titel * 2", "Not numeric argument in numeric operator '*' - Native error: 02091"},
      {"-flag", "Not numeric argument in numeric operator '-' - Native error: 02089"},
      {"-titel", "Not numeric argument in numeric operator '-' - Native error: 02089"},
      {"titel / 2", "Can't convert data type from 'String' to 'Float' - Native error: 02093"},
      {"memo + 1", "Not numeric argument in numeric operator '+' - Native error: 02091"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.text), c.expected) << c.text;
}

TEST(ExprTest, ThreeValuedLogic) {
  // T, F and N stand for a true, a false and an unknown comparison.
  const std::string T = "1 = 1", F = "1 = 2", N = "n = 1";
  // Holds a std::string because the texts are built by concatenation; the const char* of Case
  // would be left pointing into destroyed temporaries.
  struct LogicCase {
    std::string text;
    const char* expected;
  };
  // False decides an AND and true decides an OR even beside an unknown operand; otherwise unknown
  // wins. N AND F being false shows that an unknown first operand does not end the evaluation. For
  // the early stop, qty / 0 serves as a probe: it raises an error if it is reached.
  const LogicCase cases[] = {
      {T + " AND " + T, "Boolean true"},  {T + " AND " + F, "Boolean false"}, {T + " AND " + N, "Boolean NULL"},
      {F + " AND " + T, "Boolean false"}, {F + " AND " + F, "Boolean false"}, {F + " AND " + N, "Boolean false"},
      {N + " AND " + T, "Boolean NULL"},  {N + " AND " + F, "Boolean false"}, {N + " AND " + N, "Boolean NULL"},
      {T + " OR " + T, "Boolean true"},   {T + " OR " + F, "Boolean true"},   {T + " OR " + N, "Boolean true"},
      {F + " OR " + T, "Boolean true"},   {F + " OR " + F, "Boolean false"},  {F + " OR " + N, "Boolean NULL"},
      {N + " OR " + T, "Boolean true"},   {N + " OR " + F, "Boolean NULL"},   {N + " OR " + N, "Boolean NULL"},
      {"NOT " + T, "Boolean false"},      {"NOT " + F, "Boolean true"},       {"NOT " + N, "Boolean NULL"},
      {T + " AND " + T + " AND " + N, "Boolean NULL"},
      // IS tests and IS NULL never give NULL.
      {"(" + N + ") IS UNKNOWN", "Boolean true"},
      {"(" + N + ") IS NOT UNKNOWN", "Boolean false"},
      {"(" + F + ") IS FALSE", "Boolean true"},
      {"(" + T + ") IS NOT TRUE", "Boolean false"},
      {"n IS NULL", "Boolean true"},
      {"qty IS NULL", "Boolean false"},
      {"n IS NOT NULL", "Boolean false"},
      // Evaluation stops at the first false (AND) or true (OR) operand.
      {F + " AND qty / 0 = 1", "Boolean false"},
      {T + " OR qty / 0 = 1", "Boolean true"},
      {T + " AND qty / 0 = 1", "Division by zero - Native error: 00200"},
      {"TRUE", "Boolean true"},
  };
  for (const LogicCase& c : cases) EXPECT_EQ(Condition(c.text), c.expected) << c.text;
}

TEST(ExprTest, ComparisonInBetweenAndLike) {
  // Passed to each Condition call instead of the default row, so that the later changes to titel
  // take effect.
  Row row;
  // BETWEEN acts as two comparisons joined by AND: 0 BETWEEN 1 AND NULL is already false at the
  // lower bound, while 5 BETWEEN 1 AND NULL stays unknown. IN with a NULL in its list is true on a
  // match and unknown otherwise. Comparing ws with its narrow spelling gives false, since the
  // character outside the code page does not equal the question mark that replaces it.
  const Case cases[] = {
      {"system = 'Sega'", "Boolean true"},
      {"system = 'SEGA'", "Boolean false"},
      {"system <> 'SEGA'", "Boolean true"},
      {"qty = n", "Boolean NULL"},
      {"w > s", "Boolean true"},
      {"s < w", "Boolean true"},
      {"qty >= 7.0", "Boolean true"},
      {"qty <= 6", "Boolean false"},
      {"d = 39146", "Boolean true"},
      {"d >= 39147", "Boolean false"},
      {"dt > d", "Boolean true"},
      {"flag = d", "Invalid type cast. - Native error: 00025"},
      // IN and BETWEEN.
      {"1 IN (1, NULL)", "Boolean true"},
      {"2 IN (1, NULL)", "Boolean NULL"},
      {"2 IN (1, 3)", "Boolean false"},
      {"2 NOT IN (1, NULL)", "Boolean NULL"},
      {"2 NOT IN (1, 3)", "Boolean true"},
      {"n IN (1, 2)", "Boolean NULL"},
      {"titel IN ('x', 'Doom 3')", "Boolean true"},
      {"0 BETWEEN 1 AND NULL", "Boolean false"},
      {"5 BETWEEN 1 AND NULL", "Boolean NULL"},
      {"5 BETWEEN NULL AND 3", "Boolean false"},
      {"qty BETWEEN 1 AND 7", "Boolean true"},
      {"qty NOT BETWEEN 1 AND 3", "Boolean true"},
      {"n BETWEEN 1 AND 3", "Boolean NULL"},
      {"n NOT BETWEEN 1 AND 3", "Boolean NULL"},
      // LIKE is case-sensitive; the title search upper-cases both sides.
      {"upper(titel) like upper('%doom%')", "Boolean true"},
      {"titel like '%doom%'", "Boolean false"},
      {"titel like 'Doom _'", "Boolean true"},
      {"titel not like 'D%'", "Boolean false"},
      {"memo like '%text'", "Boolean true"},
      {"ws like '_ab%'", "Boolean true"},
      {"ws like '%b'", "Boolean false"},
      {"ws = '\x9a' || 'ab?'", "Boolean false"},
      {"qty like 5", "Not string argument in function 'LIKE' - Native error: 02114"},
  };
  for (const Case& c : cases) EXPECT_EQ(Condition(c.text, row), c.expected) << c.text;

  // The word stands at the very start here, so the leading % has to match zero characters.
  row.Set("titel", TETblValue::String("DOOMSDAY"));
  EXPECT_EQ(Condition("upper(titel) like upper('%doom%')", row), "Boolean true");
  // A NULL (or empty) title is the empty text to LIKE.
  row.Set("titel", TETblValue::String(""));
  EXPECT_EQ(Condition("titel like '%'", row), "Boolean true");
  EXPECT_EQ(Condition("titel IS NULL", row), "Boolean true");
  // The underscore demands one character, so the empty text fails. NOT LIKE is then plainly true,
  // not unknown, although IS NULL holds for the same title.
  EXPECT_EQ(Condition("titel like '_%'", row), "Boolean false");
  EXPECT_EQ(Condition("titel not like '_%'", row), "Boolean true");
}

TEST(ExprTest, DateFilterComparesByDay) {
  Row row;
  int32_t day = 0;
  // ASSERT, because the rest of the test is meaningless if day was not filled in.
  ASSERT_TRUE(datetime::TryEncodeDate(2007, 1, 1, day));
  EXPECT_EQ(day, 39083);
  row.Set("d", TETblValue::FromSerial(FT::Date, day));
  EXPECT_EQ(Condition("d >= 39083", row), "Boolean true");
  // Day 39082, the last one before the limit, must drop out; together with the case above this
  // pins >= to the exact day.
  row.Set("d", TETblValue::FromSerial(FT::Date, day - 1));
  EXPECT_EQ(Condition("d >= 39083", row), "Boolean false");
}

TEST(ExprTest, StringFunctions) {
  // An empty result counts as NULL, as with TRIM of blanks or a SUBSTRING starting past the end.
  // LENGTH(NULL) is nevertheless 0. A start of 0 acts like 1. The codes of POS tell which argument
  // is no text: 02122 the first, 02123 the second, 02124 both. Literals such as "\x8a" "AB?" are
  // split because a C++ hex escape would otherwise swallow the following A and B as digits.
  const Case cases[] = {
      {"UPPER('ab\xe4')", "String AB\xc4"},
      {"LOWER(titel)", "String doom 3"},
      {"UPPER(qty)", "String 7"},
      {"UPPER(n)", "String NULL"},
      {"TRIM('  a b \t')", "String a b"},
      {"LTRIM('  a ')", "String a "},
      {"RTRIM('  a ')", "String   a"},
      {"TRIM('   ')", "String NULL"},
      {"LENGTH('abc')", "Integer 3"},
      {"LENGTH(ws)", "Integer 4"},
      {"UPPER(ws)", "WideString \x8a" "AB?"},
      {"ws || 1", "WideString \x9a" "ab?1"},
      {"POS('b', ws)", "Integer 3"},
      {"SUBSTRING(ws, 2, 2)", "WideString ab"},
      {"LENGTH(memo)", "Integer 9"},
      {"LENGTH(NULL)", "Integer 0"},
      {"LENGTH(qty)", "Not string argument in function 'LENGTH' - Native error: 02121"},
      {"POS('om', titel)", "Integer 3"},
      {"POSITION('z' IN titel)", "Integer 0"},
      {"POS(NULL, titel)", "Integer NULL"},
      {"POS(qty, titel)", "Not string argument in function 'POS' - Native error: 02122"},
      {"POS(titel, qty)", "Not string argument in function 'POS' - Native error: 02123"},
      {"POS(qty, qty)", "Not string argument in function 'POS' - Native error: 02124"},
      {"SUBSTRING('abcdef', 2, 3)", "String bcd"},
      {"SUBSTRING('abcdef' FROM 4)", "String def"},
      {"SUBSTRING('abcdef' FROM 0 FOR 2)", "String ab"},
      {"SUBSTRING('abc', 5)", "String NULL"},
      {"SUBSTRING('abc', 2, -1)", "String NULL"},
      {"SUBSTRING(titel, n)", "String NULL"},
      {"SUBSTRING('abc', 1.5)", "Not Integer data type - Native error: 02107"},
      {"SUBSTRING(qty, 1)", "Not string argument in function 'SUBSTRING' - Native error: 02125"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.text), c.expected) << c.text;
}

TEST(ExprTest, DateFunctions) {
  // Supplies the clock for NOW, CURRENT_DATE and CURRENT_TIME.
  FakeContext context;
  // For the same Monday WEEKDAY gives 2 and DAYOFWEEK gives 1, so the two are not interchangeable.
  // d + 250 falls on 2007-11-10, hence quarter 4. A time without a date lands on day 0,
  // 1899-12-30. TOSTRING accepts a plain number as a day number, but YEAR rejects both numbers and
  // text.
  const Case cases[] = {
      {"YEAR(d)", "Word 2007"},
      {"QUARTER(d)", "Word 1"},
      {"MONTH(d)", "Word 3"},
      {"DAY(d)", "Word 5"},
      {"WEEKDAY(d)", "Word 2"},
      {"DAYOFWEEK(d)", "Word 1"},
      {"DAYNAME(d)", "String Monday"},
      {"MONTHNAME(d)", "String March"},
      {"HOUR(dt)", "Word 13"},
      {"MINUTE(dt)", "Word 45"},
      {"SECOND(dt)", "Word 30"},
      {"MSECOND(dt)", "Word 250"},
      {"EXTRACT(MONTH FROM dt)", "Word 3"},
      {"QUARTER(d + 250)", "Word 4"},
      {"YEAR(n)", "Word NULL"},
      {"YEAR(qty)", "Not DateTime data type - Native error: 02140"},
      {"YEAR('2007-01-01')", "Not DateTime data type - Native error: 02140"},
      {"TODATE('05.03.07', 'DD.MM.YY')", "DateTime 2007-03-05"},
      {"TODATE('12:30', 'HH24:NN')", "DateTime 1899-12-30 12:30:00"},
      {"TOSTRING(d, 'DD.MM.YYYY')", "String 05.03.2007"},
      {"TOSTRING(39083, 'YYYY-MM-DD')", "String 2007-01-01"},
      {"TOSTRING(n, 'YYYY')", "String NULL"},
      {"NOW", "DateTime 2007-03-05 12:00:00"},
      {"CURRENT_DATE", "Date 2007-03-05"},
      {"CURRENT_TIME", "Time 12:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.text, Row(), &context), c.expected) << c.text;

  // The day and month names are English whatever the format settings say.
  TFormatSettings german = GetFormatSettings();
  // The settings are shared by the whole process and must be put back at the end. Keep the checks
  // in between as EXPECT: a failing ASSERT would leave the function with the German names still
  // set for later tests.
  const TFormatSettings saved = german;
  // The arrays count from zero: index 1 is Monday and index 2 is March, the very names the date in
  // d needs. Other entries would leave the check without effect.
  german.LongDayNames[1] = "Montag";
  german.LongMonthNames[2] = "M\xe4rz";
  SetFormatSettings(german);
  EXPECT_EQ(Value("DAYNAME(d)"), "String Monday");
  EXPECT_EQ(Value("MONTHNAME(d)"), "String March");
  SetFormatSettings(saved);

  // A part function without its argument (a tree built by hand).
  TETblExprNode year(TExprNodeKind::DateFunction, TExprOperator::Year);
  // The node lives on the stack and is declared first, so it outlives the expression. No Bind is
  // needed, since the missing argument is reported without reading a row.
  TETblBoundExpression expr(&year);
  EXPECT_EQ(Outcome([&] { return Show(expr.Evaluate()); }),
            "Argument expected in SQL function YEAR - Native error: 00070");
}

TEST(ExprTest, OtherFunctions) {
  FakeContext context;
  // With two arguments ISNULL returns a substitute, and the types must fit. A cast from Word to
  // SmallInt wraps, 40000 - 65536 = -25536, but a Float too large for Integer raises an error. The
  // product of the two SmallInt casts is 36000, which wraps to -29536.
  const Case cases[] = {
      {"ISNULL(n, 5)", "Integer 5"},
      {"ISNULL(qty, 5)", "Integer 7"},
      {"ISNULL(titel, 'none')", "String Doom 3"},
      {"ISNULL(titel, 5)", "Types mismatches in SQL function ISNULL: 1, 3 - Native error: 00068"},
      {"CAST(2.5 AS INTEGER)", "Integer 2"},
      {"CAST('12' AS SMALLINT) + 1", "Integer 13"},
      {"CAST('12' AS SMALLINT) * CAST(3000 AS SMALLINT)", "SmallInt -29536"},
      {"CAST(w AS SMALLINT)", "SmallInt -25536"},
      {"CAST(qty AS STRING) || 'x'", "String 7x"},
      {"CAST(NULL AS STRING)", "String NULL"},
      {"CAST('abc' AS INTEGER)", "Can't convert data type from 'String' to 'Integer' - Native error: 02093"},
      {"CAST(1e10 AS INTEGER)", "Can't convert data type from 'Float' to 'Integer' - Native error: 02093"},
      {"CAST(flag AS DATE)", "Unknown error - Native error: 02092"},
      {"LASTAUTOINC(MEMORY things PASSWORD 'x')", "Integer 41"},
  };
  for (const Case& c : cases) EXPECT_EQ(Value(c.text, Row(), &context), c.expected) << c.text;
  // Set by the LASTAUTOINC case, the one entry of the table that reaches this callback.
  EXPECT_EQ(context.lastTable, "things memory pw");
  // With a single argument ISNULL is a test and yields a Boolean, so it is used as a condition.
  EXPECT_EQ(Condition("ISNULL(n)"), "Boolean true");
  // No context is passed here, and the function cannot work without one.
  EXPECT_EQ(Value("LASTAUTOINC(things)"), "Query component supplied to Expression is nil - Native error: 00055");
}

TEST(ExprTest, Parameters) {
  FakeContext context;
  // A BLOB-type parameter's value comes from the query; an unsupplied one cannot be evaluated.
  TSQLParams params(1);
  // The name has to match both the :pic in the expression and the one FakeContext::BlobParameter
  // answers to.
  params[0].name = "pic";
  params[0].type = FT::Blob;
  params[0].isNull = false;
  Row row;
  // The parameters go to the parser, the context to the binding; a BLOB parameter needs both.
  Parsed blob = Bind(":pic", false, row, &context, &params);
  const TETblValue v = blob.expr->Evaluate();
  EXPECT_EQ(v.Type(), FT::Blob);
  EXPECT_EQ(v.Text(), "\x89PNG");
  // Value hands no parameters to the parser, so :missing has nothing behind it. The error appears
  // in place of a NULL result.
  EXPECT_EQ(Value(":missing + 1"), "Cannot get expression value - Native error: 01070");
  // Binary data is no text for the string functions.
  Parsed upper = Bind("UPPER(:pic)", false, row, &context, &params);
  EXPECT_EQ(Outcome([&] { return Show(upper.expr->Evaluate()); }),
            "Not string argument in function 'UPPER' - Native error: 02098");
}

// One binding walks many records, as a query's WHERE does: the literal side is worked out once,
// the field side anew for every record.
TEST(ExprTest, OneBindingOverManyRecords) {
  // The three bindings below share this row by address; each Set changes what all of them read
  // next.
  Row row;
  Parsed like = Bind("upper(titel) like upper('%age%')", true, row, nullptr);
  Parsed trimmed = Bind("trim(titel) = trim('  Rage  ')", true, row, nullptr);
  Parsed lowered = Bind("lower(titel) || lower('-X')", false, row, nullptr);
  // VILLAGE contains AGE without being equal to Rage, which separates the LIKE result from the
  // TRIM comparison. The blanks in "  Rage " survive LOWER but not TRIM.
  const struct {
    const char* titel;
    bool like, trimmed;
    const char* lowered;
  } records[] = {
      {"Rage", true, true, "String rage-x"},
      {"Doom 3", false, false, "String doom 3-x"},
      {"  Rage ", true, true, "String   rage -x"},
      {"VILLAGE", true, false, "String village-x"},
      {"", false, false, "String NULL"},  // the empty text is NULL
  };
  // The second pass brings the first record back after the last one, so a field value wrongly kept
  // from an earlier record would be noticed.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& r : records) {
      row.Set("titel", TETblValue::String(r.titel));
      // IsTrue turns an unknown result into false, which fits the empty title: trim gives NULL
      // there and the comparison is unknown.
      EXPECT_EQ(like.expr->IsTrue(), r.like) << r.titel;
      EXPECT_EQ(trimmed.expr->IsTrue(), r.trimmed) << r.titel;
      EXPECT_EQ(Show(lowered.expr->Evaluate()), r.lowered) << r.titel;
    }
  // Repeats the end of the table with a real NULL in place of the empty text; the outcome must be
  // the same.
  row.Set("titel", TETblValue::Null(FT::String));
  EXPECT_FALSE(like.expr->IsTrue());
  EXPECT_EQ(Show(lowered.expr->Evaluate()), "String NULL");
}

// UPPER(x) LIKE p reads x as its upper-case form without copying it: the answer must be that of
// x's upper-case value matched by plain LIKE, for titles and memo texts holding every byte, NULL
// and the empty text, against literal, folded, wide and non-text patterns, with NOT LIKE, over
// one binding walked across the records as a query does.
TEST(ExprTest, UpperLikeAgreesWithLikeOfTheUpperCaseValue) {
  std::string everyByte;
  // Adds the bytes 1 to 255. The counter is an int because an unsigned char could never reach 256
  // and the loop would not end.
  for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
  const std::string texts[] = {"Doom 3", "", "dragon's L\xE4ir \xFF\x9A", everyByte, "VILLAGE", "ag"};
  // The lower-case '%doom%' must not match an upper-cased text. '%\x8A' ends in the upper-case
  // form of \x9A, the last byte of the third text. '%%R_G%' finds the RAG of DRAGON and has two
  // wildcards in a row. qty is there for the error path.
  const char* patterns[] = {"upper('%doom%')", "'%DOOM%'", "'%doom%'", "'D%'",          "'_%'",
                            "'%'",             "''",       "'%\x9F'",  "upper('%\xff%')", "'%%R_G%'",
                            "upper('%age%')",  "'%\x8A'",  "ws",       "qty",           "NULL"};
  for (const char* column : {"titel", "memo"}) {
    // Values stored in the memo column have to be of type Memo, since Set does not convert them.
    const FT type = std::string(column) == "titel" ? FT::String : FT::Memo;
    for (const char* pattern : patterns) {
      for (const char* op : {" like ", " not like "}) {
        // Two rows, because the two sides need different data: folded holds the raw text and
        // leaves upper-casing to the expression, copied holds text already put through
        // collation::Upper and is matched by LIKE alone.
        Row folded, copied;
        Parsed fast = Bind(std::string("upper(") + column + ")" + op + pattern, true, folded, nullptr);
        Parsed plain = Bind(std::string(column) + op + pattern, true, copied, nullptr);
        // Compares values and error texts alike, so the two forms must also fail in the same way,
        // for instance with qty as the pattern.
        auto outcome = [](Parsed& p) { return Outcome([&] { return Show(p.expr->Evaluate()); }); };
        for (const std::string& text : texts) {
          folded.Set(column, TETblValue::String(text, type));
          copied.Set(column, TETblValue::String(collation::Upper(text), type));
          EXPECT_EQ(outcome(fast), outcome(plain)) << "upper(" << column << ")" << op << pattern << " on '" << text << "'";
        }
        // NULL is set on the bindings that have just seen the texts, so a leftover from the
        // previous record would also show.
        folded.Set(column, TETblValue::Null(type));
        copied.Set(column, TETblValue::Null(type));
        EXPECT_EQ(outcome(fast), outcome(plain)) << "upper(" << column << ")" << op << pattern << " on NULL";
      }
    }
  }
  // Operands that are no narrow text keep UPPER's own conversions and errors.
  const Case cases[] = {
      {"upper(qty) like '7'", "Boolean true"},
      {"upper(n) like '%'", "Boolean true"},
      {"upper(n) not like '_%'", "Boolean true"},
      {"upper(ws) like '\x8a' || 'AB%'", "Boolean true"},
      {"upper(memo) like 5", "Not string argument in function 'LIKE' - Native error: 02114"},
      {"upper(d) like '%'", "Boolean true"},
      {"upper(titel) like upper(memo)", "Boolean false"},
  };
  // UPPER turns qty into the text 7, which LIKE accepts, while a bare number as the pattern is
  // refused. upper(n) is NULL and counts as the empty text, so it matches '%' but not '_%'.
  for (const Case& c : cases) EXPECT_EQ(Condition(c.text), c.expected) << c.text;
}

TEST(ExprTest, ConditionHoldsOnlyWhenTrue) {
  Row row;
  // NOT (n = 1) is the telling case: the negation of unknown is still unknown, so neither the
  // condition nor its opposite selects the row.
  for (const Case& c : {Case{"qty = 7", "1"}, Case{"qty = 8", "0"}, Case{"n = 1", "0"}, Case{"NOT (n = 1)", "0"}}) {
    Parsed p = Bind(c.text, true, row, nullptr);
    EXPECT_EQ(p.expr->IsTrue() ? "1" : "0", std::string(c.expected)) << c.text;
  }
}

// Runs an aggregate expression over the values of qty (NULL where the pointer is null).
std::string Aggregate(const std::string& text, const std::vector<TETblValue>& values,
                      const char* column = "qty") {
  return Outcome([&] {
    Row row;
    Parsed p = Bind(text, false, row, nullptr);
    // Starts the group. The required order is Reset, then Accumulate once per record, then
    // Evaluate; with no values Evaluate follows at once and shows the result of an empty group.
    p.expr->Reset();
    for (const TETblValue& v : values) {
      // Must come before Accumulate, which reads the argument from the row. The column has to be
      // the one named in the expression, or the same value is taken each time.
      row.Set(column, v);
      p.expr->Accumulate();
    }
    return Show(p.expr->Evaluate());
  });
}

TEST(ExprTest, Aggregates) {
  const TETblValue I1 = TETblValue::Integer(1), I2 = TETblValue::Integer(2), I5 = TETblValue::Integer(5);
  const TETblValue NUL = TETblValue::Null(FT::Integer);
  // Four values and two NULLs with the 2 repeated, so each variant gives its own figure: COUNT(*)
  // 6, COUNT 4, DISTINCT 3. The sum is 10, or 8 when distinct; the averages 10 / 4 and 8 / 3 both
  // truncate to 2. Summing an Integer column widens to LargeInt.
  const std::vector<TETblValue> values = {I2, NUL, I1, I2, I5, NUL};
  const Case cases[] = {
      {"COUNT(*)", "Integer 6"},
      {"COUNT(qty)", "Integer 4"},
      {"COUNT(DISTINCT qty)", "Integer 3"},
      {"SUM(qty)", "LargeInt 10"},
      {"SUM(DISTINCT qty)", "LargeInt 8"},
      {"AVG(qty)", "Integer 2"},
      {"AVG(DISTINCT qty)", "Integer 2"},
      {"MIN(qty)", "Integer 1"},
      {"MAX(qty)", "Integer 5"},
      {"SUM(qty) + COUNT(*)", "LargeInt 16"},
      {"SUM(qty * 2)", "LargeInt 20"},
  };
  for (const Case& c : cases) EXPECT_EQ(Aggregate(c.text, values), c.expected) << c.text;

  EXPECT_EQ(Aggregate("AVG(qty)", {I1, I2}), "Integer 1");  // truncated like "/"
  // With Float input the average keeps its fraction, 3 / 2 = 1.5, where integers gave 1.
  EXPECT_EQ(Aggregate("AVG(f)", {TETblValue::Float(1), TETblValue::Float(2)}, "f"), "Float 1.5");
  EXPECT_EQ(Aggregate("SUM(price)", {TETblValue::Float(1.25, FT::Currency), TETblValue::Float(2, FT::Currency)}, "price"),
            "Currency 3.25");
  // By byte value b (98) would beat B (66). The expected B shows that MAX follows the collation
  // order.
  EXPECT_EQ(Aggregate("MAX(titel)", {TETblValue::String("b"), TETblValue::String("B"), TETblValue::String("a")}, "titel"),
            "String B");
  // LargeInt has no wider type to grow into, so the sum wraps like the + operator.
  EXPECT_EQ(Aggregate("SUM(big)", {TETblValue::LargeInt(INT64_MAX), TETblValue::LargeInt(1)}, "big"),
            "LargeInt -9223372036854775808");
  // An empty group.
  for (const Case& c : {Case{"COUNT(*)", "Integer 0"}, Case{"COUNT(qty)", "Integer 0"}, Case{"SUM(qty)", "LargeInt NULL"},
                        Case{"AVG(qty)", "Integer NULL"}, Case{"MIN(qty)", "Integer NULL"}})
    EXPECT_EQ(Aggregate(c.text, {}), c.expected) << c.text;
  EXPECT_EQ(Aggregate("SUM(titel)", {TETblValue::String("a")}, "titel"),
            "Not numeric argument in numeric operator 'sum' - Native error: 02109");
  EXPECT_EQ(Aggregate("AVG(d)", {TETblValue::FromSerial(FT::Date, 1)}, "d"),
            "Not numeric argument in numeric operator 'avg' - Native error: 02109");

  // Reset starts a new group.
  Row row;
  // The row keeps qty at 7 throughout, so each Accumulate adds 7: 14 after two calls, NULL after
  // Reset, and 7 after one more, which proves that nothing was carried over.
  Parsed p = Bind("SUM(qty)", false, row, nullptr);
  p.expr->Reset();
  p.expr->Accumulate();
  p.expr->Accumulate();
  EXPECT_EQ(Show(p.expr->Evaluate()), "LargeInt 14");
  p.expr->Reset();
  EXPECT_EQ(Show(p.expr->Evaluate()), "LargeInt NULL");
  p.expr->Accumulate();
  EXPECT_EQ(Show(p.expr->Evaluate()), "LargeInt 7");
}

TEST(ExprTest, SubQueries) {
  Row row;
  FakeContext context;
  // A single row, as a sub-query used as a value requires; qty + 7 is then 14.
  context.column = {TETblValue::Integer(7)};
  {
    Parsed p = Bind("qty + (SELECT MAX(a) FROM other WHERE b = 'x')", false, row, &context);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Show(p.expr->Evaluate()), "Integer 14");
    EXPECT_EQ(context.runs, 1);  // run once for the node, not once per row
    // The printed query gains parentheses around the condition, as the printer adds them itself.
    EXPECT_EQ(context.lastQuery, "SELECT MAX(a) FROM other WHERE (b = 'x')");
  }
  EXPECT_EQ(Condition("qty IN (SELECT a FROM other)", row, &context), "Boolean true");
  EXPECT_EQ(Condition("qty NOT IN (SELECT a FROM other)", row, &context), "Boolean false");
  EXPECT_EQ(Condition("EXISTS (SELECT a FROM other)", row, &context), "Boolean true");
  EXPECT_EQ(Condition("NOT EXISTS (SELECT a FROM other)", row, &context), "Boolean false");
  // Here a NULL among the rows does not make the answer unknown: qty IN gives false, whereas the
  // literal list in 2 IN (1, NULL) gives NULL.
  context.column = {TETblValue::Integer(1), TETblValue::Null(FT::Integer)};
  EXPECT_EQ(Condition("qty IN (SELECT a FROM other)", row, &context), "Boolean false");
  // Looked up like a Locate: a NULL finds nothing, not even a NULL.
  EXPECT_EQ(Condition("n IN (SELECT a FROM other)", row, &context), "Boolean false");
  EXPECT_EQ(Condition("n NOT IN (SELECT a FROM other)", row, &context), "Boolean true");
  EXPECT_EQ(Condition("qty NOT IN (SELECT a FROM other)", row, &context), "Boolean true");
  // Two rows are too many for a single value, and no rows are an error as well, not NULL.
  EXPECT_EQ(Value("(SELECT a FROM other)", row, &context), "Sub-query returns multiple rows - Native error: 00057");
  context.column = {};
  EXPECT_EQ(Value("(SELECT a FROM other)", row, &context), "Sub-query returns no rows - Native error: 00056");
  // EXISTS depends on the number of rows and has an answer for an empty result.
  EXPECT_EQ(Condition("EXISTS (SELECT a FROM other)", row, &context), "Boolean false");
  EXPECT_EQ(Condition("NOT EXISTS (SELECT a FROM other)", row, &context), "Boolean true");
  // Without a query to run them in.
  const std::string nil = "Query component supplied to Expression is nil - Native error: 000";
  // The shared prefix ends in 000 and the last two digits are appended: 55 for a value, 58 for IN,
  // 59 for EXISTS.
  EXPECT_EQ(Value("(SELECT a FROM other)", row), nil + "55");
  EXPECT_EQ(Condition("qty IN (SELECT a FROM other)", row), nil + "58");
  EXPECT_EQ(Condition("EXISTS (SELECT a FROM other)", row), nil + "59");
  // An IN sub-query node without its tested value.
  TETblExprNode in(TExprNodeKind::SubQueryIN, TExprOperator::InSubQuery);
  // No context is given either, yet the expected message is about the missing tested value, so
  // that check must come first.
  TETblBoundExpression expr(&in);
  EXPECT_EQ(Outcome([&] { return Show(expr.Evaluate()); }), "No column was passed to IN sub-query - Native error: 00065");
}

TEST(ExprTest, BindingAndStructure) {
  Row row;
  EXPECT_EQ(Value("nothere + 1", row), "Field 'nothere' not found - Native error: 02108");
  // For a qualified name the message repeats the table as well.
  EXPECT_EQ(Value("x.qty", row), "Field 'x.qty' not found - Native error: 02108");
  EXPECT_EQ(Value("u.titel", row), "String NULL");
  // Two matches are reported with the same error as none.
  row.ambiguous = true;
  EXPECT_EQ(Value("titel", row), "Field 'titel' not found - Native error: 02108");

  // A null tree may be wrapped and asked whether it is empty; evaluating it raises an error.
  TETblBoundExpression empty(nullptr);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(Outcome([&] { return Show(empty.Evaluate()); }), "Cannot get expression value - Native error: 01070");

  Row plain;
  Parsed field = Bind("t.qty", false, plain, nullptr);
  std::string table, name;
  // ASSERT, since FieldNames throws for a node that is no field, as checked below, and here
  // nothing would catch it.
  ASSERT_TRUE(field.expr->IsField());
  field.expr->FieldNames(table, name);
  EXPECT_EQ(table + "." + name, "t.qty");
  Parsed sum = Bind("qty + 1", false, plain, nullptr);
  EXPECT_FALSE(sum.expr->IsField());
  // The "no error" text makes a missing exception show up as a mismatch.
  EXPECT_EQ(Outcome([&] {
              sum.expr->FieldNames(table, name);
              return std::string("no error");
            }),
            "Node is not field - Native error: 01062");
  EXPECT_FALSE(sum.expr->IsConstant());
  EXPECT_FALSE(sum.expr->HasAggregate());
  EXPECT_TRUE(Bind("1 + 2 * 3", false, plain, nullptr).expr->IsConstant());
  EXPECT_TRUE(Bind("COUNT(*) + 1", false, plain, nullptr).expr->HasAggregate());

  // An alias of a plain field in the select list names that field.
  TSQLStatements statements = TEasySQLParser::ParseScript("SELECT qty AS amount, price FROM t WHERE amount > 5");
  TEasySQLSelect& select = *static_cast<TEasySQLUnion&>(*statements.at(0)).root->select;
  // Rewrites the WHERE tree in place and has to run before binding: the row has no column called
  // amount, so the lookup would fail. The printed text below confirms that the alias became qty.
  ResolveAliases(*select.where, select.items);
  TETblBoundExpression where(select.where.get());
  where.Bind(&plain);
  EXPECT_EQ(Show(where.Evaluate()), "Boolean true");
  EXPECT_EQ(where.Text(), "qty > 5");
}

TEST(ExprTest, ResultTypeAndSize) {
  // The values hardly matter here; type and size are read from the bound expression without
  // evaluating it.
  Row row;
  FakeContext context;
  struct TypeCase {
    const char* text;
    FT type;
    int size;
  };
  // Text sizes add up: titel || qty is 40 + 11, as -2147483648 takes 11 characters. TOSTRING takes
  // the 10 characters of its format, DAYNAME the 9 of Wednesday. The declared type can differ from
  // that of a computed value: a quotient is declared Float, while 7 / 2 evaluates to Integer 3.
  const TypeCase cases[] = {
      {"qty / 2", FT::Float, 0},
      {"w + s", FT::Integer, 0},
      {"s + w", FT::Integer, 0},
      {"d - d", FT::Float, 0},
      {"d + 1", FT::DateTime, 0},
      {"10 - price", FT::Currency, 0},
      {"titel", FT::String, 40},
      {"'abc'", FT::String, 3},
      {"titel || qty", FT::String, 51},
      {"titel + system", FT::String, 60},
      {"UPPER(titel)", FT::String, 40},
      {"CAST(qty AS STRING)", FT::String, 11},
      {"TOSTRING(d, 'DD.MM.YYYY')", FT::String, 10},
      {"DAYNAME(d)", FT::String, 9},
      {"LENGTH(titel)", FT::Integer, 0},
      {"YEAR(d)", FT::Word, 0},
      {"NOW", FT::DateTime, 0},
      {"SUM(qty)", FT::LargeInt, 0},
      {"SUM(f)", FT::Float, 0},
      {"AVG(w)", FT::Word, 0},
      {"MAX(titel)", FT::String, 40},
      {"COUNT(*)", FT::Integer, 0},
      {"ISNULL(qty, 1)", FT::Integer, 0},
      {"LASTAUTOINC(x)", FT::Integer, 0},
  };
  for (const TypeCase& c : cases) {
    Parsed p = Bind(c.text, false, row, &context);
    EXPECT_EQ(p.expr->ResultType(), c.type) << c.text;
    EXPECT_EQ(p.expr->ResultSize(), c.size) << c.text;
  }
  Parsed cond = Bind("qty = 1 AND titel LIKE 'a%'", true, row, &context);
  EXPECT_EQ(cond.expr->ResultType(), FT::Boolean);
}

TEST(ExprTest, TextForm) {
  Row row;
  // Nested operators are printed in parentheses, which exposes how the text was grouped: NOT qty
  // IN (1, 2) negates the whole IN test. A quote inside a literal is doubled again on output.
  const Case cases[] = {
      {"titel = 'it''s'", "titel = 'it''s'"},
      {"qty + 1 > 2 * s", "(qty + 1) > (2 * s)"},
      {"NOT qty IN (1, 2)", "NOT (qty IN (1, 2))"},
      {"qty BETWEEN 1 AND 3 OR titel IS NULL", "(qty BETWEEN 1 AND 3) OR (titel IS NULL)"},
      {"UPPER(titel) LIKE 'A%'", "UPPER(titel) LIKE 'A%'"},
      {"COUNT(DISTINCT qty) > 1", "COUNT(DISTINCT qty) > 1"},
  };
  for (const Case& c : cases) {
    // Bound but never evaluated, so even an aggregate may stand in the WHERE clause here.
    Parsed p = Bind(c.text, true, row, nullptr);
    EXPECT_EQ(p.expr->Text(), c.expected) << c.text;
  }
  // Built by hand to test the name alone, without the parser: one containing a space must be
  // printed in brackets.
  TETblExprNode field(TExprNodeKind::Field, TExprOperator::Field);
  field.fieldName = "my field";
  EXPECT_EQ(TETblBoundExpression(&field).Text(), "[my field]");
}

}  // namespace
