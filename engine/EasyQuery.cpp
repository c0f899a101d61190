// The query class TEasyQuery: its statement text and parameters, running a script, opening a
// result (live on one stored table, or materialised) and closing it. See EasyQuery.h.
#include "engine/EasyQuery.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "engine/EasyTable.h"
#include "engine/platform/PlatformRandom.h"
#include "engine/sql/ETblRelationalAlgebra.h"
#include "engine/tables/ETblDataManager.h"

// ---------------------------------------------------------------------------------------------
// TEasyQueryDataLink

TEasyQueryDataLink::TEasyQueryDataLink(TEasyDataset* query) : query_(query) {}

TDataSet* TEasyQueryDataLink::DetailDataSet() const { return query_; }

void TEasyQueryDataLink::ActiveChanged() {
  if (auto* q = dynamic_cast<TEasyQuery*>(query_)) q->ParamSourceChanged();
}

void TEasyQueryDataLink::RecordChanged(TField* field) {
  if (field) return;  // a whole new master record, not a field being typed
  if (auto* q = dynamic_cast<TEasyQuery*>(query_)) q->ParamSourceChanged();
}

void TEasyQueryDataLink::CheckBrowseMode() {
  if (query_->Active()) query_->CheckBrowseMode();
}

// ---------------------------------------------------------------------------------------------
// TEasyQuery

TEasyQuery::TEasyQuery() : dataLink_(this) {
  sql_.OnChange = [this] { SQLChanged(); };
}

TEasyQuery::~TEasyQuery() {
  sql_.OnChange = nullptr;
  try {
    Close();
  } catch (...) {
    // Closing in a destructor cannot report.
  }
}

void TEasyQuery::SQLChanged() {
  const std::string text = sql_.Text();
  if (text == lastText_) return;
  Close();
  lastText_ = text;
  if (paramCheck_) params_.ParseSQL(text);
}

void TEasyQuery::SetDataSource(TDataSource* source) {
  if (source && IsLinkedTo(source))
    throw ETblException(easy_errors::kCircularDataLinks, "Circular datalinks are not allowed", Name());
  dataLink_.SetDataSource(source);
}

void TEasyQuery::ParamSourceChanged() {
  TDataSet* master = dataLink_.DataSet();
  if (!Active() || !master || !master->Active() || master->State() == dsSetKey) return;
  Close();
  Open();
}

TSQLParams TEasyQuery::StatementParams() {
  TDataSet* source = dataLink_.DataSet();
  TSQLParams out;
  for (int i = 0; i < params_.Count(); ++i) {
    const TParam& p = params_[i];
    TVariant v = p.Value();
    TFieldType type = p.DataType;
    if (!p.Bound && v.IsNullOrEmpty() && source && source->Active()) {
      if (TField* f = source->FindField(p.Name)) {
        v = f->IsNull() ? TVariant::Null() : f->Value();
        if (type == ftUnknown) type = f->DataType();
      }
    }
    if (type == ftUnknown) {
      switch (v.Type()) {
        case varSmallint: case varInteger: type = ftInteger; break;
        case varInt64: type = ftLargeint; break;
        case varDouble: type = ftFloat; break;
        case varCurrency: type = ftCurrency; break;
        case varDate: type = ftDateTime; break;
        case varBoolean: type = ftBoolean; break;
        case varString: type = ftString; break;
        default: break;
      }
    }
    TSQLParam sp;
    sp.name = p.Name;
    sp.type = static_cast<TSQLFieldType>(type);
    sp.isNull = v.IsNullOrEmpty();
    if (!sp.isNull) {
      sp.text = v.AsString();
      if (IsIntegerType(type)) sp.intValue = v.AsInt64();
      if (IsFloatType(type) || IsDateType(type)) sp.floatValue = v.AsDouble();
      if (type == ftBoolean) sp.boolValue = v.AsBoolean();
    }
    out.push_back(std::move(sp));
  }
  return out;
}

namespace {

// A numbered error of a statement carries the name of the query that ran it.
[[noreturn]] void RethrowNamed(const std::string& name) {
  try {
    throw;
  } catch (const ETblException& e) {
    if (name.empty() || !e.Component().empty()) throw;
    throw ETblException(e.NativeError(), e.Message(), name);
  }
}

}  // namespace

