// Query expressions run by the relational operators over the stored tables of a query's session
// and database: the sub-queries and INSERT ... SELECT sources of data statements, and the
// results of query statements that cannot be shown live on one stored table, which are copied
// into a temporary table. Everything here knows the query only by its
// connection (TQueryConnection), so the query class builds on this file and not the other way.
#pragma once

#include <memory>
#include <string>

#include "engine/EDataSet.h"
#include "engine/sql/ETblExpr.h"
#include "engine/sql/ETblRelationalAlgebra.h"

class TEasyDataset;
class TZovuDevir;

// Where a query finds its tables, and its parameters (for binary parameter values).
struct TQueryConnection {
  std::string SessionName;
  std::string DatabaseName;
  std::string DatabaseFileName;
  bool InMemory = false;
  TParams* Params = nullptr;
};

// Connects t like the query: same session, and the given database name, else the query's file,
// else its database name.
void ConnectLike(const TQueryConnection& query, TEasyDataset& t, const std::string& databaseName);

// The rows of a query expression, read through the query's connection.
std::unique_ptr<TETblRowSet> RunQueryRows(const TQueryConnection& query, const TETblQueryExprNode& node);
TETblResultSet RunQueryResult(const TQueryConnection& query, const TETblQueryExprNode& node);
// The rows of one SELECT (the source of INSERT ... SELECT).
TETblResultSet RunSelectRows(const TQueryConnection& query, const TEasySQLSelect& select);

// Creates the (closed, new) table with the result's columns and copies the rows into it; a
// failure deletes the table again.
void FillResultTable(TZovuDevir& t, const TETblResultSet& result);

// A statement's value as a field of type ft takes it: converted to the field's type first (BLOB
// and byte fields take the value as it is).
TVariant FieldValue(const TETblValue& value, TFieldType ft);
