// The script processor: a SQL text parsed into its statements and run in order, and the pieces
// of the single-table ("live") path through which a SELECT over one stored table is shown
// without copying a row.
//
//  - TSQLScriptProcessor parses the whole text once (TEasySQLParser) and runs each statement
//    through a TSQLStatementRunner that the receiving query supplies; there is no transaction,
//    so the effects of the statements before a failing one remain. After running, only the last
//    statement is kept; its plan is the script's result.
//  - A SELECT whose FROM is one stored table and that needs no computed result becomes a
//    TSQLLiveSelect: the table, the WHERE tree, the ORDER BY items, TOP and the column list. The
//    receiving dataset walks the stored table's records in the order of an index
//    (ChooseOrderIndex: an existing one led by the ORDER BY fields, else one temporary index)
//    and keeps the records for which TETblLiveCondition says true. Rows posted through other
//    objects therefore show at the next read.
//  - TETblTableRowSource lets an expression read the columns of one stored record buffer: the
//    table's fields by name, and the record identifier under the table's identifier name.
//
// Statements the live path cannot show (joins, grouping, computed columns, DISTINCT, set
// operations, sub-queries) are run by the relational operators of ETblRelationalAlgebra.h
// (IsLiveSelect tells them apart); PlanLiveSelect refuses them with an EEngineError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/ETblExpr.h"
#include "engine/sql/ETblIndexCandidates.h"
#include "engine/sql/ETblSQLParser.h"
#include "engine/sql/ETblSQLTree.h"

class TEasyDataManager;

// Native error codes of query execution used here.
namespace sqlexec {
constexpr int kOrderColumnNotFound = 1051;  // "Column '%s' from ORDER BY clause not found"
constexpr int kNoCursor = 1068;             // "No cursor in query."
constexpr int kInvalidTableName = 14;       // a select item qualified with another table
constexpr int kFieldNotFound = 33;          // "Field '%s' not found"
}  // namespace sqlexec

// The columns of one record buffer of a stored table, for expressions. Column k < FieldCount()
// is field k; column FieldCount() is the record identifier (named by the table's identifier
// field name). A qualifier must name the table or its alias (without regard to case).
class TETblTableRowSource : public TETblRowSource {
 public:
  TETblTableRowSource(TEasyDataManager& table, std::string alias);
  // The record the columns are read from: a RecordSize() buffer and its position (for memo and
  // BLOB values; -1 when the record is not stored).
  void SetRecord(const uint8_t* image, int32_t recNo) {
    image_ = image;
    recNo_ = recNo;
  }

  std::vector<int> FindColumns(std::string_view table, std::string_view field) const override;
  TSQLFieldType ColumnType(int column) const override;
  int ColumnSize(int column) const override;
  void ReadColumn(int column, TETblValue& value) const override;

 private:
  TEasyDataManager& table_;
  std::string alias_;
  const uint8_t* image_ = nullptr;
  int32_t recNo_ = -1;
};

// A WHERE condition bound to a stored table and evaluated on one record at a time.
class TETblLiveCondition {
 public:
  // Binds where (borrowed; it must outlive this object) to the table's columns; unknown fields
  // raise the binding error of the expression layer (2108). With compile, a condition of the
  // title-search form "[UPPER(]field[)] [NOT] LIKE constant" over a String field is tested on
  // the record's bytes in place, without going through values; the answer is the expression's.
  TETblLiveCondition(TEasyDataManager& table, const std::string& alias, const TETblExprNode* where,
                     TETblQueryContext* context = nullptr, bool compile = true);
  // True when the condition is true on the record (NULL is not true).
  bool Accept(const uint8_t* image, int32_t recNo);
  // The records that can satisfy the condition, from the table's indexes (ETblIndexCandidates.h):
  // true with set holding a superset of them (a list while fewer than sparseLimit), false
  // when every record remains a candidate. Accept still decides on each candidate.
  bool Candidates(TCandidateSet& set, size_t sparseLimit);
  bool Candidates(TCandidateSet& set);  // with DefaultSparseLimit of the table's records
  std::string Text() const { return expression_.Text(); }

 private:
  // The compiled form of a LIKE over one String field (column < 0: none).
  struct TFieldLike {
    int32_t column = -1;
    bool upper = false;   // the field's upper-case form is matched
    bool negate = false;  // NOT LIKE
    std::string pattern;
  };
  void Compile();

  TEasyDataManager& table_;
  const TETblExprNode* where_;
  TETblTableRowSource rows_;
  TETblBoundExpression expression_;
  TFieldLike like_;
};

struct TSQLOrderItem {
  std::string fieldName;
  bool descending = false;
};

// A SELECT over one stored table, shown through its condition, order, limits and columns.
struct TSQLLiveSelect {
  std::string tableName;
  std::string alias;         // the FROM alias, else the table name
  std::string databaseName;  // a database named in FROM (empty: the receiver's)
  std::string password;
  bool memory = false;
  const TETblExprNode* where = nullptr;  // borrowed from the statement; null: every record
  std::vector<TSQLOrderItem> orderBy;
  int64_t topCount = -1;  // at most this many rows (-1: no limit)
  int64_t topStart = -1;  // from this 1-based row (-1: the first)
  bool allColumns = true;
  std::vector<std::string> columns;  // when not allColumns: the selected fields in order
  std::vector<std::string> aliases;  // their display names
};

// The live plan of a query statement; raises EEngineError for statements the live path does
// not show, and 14 for a select item or star qualified with another table.
TSQLLiveSelect PlanLiveSelect(const TEasySQLUnion& query);
// The same for one SELECT (the source of INSERT ... SELECT).
TSQLLiveSelect PlanLiveSelect(const TEasySQLSelect& select);

// The index the ORDER BY items are walked in: an existing index whose leading fields are the
// items with their directions, preferring one that compares text with case, then one without;
// when the table has none, one temporary index (its name is returned in temporaryName, which
// the caller deletes when it is done). Answers -1 when there are no items. An item that names
// no field of the table raises 1051.
int32_t ChooseOrderIndex(TEasyDataManager& table, const std::vector<TSQLOrderItem>& items,
                         std::string& temporaryName);

// Runs statements for a script processor; the receiving query implements it.
class TSQLStatementRunner {
 public:
  virtual ~TSQLStatementRunner() = default;
  // A query statement; last is true for the script's final statement, whose result is shown.
  virtual void RunSelect(const TEasySQLUnion& query, bool last) = 0;
  // Any other statement.
  virtual void RunStatement(const TEasySQLCommand& statement) = 0;
};

class TSQLScriptProcessor {
 public:
  // Lexes and parses every command of the text (parse errors as ETblException with line and
  // column).
  explicit TSQLScriptProcessor(std::string_view text, const TSQLParams* params = nullptr);

  // Runs every statement in order; afterwards every statement but the last is freed.
  void Execute(TSQLStatementRunner& runner);

  size_t StatementCount() const { return statements_.size(); }
  // The last statement (null before parsing succeeded).
  const TEasySQLCommand* LastStatement() const { return statements_.empty() ? nullptr : statements_.back().get(); }
  // True when the last statement is a query (it leaves a result dataset).
  bool HasResultSet() const;
  // The last statement as a query; raises 1068 "No cursor in query." when it is not one.
  const TEasySQLUnion& CursorStatement() const;

 private:
  TSQLStatements statements_;
};
