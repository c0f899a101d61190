// Evaluation of SQL expressions: a parsed expression tree (ETblSQLTree.h) bound to the rows it
// reads, evaluated with three-valued logic into TETblValue.
//
//  - The rows come through TETblRowSource: a column is found by table alias and field name and
//    read from the current row. Binding finds every field reference's column once.
//  - Sub-queries, LASTAUTOINC and the clock come through TETblQueryContext, which the query
//    that owns the expression supplies. Each sub-query runs once, on first evaluation, and its
//    result is kept as long as the bound expression lives.
//  - Aggregates are accumulators: Reset before a group, Accumulate once per row, then Evaluate
//    gives the group's value.
//  - Integer arithmetic wraps in the width of its type without undefined behaviour; division by
//    zero and the smallest integer divided by -1 raise ETblException instead of trapping.
//
// The tree is borrowed: it must outlive the bound expression and is never changed by it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/ETblSQLTree.h"
#include "engine/sql/ETblValue.h"

// The row an expression reads its fields from.
class TETblRowSource {
 public:
  virtual ~TETblRowSource() = default;
  // The columns a field reference names; table is empty when the reference has no qualifier.
  // Names compare without regard to case. Exactly one match binds the reference.
  virtual std::vector<int> FindColumns(std::string_view table, std::string_view field) const = 0;
  virtual TSQLFieldType ColumnType(int column) const = 0;
  virtual int ColumnSize(int column) const = 0;
  // The column's value in the current row.
  virtual void ReadColumn(int column, TETblValue& value) const = 0;
};

// A materialised sub-query result.
class TETblRowSet {
 public:
  virtual ~TETblRowSet() = default;
  virtual size_t RowCount() const = 0;
  virtual size_t ColumnCount() const = 0;
  virtual TSQLFieldType ColumnType(size_t column) const = 0;
  virtual TETblValue Value(size_t row, size_t column) const = 0;
};

// What an expression needs from the query it belongs to.
class TETblQueryContext {
 public:
  virtual ~TETblQueryContext() = default;
  // Runs a sub-query in the outer query's session and database.
  virtual std::unique_ptr<TETblRowSet> RunSubQuery(const TETblQueryExprNode& query) = 0;
  // The last automatic row identifier of a table.
  virtual int32_t LastAutoInc(const std::string& table, const std::string& password, bool memory) = 0;
  // The binary value of a BLOB-type parameter; false when there is none.
  virtual bool BlobParameter(const std::string& name, std::string& data);
  // Now, as a day serial in local time.
  virtual double Now();
};

class TETblBoundExpression {
 public:
  // root may be null (an empty expression).
  explicit TETblBoundExpression(const TETblExprNode* root);
  ~TETblBoundExpression();
  TETblBoundExpression(const TETblBoundExpression&) = delete;
  TETblBoundExpression& operator=(const TETblBoundExpression&) = delete;

  bool IsEmpty() const { return !root_; }
  bool IsField() const;
  // The table and field names of a root field reference (1062 "Node is not field" otherwise).
  void FieldNames(std::string& table, std::string& field) const;
  bool HasAggregate() const;
  bool IsConstant() const;

  // Finds each field reference's column (2108 "Field '%s' not found" unless exactly one
  // matches). rows and context are borrowed; either may be null.
  void Bind(const TETblRowSource* rows, TETblQueryContext* context = nullptr);

  // The value on the current row (1070 for an empty expression).
  TETblValue Evaluate();
  // Evaluate as a condition: true only when the value is a true Boolean (NULL is not true).
  bool IsTrue();

  // Aggregates.
  void Reset();
  void Accumulate();

  // The declared type and, for text, size of the result (for columns made from computed items).
  TSQLFieldType ResultType() const;
  int ResultSize() const;

  // A textual form for messages.
  std::string Text() const;

  struct Node;

 private:
  std::unique_ptr<Node> root_;
  const TETblRowSource* rows_ = nullptr;
  TETblQueryContext* context_ = nullptr;
};

// Replaces every unqualified field reference whose name equals (without regard to case) the
// alias of a plain-field select item by that item's table and field names.
void ResolveAliases(TETblExprNode& root, const std::vector<TETblSelectListItem>& items);
