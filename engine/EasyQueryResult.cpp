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

// A value as the result table's field takes it.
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

// The temporary result table, connected like the query, in its location's memory store.
void SetUpResult(const TEasyQuery& q, TZovuDevir& t, const std::string& name) {
  ConnectLike(q, t, {});
  t.SetInMemory(true);
  t.SetTableName(name);
}

}  // namespace

std::unique_ptr<TETblRowSet> RunQueryRows(const TEasyQuery& query, const TETblQueryExprNode& node) {
  TQueryTableSource tables(query);
  return std::make_unique<TETblResultSet>(ExecuteQuery(node, tables, nullptr));
}

TETblResultSet RunSelectRows(const TEasyQuery& query, const TEasySQLSelect& select) {
  TQueryTableSource tables(query);
  return ExecuteSelect(select, tables, nullptr);
}

void TEasyQuery::RunMaterialised(const TEasySQLUnion& query, bool last) {
  TQueryTableSource tables(*this);
  const TETblResultSet result = ExecuteQuery(*query.root, tables, nullptr);
  if (!last || !opening_) return;
  DropMaterialised();
  TZovuDevir t;
  std::string name;
  do {
    name = "@TABLE" + std::to_string(platform::RandomBelow(2147483647u));
    SetUpResult(*this, t, name);
  } while (t.Exists());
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
  resultTable_ = name;
  resultMemoryFlag_ = InMemory();
  try {
    t.Open();
    for (const TETblResultRow& row : result.rows) {
      t.Append();
      for (size_t c = 0; c < row.size(); ++c) t.Fields()[static_cast<int>(c)]->SetValue(FieldValue(row[c], types[c]));
      t.Post();
    }
    t.Close();
  } catch (...) {
    t.Close();
    DropMaterialised();
    throw;
  }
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
