// Query expressions run by the relational operators (ETblRelationalAlgebra.h) over the stored
// tables of a query's connection, and the filling of the temporary table "@TABLE" and a random
// number in the memory store of the query's database location, into which TEasyQuery copies a
// result that cannot be shown live on one stored table (joins, grouping, computed columns,
// DISTINCT, set operations, sub-queries). The query opens that table read-only (in-memory mode
// while it is open) and deletes it when it closes.
#include <algorithm>

#include "engine/EasyQueryResult.h"

#include "engine/ETblExcept.h"
#include "engine/EasyTable.h"
#include "engine/sql/ETblRelationalAlgebra.h"
#include "engine/sql/ETblSQLProcessor.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblSearch.h"

#include <memory>
#include <mutex>

void ConnectLike(const TQueryConnection& q, TEasyDataset& t, const std::string& databaseName) {
  t.SetSessionName(q.SessionName);
  if (!databaseName.empty())
    t.SetDatabaseName(databaseName);
  else if (!q.DatabaseFileName.empty())
    t.SetDatabaseFileName(q.DatabaseFileName);
  else
    t.SetDatabaseName(q.DatabaseName);
}

namespace {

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


// The records of an open table straight from its stored records, in the dataset's order (its
// current index, else record order): only those the statement's condition allows (the indexes
// narrow the candidates first) and only the needed fields. Answers false when the dataset has
// something else to apply (a filter, a range, a master link) or a field is not a stored one.
// A table dataset that shows the operators its stored table and current index.
class TSourceTable : public TZovuDevir {
 public:
  using TEasyDataset::CurrentIndex;
  using TEasyDataset::Table;
};

bool LoadStored(TSourceTable& t, const TETblTableReference& ref, const TETblTableNeeds& needs,
                const std::vector<TField*>& read, const TETblResultRow& blank, TETblResultSet& set) {
  TEasyDataManager* dm = t.Table();
  if (!dm || t.Filtered() || t.MasterSource()) return false;
  std::lock_guard<std::recursive_mutex> guard(dm->Lock());
  const std::string alias = ref.alias.empty() ? ref.tableName : ref.alias;
  TETblTableRowSource rows(*dm, alias);
  std::vector<std::pair<size_t, int>> columns;  // result column, stored column
  for (size_t i = 0; i < read.size(); ++i) {
    if (!read[i]) continue;
    const std::vector<int> found = rows.FindColumns({}, read[i]->FieldName());
    if (found.size() != 1) return false;
    columns.push_back({i, found[0]});
  }
  std::unique_ptr<TETblLiveCondition> condition;
  if (needs.where) {
    try {
      condition = std::make_unique<TETblLiveCondition>(*dm, alias, needs.where);
    } catch (const ETblException&) {
      condition.reset();  // the operators report what does not bind
    }
  }
  TCandidateSet candidates;
  const bool restricted = condition && condition->Candidates(candidates);
  const int index = t.CurrentIndex();
  const bool ordered = index >= 0 && index < dm->IndexCount();
  const int32_t n = dm->RecordCount();
  std::vector<uint8_t> image(static_cast<size_t>(dm->RecordSize()));
  auto load = [&](int32_t rec, std::vector<TETblResultRow>& into) {
    dm->ReadRecord(rec, image.data());
    if (condition && !condition->Accept(image.data(), rec)) return false;
    rows.SetRecord(image.data(), rec);
    TETblResultRow row = blank;
    for (const auto& [at, column] : columns) rows.ReadColumn(column, row[at]);
    rows.SetRecord(nullptr, -1);
    into.push_back(std::move(row));
    return true;
  };
  if (restricted && candidates.sparse) {
    // A few candidates: each is read by itself and placed by its position in the order (one
    // needs no place).
    const bool place = ordered && candidates.records.size() > 1;
    std::vector<std::pair<int32_t, int32_t>> placed;  // position in the order, record
    for (int32_t rec : candidates.records)
      if (rec >= 0 && rec < n) placed.push_back({place ? dm->FindRecordInIndex(index, rec) : rec, rec});
    std::sort(placed.begin(), placed.end());
    for (const auto& pr : placed) load(pr.second, set.rows);
    return true;
  }
  std::vector<int32_t> order;
  if (ordered) {
    order = dm->IndexOrder(index);
  } else {
    order.resize(static_cast<size_t>(n));
    for (int32_t r = 0; r < n; ++r) order[static_cast<size_t>(r)] = r;
  }
  // The records are read in their stored order (front to back through the record cache) and
  // the rows then listed in the dataset's order.
  std::vector<int32_t> slot(static_cast<size_t>(n), -1);
  std::vector<TETblResultRow> found;
  for (int32_t rec = 0; rec < n; ++rec) {
    if (restricted && !candidates.Contains(rec)) continue;
    if (load(rec, found)) slot[static_cast<size_t>(rec)] = static_cast<int32_t>(found.size()) - 1;
  }
  set.rows.reserve(found.size());
  for (int32_t rec : order)
    if (rec >= 0 && rec < n && slot[static_cast<size_t>(rec)] >= 0)
      set.rows.push_back(std::move(found[static_cast<size_t>(slot[static_cast<size_t>(rec)])]));
  return true;
}

// Stored tables of the query's session and database, read whole.
class TQueryTableSource : public TETblTableSource {
 public:
  explicit TQueryTableSource(const TQueryConnection& q) : q_(q) {}
  TETblResultSet LoadTable(const TETblTableReference& ref, const TETblTableNeeds& needs) override {
    TSourceTable t;
    ConnectLike(q_, t, ref.databaseName);
    t.SetInMemory(ref.memory || q_.InMemory);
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
    // Only the fields the statement names are loaded (a field it does not name is never looked
    // up), so no memo or BLOB is read or inflated unless it is used, and grouping, DISTINCT and
    // joins carry only those columns.
    std::vector<TField*> read;
    for (int i = 0; i < t.FieldCount(); ++i) {
      TField* f = t.Fields()[i];
      if (!needs.Needs(f->FieldName())) continue;
      TETblResultColumn c;
      c.name = c.fieldName = f->FieldName();
      c.type = static_cast<TSQLFieldType>(f->DataType());
      c.size = f->Size();
      set.columns.push_back(c);
      read.push_back(f);
    }
    TETblResultRow blank;
    for (const TETblResultColumn& c : set.columns) blank.push_back(TETblValue::Null(c.type));
    if (LoadStored(t, ref, needs, read, blank, set)) return set;
    set.rows.reserve(static_cast<size_t>(t.RecordCount()));
    for (t.First(); !t.Eof(); t.Next()) {
      TETblResultRow row = blank;
      for (size_t i = 0; i < read.size(); ++i)
        if (read[i]) row[i] = ReadField(*read[i]);
      set.rows.push_back(std::move(row));
    }
    return set;
  }

