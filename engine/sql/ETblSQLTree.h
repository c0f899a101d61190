// The parse tree of SQL statements: what the parser produces and the planner walks.
//
//  - A script is a list of statements (TEasySQLCommand and its kinds).
//  - A query (SELECT, or set operations over SELECTs) is a TEasySQLUnion whose root is a
//    TETblQueryExprNode tree; each leaf holds one TEasySQLSelect.
//  - A SELECT holds its select list (TETblSelectListItem), its FROM list (TETblTableReference,
//    a table or a join of two references with its join kind and condition), WHERE, GROUP BY,
//    HAVING and ORDER BY (TETblSortSpecification).
//  - UPDATE and DELETE carry the SELECT that finds their rows, built from their own tokens.
//  - Expressions are trees of TETblExprNode: a node has a kind (its class of operation), an
//    operator, children in order, and the data of its kind (a typed literal, a column reference,
//    a function's format, an aggregate's DISTINCT flag, a sub-query). Sub-queries are parsed in
//    place from their own tokens and held as trees, never as text.
//
// Every node owns its children; nothing is shared, so evaluation may keep state in nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/ETblDateFormat.h"
#include "engine/sql/ETblSQLTypes.h"

struct TETblQueryExprNode;

// The class of an expression node; each kind has its own set of operators.
enum class TExprNodeKind : uint8_t {
  Const,           // a literal (value)
  Field,           // a column reference (tableName, fieldName)
  Parameter,       // a parameter the query did not supply (paramName)
  SubQuery,        // scalar sub-query (subQuery)
  SubQueryIN,      // value [NOT] IN (SELECT ...): child 0 is the tested value
  SubQueryExists,  // [NOT] EXISTS (SELECT ...)
  Arithmetic,      // Add (terms with subtract flags), Negate, Multiply, Divide
  Comparison,      // = <> > < >= <=
  Boolean,         // NOT AND OR, IN list, BETWEEN, LIKE, IS [NOT] NULL
  IsNullFunction,  // ISNULL(x) and ISNULL(x, y)
  Cast,            // CAST(x AS castType)
  StringFunction,  // || UPPER LOWER TRIM LTRIM RTRIM LENGTH POS SUBSTRING
  DateFunction,    // NOW CURRENT_DATE CURRENT_TIME TODATE TOSTRING and the part functions
  Aggregated,      // SUM AVG MIN MAX COUNT COUNT(*)
  System,          // LASTAUTOINC(table)
};

enum class TExprOperator : uint8_t {
  Const, Field, Parameter,
  SubQuery, InSubQuery, NotInSubQuery, Exists, NotExists,
  Add, Negate, Multiply, Divide,
  Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual,
  Not, And, Or, InList, NotInList, Between, NotBetween, Like, NotLike, IsNull, IsNotNull,
  IsNullFunc, Cast,
  Concat, Upper, Lower, Trim, LTrim, RTrim, Length, Pos, Substring,
  Now, CurrentDate, CurrentTime, ToDate, ToString,
  Year, Quarter, Month, Day, Weekday, DayOfWeek, DayName, MonthName, Hour, Minute, Second, MSecond,
  Sum, Avg, Min, Max, Count, CountStar,
  LastAutoInc,
};

// The name an operator is printed and reported with ("+", "LIKE", "UPPER", "COUNT(*)").
const char* OperatorName(TExprOperator op);

// A typed literal. A String or WideString literal without characters is NULL of its type; NULL
// written in a statement is NULL of type Integer. A BLOB-type parameter is a Blob literal that
// names the parameter whose binary value the statement uses.
struct TETblLiteral {
  TSQLFieldType type = TSQLFieldType::Integer;
  bool isNull = true;
  int64_t intValue = 0;    // SmallInt ... LargeInt
  double floatValue = 0;   // Float
  bool boolValue = false;  // Boolean
  std::string text;        // String
  std::u16string wide;     // WideString
  std::string paramName;   // Blob: the parameter
};

struct TETblExprNode {
  TETblExprNode(TExprNodeKind k, TExprOperator o) : kind(k), op(o) {}
  ~TETblExprNode();