void TEasyQuery::RunScript(bool opening) {
  const TSQLParams params = StatementParams();
  auto processor = std::make_unique<TSQLScriptProcessor>(SQLText(), &params);
  opening_ = opening;
  try {
    processor->Execute(*this);
  } catch (...) {
    opening_ = false;
    throw;
  }
  opening_ = false;
  if (opening) processor_ = std::move(processor);
}

void TEasyQuery::RunSelect(const TEasySQLUnion& query, bool last) {
  if (!IsLiveSelect(query)) {
    RunMaterialised(query, last);
    return;
  }
  TSQLLiveSelect plan = PlanLiveSelect(query);
  if (!plan.databaseName.empty() || plan.memory)
    throw EEngineError("TEasyQuery.Open - a table of another database in FROM is not supported yet.");
  if (last && opening_) plan_ = std::move(plan);
}

TQueryConnection TEasyQuery::Connection() {
  TQueryConnection c;
  c.SessionName = SessionName();
  c.DatabaseName = DatabaseName();
  c.DatabaseFileName = DatabaseFileName();
  c.InMemory = InMemory();
  c.Params = &params_;
  return c;
}

// ---- materialised results ----

namespace {

// The temporary result table, connected like the query, in its location's memory store.
void SetUpResult(const TQueryConnection& q, TZovuDevir& t, const std::string& name) {
  ConnectLike(q, t, {});
  t.SetInMemory(true);
  t.SetTableName(name);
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
  const TETblResultSet result = RunQueryResult(Connection(), *query.root);
  if (into) {
    // The INTO table is a new stored table that stays; the query then shows it.
    TZovuDevir t;
    ConnectLike(Connection(), t, {});
    t.SetTableName(into->intoTable);
    if (t.Exists())
      throw EEngineError("TEasySQLSelect.Execute - table '" + into->intoTable +
                         "' already exists; SELECT ... INTO makes a new table.");
    FillResultTable(t, result);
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
    SetUpResult(Connection(), t, name);
  } while (t.Exists());
  resultMemoryFlag_ = InMemory();
  FillResultTable(t, result);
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
    SetUpResult(Connection(), t, name);
    if (t.Exists()) t.DeleteTable();
  } catch (...) {
    // The memory store goes with the database connection at the latest.
  }
  SetInMemory(resultMemoryFlag_);
}

// ---- running statements ----

void TEasyQuery::ExecSQL() {
  TOperationScope scope(this);
  SetConnectionFlag(2, true);
  try {
    RunScript(false);
  } catch (...) {
    SetConnectionFlag(2, false);
    RethrowNamed(Name());
  }
  SetConnectionFlag(2, false);
}

// ---- opening and closing ----

namespace {

// The temporary order indexes that open queries walk, by table manager. A query's temporary
// index is deleted only while it is the table's last index, so that deleting it never moves
// another dataset's current index; one that is not last yet is deleted later, when the indexes
// after it have gone.
std::mutex& TemporaryIndexLock() {
  static std::mutex lock;
  return lock;
}

std::set<std::pair<const TEasyDataManager*, std::string>>& TemporaryIndexesInUse() {
  static std::set<std::pair<const TEasyDataManager*, std::string>> inUse;
  return inUse;
}

void NoteTemporaryIndex(const TEasyDataManager* t, const std::string& name) {
  std::lock_guard<std::mutex> g(TemporaryIndexLock());
  TemporaryIndexesInUse().insert({t, name});
}

// Forgets an index whose table is gone already (a failed open).
void ForgetTemporaryIndex(const std::string& name) {
  std::lock_guard<std::mutex> g(TemporaryIndexLock());
  auto& inUse = TemporaryIndexesInUse();
  for (auto it = inUse.begin(); it != inUse.end();) it = it->second == name ? inUse.erase(it) : std::next(it);
}

// Forgets the query's index, then deletes the trailing temporary indexes that no query uses.
void ReleaseTemporaryIndex(TEasyDataManager* t, const std::string& name) {
  std::lock_guard<std::recursive_mutex> tableLock(t->Lock());
  std::lock_guard<std::mutex> g(TemporaryIndexLock());
  auto& inUse = TemporaryIndexesInUse();
  inUse.erase({t, name});
  while (t->IndexCount() > 1) {
    const std::string last = t->IndexDef(t->IndexCount() - 1).IndexName;
    if (last.empty() || last[0] != '$' || inUse.count({t, last}) > 0) break;
    t->DeleteIndex(last);
  }
}

}  // namespace

