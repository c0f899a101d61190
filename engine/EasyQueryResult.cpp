// The materialised results of TEasyQuery: a query statement that cannot be shown live on one
// stored table (joins, grouping, computed columns, DISTINCT, set operations, sub-queries) is run
// by the relational operators (ETblRelationalAlgebra.h) over the stored tables, and its rows are
// copied into a temporary table "@TABLE" and a random number in the memory store of the query's
// database location. The query opens that table read-only (in-memory mode while it is open) and
// deletes it when it closes.
#include <algorithm>

#include "engine/EasyQueryResult.h"

#include "engine/ETblExcept.h"
#include "engine/ZovuDevir.h"
#include "engine/platform/PlatformRandom.h"
#include "engine/sql/ETblRelationalAlgebra.h"

namespace {

void ConnectLike(const TEasyDataset& q, TEasyDataset& t, const std::string& databaseName) {
  t.SetSessionName(q.SessionName());
  if (!databaseName.empty())
    t.SetDatabaseName(databaseName);
  else if (!q.DatabaseFileName().empty())
    t.SetDatabaseFileName(q.DatabaseFileName());
  else
    t.SetDatabaseName(q.DatabaseName());
}

TETblValue ReadField(TField& f) {
  const TFieldType ft = f.DataType();
  const auto type = static_cast<TSQLFieldType>(ft);
  if (f.IsNull()) return TETblValue::Null(type);
  if (ft == ftWideString) return TETblValue::Wide(WidenText(f.AsString()));
  if (IsTextType(ft)) return TETblValue::String(f.AsString(), type);
  if (ft == ftBoolean) return TETblValue::Boolean(f.AsBoolean());
  if (IsIntegerType(ft)) return TETblValue::LargeInt(f.AsLargeInt()).ConvertTo(type);
  if (ft == ftFloat || ft == ftCurrency) return TETblValue::Float(f.AsFloat(), type);
  if (IsDateType(ft)) return TETblValue::FromSerial(type, f.AsDateTime());
  return TETblValue::Bytes(f.AsString(), type);
}


// Stored tables of the query's session and database, read whole.
class TQueryTableSource : public TETblTableSource {
 public:
  explicit TQueryTableSource(const TEasyQuery& q) : q_(q) {}
  TETblResultSet LoadTable(const TETblTableReference& ref) override {
    TZovuDevir t;
    ConnectLike(q_, t, ref.databaseName);
    t.SetInMemory(ref.memory || q_.InMemory());
    t.SetTableName(ref.tableName);
    t.SetPassword(ref.password);
    t.SetReadOnly(true);
    try {
      t.Open();
    } catch (const std::exception&) {
      throw ETblException(4, "Cannot open table '" + ref.tableName + "'. DatabaseName = " + t.DatabaseName() +
                                 ", DatabaseFileName = " + t.DatabaseFileName() +
                                 ", InMemory = " + std::to_string(t.InMemory() ? 1 : 0) + ".");
    }
    TETblResultSet set;
    for (int i = 0; i < t.FieldCount(); ++i) {
      TField* f = t.Fields()[i];
      TETblResultColumn c;
      c.name = c.fieldName = f->FieldName();
      c.type = static_cast<TSQLFieldType>(f->DataType());
      c.size = f->Size();
      set.columns.push_back(c);
    }
    for (t.First(); !t.Eof(); t.Next()) {
      TETblResultRow row;
      row.reserve(set.columns.size());
      for (int i = 0; i < t.FieldCount(); ++i) row.push_back(ReadField(*t.Fields()[i]));
      set.rows.push_back(std::move(row));
    }
    return set;
  }

 private:
  const TEasyQuery& q_;
};

// What expressions of a computed result ask of the query: LASTAUTOINC of a table of its
// database, and the binary values of its parameters.
class TQueryContext : public TETblQueryContext {
 public:
  explicit TQueryContext(TEasyQuery& q) : q_(q) {}
  std::unique_ptr<TETblRowSet> RunSubQuery(const TETblQueryExprNode& query) override {
    return RunQueryRows(q_, query);
  }
  int32_t LastAutoInc(const std::string& table, const std::string& password, bool memory) override {
    TZovuDevir t;
    ConnectLike(q_, t, {});
    t.SetInMemory(memory || q_.InMemory());
    t.SetTableName(table);
    t.SetPassword(password);
    t.SetReadOnly(true);
    t.Open();
    return t.LastAutoInc();
  }
  bool BlobParameter(const std::string& name, std::string& data) override {
    const TParam* p = q_.Params().FindParam(name);
    if (!p || p->IsNull()) return false;
    data = p->AsString();
    return true;
  }

 private:
  TEasyQuery& q_;
};

// The temporary result table, connected like the query, in its location's memory store.
void SetUpResult(const TEasyQuery& q, TZovuDevir& t, const std::string& name) {
  ConnectLike(q, t, {});
  t.SetInMemory(true);
  t.SetTableName(name);
}

}  // namespace

