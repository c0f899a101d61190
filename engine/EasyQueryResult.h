// Query expressions run over the stored tables of a query's session and database by the
// relational operators, for the sub-queries and INSERT ... SELECT sources of data statements; see EasyQueryResult.cpp.
#pragma once

#include <memory>

#include "engine/EDataSet.h"
#include "engine/sql/ETblExpr.h"
#include "engine/sql/ETblRelationalAlgebra.h"

class TEasyQuery;

// The rows of a query expression, read through the query's connection.
std::unique_ptr<TETblRowSet> RunQueryRows(TEasyQuery& query, const TETblQueryExprNode& node);
// The rows of one SELECT (the source of INSERT ... SELECT).
TETblResultSet RunSelectRows(TEasyQuery& query, const TEasySQLSelect& select);

// A statement's value as a field of type ft takes it: converted to the field's type first (BLOB
// and byte fields take the value as it is).
TVariant FieldValue(const TETblValue& value, TFieldType ft);