 private:
  const TQueryConnection& q_;
};

// What expressions of a computed result ask of the query: LASTAUTOINC of a table of its
// database, and the binary values of its parameters.
class TQueryContext : public TETblQueryContext {
 public:
  explicit TQueryContext(const TQueryConnection& q) : q_(q) {}
  std::unique_ptr<TETblRowSet> RunSubQuery(const TETblQueryExprNode& query) override {
    return RunQueryRows(q_, query);
  }
  int32_t LastAutoInc(const std::string& table, const std::string& password, bool memory) override {
    TZovuDevir t;
    ConnectLike(q_, t, {});
    t.SetInMemory(memory || q_.InMemory);
    t.SetTableName(table);
    t.SetPassword(password);
    t.SetReadOnly(true);
    t.Open();
    return t.LastAutoInc();
  }
  bool BlobParameter(const std::string& name, std::string& data) override {
    const TParam* p = q_.Params ? q_.Params->FindParam(name) : nullptr;
    if (!p || p->IsNull()) return false;
    data = p->AsString();
    return true;
  }

 private:
  const TQueryConnection& q_;
};

}  // namespace

std::unique_ptr<TETblRowSet> RunQueryRows(const TQueryConnection& query, const TETblQueryExprNode& node) {
  return std::make_unique<TETblResultSet>(RunQueryResult(query, node));
}

TETblResultSet RunQueryResult(const TQueryConnection& query, const TETblQueryExprNode& node) {
  TQueryTableSource tables(query);
  TQueryContext context(query);
  return ExecuteQuery(node, tables, &context);
}

TETblResultSet RunSelectRows(const TQueryConnection& query, const TEasySQLSelect& select) {
  TQueryTableSource tables(query);
  TQueryContext context(query);
  return ExecuteSelect(select, tables, &context);
}

void FillResultTable(TZovuDevir& t, const TETblResultSet& result) {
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