void TEasyQuery::InternalOpen() {
  try {
    RunScript(true);
    if (!processor_->HasResultSet())
      throw ETblException(easy_errors::kNoCursor, "Error creating cursor handle. Try to use ExecSQL instead of Open method");
    tableName_ = plan_.tableName;
    if (!plan_.password.empty()) SetPassword(plan_.password);
    // Every execution settles the read-only flag: a single-table result is editable only on
    // request.
    queryReadOnly_ = !requestLive_ || !resultTable_.empty();
    TEasyDataset::InternalOpen();
  } catch (...) {
    if (!temporaryIndex_.empty()) ForgetTemporaryIndex(temporaryIndex_);
    temporaryIndex_.clear();
    DropResult();
    RethrowNamed(Name());
  }
}

// Called inside the table open, before the visible records are built: take over TOP and the
// column selection, bind the condition to the table and choose the order.
void TEasyQuery::SelectIndexOnOpen() {
  TEasyDataManager* t = Table();
  if (!t) return;
  firstRow_ = plan_.topStart;
  rowLimit_ = plan_.topCount;
  if (!plan_.allColumns) {
    // The selected columns in the statement's order, under their aliases made unique.
    TFieldDefs all = FieldDefs();
    std::vector<int> map;
    std::vector<std::string> used;
    FieldDefs().Clear();
    for (size_t k = 0; k < plan_.columns.size(); ++k) {
      const int at = all.IndexOf(plan_.columns[k]);
      if (at < 0)
        throw ETblException(easy_errors::kFieldNotFound, "Field not found. Table name = '" + tableName_ +
                                                             "', Field name = '" + plan_.columns[k] + "'");
      std::string name = plan_.aliases[k];
      auto taken = [&](const std::string& n) {
        return std::any_of(used.begin(), used.end(), [&](const std::string& u) { return SameName(u, n); });
      };
      for (int suffix = 1; taken(name); ++suffix) name = plan_.aliases[k] + "_" + std::to_string(suffix);
      used.push_back(name);
      const TFieldDef& def = all[at];
      FieldDefs().Add(name, def.DataType, def.Size, def.Required);
      map.push_back(at);
    }
    columnMap_ = std::move(map);
  }
  if (plan_.where) {
    condition_ = std::make_unique<TETblLiveCondition>(*t, plan_.alias, plan_.where);
    sqlCondition_ = condition_.get();
  }
  // Last, since it may make a temporary index, which InternalClose deletes again.
  const int32_t index = ChooseOrderIndex(*t, plan_.orderBy, temporaryIndex_);
  if (!temporaryIndex_.empty()) NoteTemporaryIndex(t, temporaryIndex_);
  if (index >= 0) {
    currentIndexName_ = t->IndexDef(index).IndexName;
    SetCurrentIndex(index);
  }
}

// The first build of the visible records evaluates the condition on every record.
void TEasyQuery::DoAfterOpenFields() {
  try {
    TEasyDataset::DoAfterOpenFields();
  } catch (...) {
    RethrowNamed(Name());
  }
}

void TEasyQuery::DropResult() {
  columnMap_.clear();
  sqlCondition_ = nullptr;
  condition_.reset();
  currentIndexName_.clear();
  firstRow_ = -1;
  rowLimit_ = -1;
  processor_.reset();
  plan_ = TSQLLiveSelect{};
  DropMaterialised();
}

void TEasyQuery::InternalClose() {
  if (!temporaryIndex_.empty()) {
    if (TEasyDataManager* t = Table()) {
      try {
        ReleaseTemporaryIndex(t, temporaryIndex_);
      } catch (...) {
        // A temporary index is never stored; it goes with the table at the latest.
      }
    }
    temporaryIndex_.clear();
  }
  std::exception_ptr failure;
  try {
    TEasyDataset::InternalClose();
  } catch (...) {
    failure = std::current_exception();
  }
  DropResult();
  if (failure) std::rethrow_exception(failure);
}