  TExprNodeKind kind;
  TExprOperator op;
  std::vector<std::unique_ptr<TETblExprNode>> children;
  // Add: one flag per child, true when that term is subtracted ("a - b" is Add[a, b] {0, 1}).
  std::vector<bool> subtract;

  TETblLiteral value;        // Const
  std::string tableName;     // Field (may be empty); System (the table)
  std::string fieldName;     // Field
  std::string paramName;     // Parameter
  bool distinct = false;     // Aggregated
  TSQLFieldType castType = TSQLFieldType::None;  // Cast
  std::string formatText;    // ToDate, ToString: the format as written
  std::unique_ptr<TDateFormater> dateFormat;     // ToDate, ToString
  std::unique_ptr<TETblQueryExprNode> subQuery;  // SubQuery, SubQueryIN, SubQueryExists
  bool memory = false;       // System
  std::string password;      // System
  int line = 0, column = 0;  // the node's first token
};

using TETblExprPtr = std::unique_ptr<TETblExprNode>;

// A parsed search condition or value; empty when nothing was parsed.
struct TETblExpression {
  TETblExprPtr root;
  bool IsEmpty() const { return !root; }
  bool IsField() const { return root && root->kind == TExprNodeKind::Field; }
};

// One select-list item, also used for GROUP BY fields.
struct TETblSelectListItem {
  std::string tableName;  // qualifier of a field or of "table.*"
  std::string fieldName;  // a plain field reference
  bool isExpression = false;  // a computed item (anything but a plain field reference)
  bool isStar = false;        // "*" or "table.*"
  TETblExprPtr expression;    // the item's expression (also kept for plain fields)
  std::string alias;
};

enum class TJoinKind : uint8_t { Inner, Cross, Left, Right, Full };
const char* JoinKindName(TJoinKind kind);

struct TETblTableReference {
  enum class Kind : uint8_t { Table = 0, Join = 1 } kind = Kind::Table;
  // A table.
  std::string databaseName;
  std::string tableName;
  std::string alias;
  std::string password;
  bool memory = false;
  // A join.
  std::unique_ptr<TETblTableReference> left, right;
  TJoinKind joinKind = TJoinKind::Inner;
  bool natural = false;
  TETblExprPtr onCondition;
  std::vector<std::string> usingFields;
};

struct TETblSortSpecification {
  std::string tableName;
  std::string fieldName;
  bool descending = false;
};

struct TEasySQLSelect {
  bool distinct = false;
  int64_t topCount = -1;  // TOP n: at most n rows (-1: no limit)
  int64_t topStart = -1;  // TOP n, m: starting at the m-th row, from 1 (-1: from the first)
  std::vector<TETblSelectListItem> items;  // one item with isStar and no table for "*"
  bool intoMemory = false;
  std::string intoDatabase, intoTable;  // INTO target (empty table: none)
  std::vector<std::unique_ptr<TETblTableReference>> from;
  TETblExprPtr where;
  std::vector<TETblSelectListItem> groupBy;
  TETblExprPtr having;
  std::vector<TETblSortSpecification> orderBy;
};

struct TETblQueryExprNode {
  enum class Kind : uint8_t { Select = 0, Union = 1, Except = 2, Intersect = 3 } kind = Kind::Select;
  std::unique_ptr<TETblQueryExprNode> left, right;
  bool all = false;
  bool corresponding = false;
  std::vector<std::string> correspondingBy;
  std::unique_ptr<TEasySQLSelect> select;  // Kind::Select
};

// --- statements ---------------------------------------------------------------------------

enum class TSQLStatementKind : uint8_t {
  Query, Insert, Update, Delete, CreateTable, AlterTable, DropTable, CreateIndex, DropIndex,
};

struct TEasySQLCommand {
  explicit TEasySQLCommand(TSQLStatementKind k) : kind(k) {}
  virtual ~TEasySQLCommand() = default;
  TSQLStatementKind kind;
  int line = 0, column = 0;  // the statement's first token
};

// SELECT, or set operations over SELECTs.
struct TEasySQLUnion : TEasySQLCommand {
  TEasySQLUnion() : TEasySQLCommand(TSQLStatementKind::Query) {}
  std::unique_ptr<TETblQueryExprNode> root;
};