std::unique_ptr<TETblRowSet> RunQueryRows(TEasyQuery& query, const TETblQueryExprNode& node) {
  TQueryTableSource tables(query);
  TQueryContext context(query);
  return std::make_unique<TETblResultSet>(ExecuteQuery(node, tables, &context));
}

TETblResultSet RunSelectRows(TEasyQuery& query, const TEasySQLSelect& select) {
  TQueryTableSource tables(query);
  TQueryContext context(query);
  return ExecuteSelect(select, tables, &context);
}

namespace {

// Creates the (closed, new) table with the result's columns and copies the rows into it; a
// failure deletes the table again.
void FillTable(TZovuDevir& t, const TETblResultSet& result) {
  std::vector<TFieldType> types;
  for (size_t c = 0; c < result.columns.size(); ++c) {
    const TETblResultColumn& col = result.columns[c];
    auto type = static_cast<TFieldType>(col.type);
    int size = 0;
    if (type == ftString || type == ftWideString || type == ftBytes) {
      // A computed text column is as wide as its widest value.
      size = std::max(col.size, 1);
      for (const TETblResultRow& row : result.rows) {
        const TETblValue& v = row[c];
        if (v.IsNull()) continue;
        const size_t n = v.Type() == TSQLFieldType::WideString ? v.WideText().size() : v.Text().size();
        size = std::max(size, static_cast<int>(n));
      }
    }
    t.FieldDefs().Add(col.name, type, size, false);
    types.push_back(type);
  }
  t.CreateTable();
  try {
    t.Open();
    for (const TETblResultRow& row : result.rows) {
      t.Append();
      for (size_t c = 0; c < row.size(); ++c) t.Fields()[static_cast<int>(c)]->SetValue(FieldValue(row[c], types[c]));
      t.Post();
    }
    t.Close();
  } catch (...) {
    try {
      t.Close();
      t.DeleteTable();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
}

}  // namespace

void TEasyQuery::RunMaterialised(const TEasySQLUnion& query, bool last) {
  const TEasySQLSelect* into = nullptr;
  if (HasIntoTarget(*query.root)) {
    into = query.root->kind == TETblQueryExprNode::Kind::Select ? query.root->select.get() : nullptr;
    if (!into || into->intoMemory || InMemory() || !into->intoDatabase.empty())
      throw EEngineError("TEasySQLSelect.Execute - SELECT ... INTO is supported only for one SELECT into a new table "
                         "of the query's own database; nothing was copied.");
  }
  TQueryTableSource tables(*this);
  TQueryContext context(*this);
  const TETblResultSet result = ExecuteQuery(*query.root, tables, &context);
  if (into) {
    // The INTO table is a new stored table that stays; the query then shows it.
    TZovuDevir t;
    ConnectLike(*this, t, {});
    t.SetTableName(into->intoTable);
    if (t.Exists())
      throw EEngineError("TEasySQLSelect.Execute - table '" + into->intoTable +
                         "' already exists; SELECT ... INTO makes a new table.");
    FillTable(t, result);
    if (last && opening_) {
      DropMaterialised();
      plan_ = TSQLLiveSelect{};
      plan_.tableName = plan_.alias = into->intoTable;
    }
    return;
  }
  if (!last || !opening_) return;
  DropMaterialised();
  TZovuDevir t;
  std::string name;
  do {
    name = "@TABLE" + std::to_string(platform::RandomBelow(2147483647u));
    SetUpResult(*this, t, name);
  } while (t.Exists());
  resultMemoryFlag_ = InMemory();
  FillTable(t, result);
  resultTable_ = name;
  // The query shows the result table read-only, in the memory store while open.
  SetInMemory(true);
  plan_ = TSQLLiveSelect{};
  plan_.tableName = name;
  plan_.alias = name;
}

void TEasyQuery::DropMaterialised() {
  if (resultTable_.empty()) return;
  const std::string name = resultTable_;
  resultTable_.clear();
  try {
    TZovuDevir t;
    SetUpResult(*this, t, name);
    if (t.Exists()) t.DeleteTable();
  } catch (...) {
    // The memory store goes with the database connection at the latest.
  }
  SetInMemory(resultMemoryFlag_);
}

TVariant FieldValue(const TETblValue& value, TFieldType ft) {
  TETblValue v = value;
  if (!IsBlobType(ft) && ft != ftBytes && !v.IsNull()) v = v.ConvertTo(static_cast<TSQLFieldType>(ft));
  if (v.IsNull()) return TVariant::Null();
  const TSQLFieldType t = v.Type();
  if (t == TSQLFieldType::WideString) return TVariant(NarrowText(v.WideText()));
  if (IsTextType(t)) return TVariant(v.Text());
  if (t == TSQLFieldType::Boolean) return TVariant(v.AsBoolean());
  if (IsIntegerType(t)) return TVariant(v.AsInt64());
  if (t == TSQLFieldType::Float) return TVariant(v.AsFloat());
  if (t == TSQLFieldType::Currency) return TVariant::Currency(v.AsFloat());
  if (IsDateType(t)) return TVariant::Date(v.AsSerial());
  return TVariant(v.Text());
}
