// The relational operators behind every query result that is not shown live on one stored
// table: joins, grouping with aggregates, computed columns, DISTINCT, ORDER BY, TOP and the set
// operations. They work on materialised row sets held in memory (TETblResultSet); the caller
// copies the final set into a temporary table for the receiving query.
//
//  - FROM: each stored table is loaded once through TETblTableSource; explicit joins (INNER,
//    LEFT, RIGHT, FULL, CROSS, NATURAL, USING) and comma-separated references are combined left
//    to right. An explicit join other than CROSS needs at least one equality between its two
//    sides (native error 22). Join rows pair every left row with every right row for which the
//    join condition is true, so NULL keys never match; the outer joins pad the rows without a
//    partner with NULLs.
//  - WHERE is evaluated once per combined row. Grouping sorts the rows by the GROUP BY columns
//    and makes one row per group (one row over all rows, even none, without GROUP BY).
//  - Column names: the alias, else the field name, else "Expr" and a random number; a name equal
//    (without regard to case) to an earlier one gets "_1", "_2", ... ("id", "id_1").
//  - DISTINCT and the set operations without ALL keep one of each set of equal rows (two NULLs
//    are equal) and give them in the order of their columns; ORDER BY sorts last, TOP then skips
//    and limits the ordered rows.
//  - Sub-queries run through TETblExecutionContext, once each, on the same table source.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/ETblExpr.h"
#include "engine/sql/ETblSQLTree.h"

// Native error codes of the operators.
namespace algebra_errors {
constexpr int kJoinKeysMissing = 22;     // "Array is empty. ItemCount = %d"
constexpr int kFieldNotFound = 33;       // "Field '%s' not found"
constexpr int kSetPairsMissing = 36;     // "Array is empty. ItemCount = %d"
constexpr int kGroupFieldInvalid = 46;   // GROUP BY field not matched exactly once
constexpr int kNotGrouped = 49;          // plain select item outside GROUP BY
constexpr int kOrderNotFound = 1051;     // "Column '%s' from ORDER BY clause not found"
constexpr int kDuplicateAlias = 1093;    // "Duplicate table pseudonym '%s'"
}  // namespace algebra_errors

struct TETblResultColumn {
  std::string name;       // the name the result shows
  std::string fieldName;  // the source field's name (lookups), empty for a computed column
  std::string tableName;  // the source table and its alias (qualified lookups)
  std::string alias;
  TSQLFieldType type = TSQLFieldType::Integer;
  int size = 0;  // characters of String and WideString, bytes of Bytes
};

using TETblResultRow = std::vector<TETblValue>;

class TETblResultSet : public TETblRowSet {
 public:
  std::vector<TETblResultColumn> columns;
  std::vector<TETblResultRow> rows;

  size_t RowCount() const override { return rows.size(); }
  size_t ColumnCount() const override { return columns.size(); }
  TSQLFieldType ColumnType(size_t column) const override { return columns[column].type; }
  TETblValue Value(size_t row, size_t column) const override { return rows[row][column]; }
};

// The fields a statement reads of its tables: every field when allFields, else those named in
// fields (without regard to case; a name counts for every table of the statement).
// where, for a statement over one table alone, is its WHERE condition: the source may leave out
// the records for which it is not true (the operators test it again on what is loaded).
struct TETblTableNeeds {
  bool allFields = true;
  std::vector<std::string> fields;
  const TETblExprNode* where = nullptr;
  bool Needs(std::string_view field) const;
};

// The fields any part of the statement refers to: select items, WHERE, GROUP BY, HAVING, ORDER
// BY, join conditions and sub-queries; a star, NATURAL or USING needs every field.
TETblTableNeeds StatementNeeds(const TEasySQLSelect& select);

// Where the operators find stored tables.
class TETblTableSource {
 public:
  virtual ~TETblTableSource() = default;
  // Every record of the referenced table with the fields the statement needs (every field, the
  // record identifier included, when it needs all); the columns carry their field names. So no
  // memo or BLOB is read unless it is used. Failures raise native error 4.
  virtual TETblResultSet LoadTable(const TETblTableReference& reference, const TETblTableNeeds& needs) = 0;
};

// The query context of the operators: sub-queries run on the table source; everything else is
// asked of the outer context (which may be null).
class TETblExecutionContext : public TETblQueryContext {
 public:
  TETblExecutionContext(TETblTableSource& tables, TETblQueryContext* outer) : tables_(tables), outer_(outer) {}
  std::unique_ptr<TETblRowSet> RunSubQuery(const TETblQueryExprNode& query) override;
  int32_t LastAutoInc(const std::string& table, const std::string& password, bool memory) override;
  bool BlobParameter(const std::string& name, std::string& data) override;
  double Now() override;

 private:
  TETblTableSource& tables_;
  TETblQueryContext* outer_;
};

// Runs a query expression (a SELECT or set operations over SELECTs) into a row set.
TETblResultSet ExecuteQuery(const TETblQueryExprNode& query, TETblTableSource& tables, TETblQueryContext* outer);

// Runs one SELECT (the source of INSERT ... SELECT) into a row set.
TETblResultSet ExecuteSelect(const TEasySQLSelect& select, TETblTableSource& tables, TETblQueryContext* outer);

// True when some SELECT of the query expression names an INTO table (the operators ignore it;
// the receiving query copies the result there).
bool HasIntoTarget(const TETblQueryExprNode& query);

// True when the statement can be shown live on its one stored table: no join, grouping,
// aggregate, computed column, DISTINCT, INTO, set operation or sub-query.
bool IsLiveSelect(const TEasySQLUnion& query);
bool IsLiveSelect(const TEasySQLSelect& select);