struct TEasySQLInsert : TEasySQLCommand {
  TEasySQLInsert() : TEasySQLCommand(TSQLStatementKind::Insert) {}
  bool memory = false;
  std::string tableName, password;
  std::vector<std::string> fields;   // the target field list (may be empty)
  std::vector<TETblExprPtr> values;  // VALUES (...)
  std::unique_ptr<TEasySQLSelect> select;  // INSERT ... SELECT
};

struct TEasySQLUpdate : TEasySQLCommand {
  TEasySQLUpdate() : TEasySQLCommand(TSQLStatementKind::Update) {}
  bool memory = false;
  std::string tableName, password;
  std::vector<std::string> setFields;
  std::vector<TETblExprPtr> setValues;
  // SELECT set fields FROM [MEMORY] table [PASSWORD] [WHERE ...]: the rows to update.
  std::unique_ptr<TEasySQLSelect> select;
};

struct TEasySQLDelete : TEasySQLCommand {
  TEasySQLDelete() : TEasySQLCommand(TSQLStatementKind::Delete) {}
  // SELECT * FROM ... [WHERE ...]: the rows to delete.
  std::unique_ptr<TEasySQLSelect> select;
};

struct TEasyFieldDef {
  enum class Nullable : uint8_t { NotGiven, Null, NotNull };
  std::string name;
  TSQLFieldType type = TSQLFieldType::None;  // None: not given
  int32_t size = 0;
  Nullable nullable = Nullable::NotGiven;
};

struct TEasyDDLTableManipulation : TEasySQLCommand {
  explicit TEasyDDLTableManipulation(TSQLStatementKind k) : TEasySQLCommand(k) {}
  bool memory = false;
  std::string tableName, password;
  int32_t blobBlockSize = 0;    // 0: not given
  int blobCompression = 0;      // 0: not given; 1 to 4: NONE, FASTEST, DEFAULT, MAX
  int64_t lastAutoInc = 0;      // 0: not given
  bool autoIndexes = false;     // AUTOINDEXES sets it, NOAUTOINDEXES clears it
  std::vector<TEasyFieldDef> fields;
  std::vector<std::string> primaryKey;
};

struct TEasyDDLCreateTable : TEasyDDLTableManipulation {
  TEasyDDLCreateTable() : TEasyDDLTableManipulation(TSQLStatementKind::CreateTable) {}
};

struct TEasyDDLDropTable : TEasyDDLTableManipulation {
  TEasyDDLDropTable() : TEasyDDLTableManipulation(TSQLStatementKind::DropTable) {}
};

struct TEasyDDLAlterTable : TEasyDDLTableManipulation {
  TEasyDDLAlterTable() : TEasyDDLTableManipulation(TSQLStatementKind::AlterTable) {}
  int operation = 0;  // 0 ADD, 1 DROP, 2 MODIFY
  std::string newPassword;
  bool newPasswordGiven = false;
};

struct TEasyIndexField {
  std::string name;
  bool descending = false;
  bool caseInsensitive = false;
};

struct TEasyDDLCreateIndex : TEasySQLCommand {
  TEasyDDLCreateIndex() : TEasySQLCommand(TSQLStatementKind::CreateIndex) {}
  bool unique = false;
  std::string indexName;
  bool memory = false;
  std::string tableName, password;
  std::vector<TEasyIndexField> fields;
};

struct TEasyDDLDropIndex : TEasySQLCommand {
  TEasyDDLDropIndex() : TEasySQLCommand(TSQLStatementKind::DropIndex) {}
  bool memory = false;
  std::string tableName, indexName, password;
};

// --- compact printed forms (for tests and diagnostics) ------------------------------------
// Expressions print fully parenthesised: "(a = 1)", "(a + b - c)", "UPPER(t.titel)", literals
// typed by their look: 5 (Integer), 5L (LargeInt), 1.5 (Float, always with "." or "e"),
// 'it''s' (String), NULL, TRUE; a BLOB parameter as BLOB(:name), a free parameter as :name.
std::string PrintExpression(const TETblExprNode& node);
std::string PrintQuery(const TETblQueryExprNode& node);
std::string PrintSelect(const TEasySQLSelect& select);
std::string PrintStatement(const TEasySQLCommand& statement);
