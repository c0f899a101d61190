// The engine's datasets: table and query cursors and their links. See ZovuDevir.h.
#include "engine/ZovuDevir.h"

namespace {

// Keeps the state around a cursor: the session, database and table it names, when it holds a
// database, and how a master's changes reach it. Setters such as SetDatabaseName and SetTableName
// close the cursor before changing what it refers to. SetConnectionFlag takes the database from
// the session when the first flag is set and hands it back when the last is cleared.
// TEasyQueryDataLink forwards data source events to TEasyQuery, which closes and reopens itself.
// Table and SQL operations raise EEngineError.
[[noreturn]] void TableLayerMissing() {
  throw EEngineError("TEasyDataset.OpenTable - the table layer is not available.");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TEasyQueryDataLink

TEasyQueryDataLink::TEasyQueryDataLink(TEasyDataset* query) : query_(query) {}

TDataSet* TEasyQueryDataLink::DetailDataSet() const { return query_; }

// The link holds a plain TEasyDataset, so the cast makes this a no-op unless the owner is a
// TEasyQuery.
void TEasyQueryDataLink::ActiveChanged() {
  if (auto* q = dynamic_cast<TEasyQuery*>(query_)) q->ParamSourceChanged();
}

void TEasyQueryDataLink::RecordChanged(TField* field) {
  if (field) return;  // a whole new master record, not a field being typed
  if (auto* q = dynamic_cast<TEasyQuery*>(query_)) q->ParamSourceChanged();
}

// An inactive query is left alone, so a master can move while the detail is closed.
void TEasyQueryDataLink::CheckBrowseMode() {
  if (query_->Active()) query_->CheckBrowseMode();
}

// ---------------------------------------------------------------------------------------------
// TEasyDataset

TEasyDataset::TEasyDataset() = default;

// The derived part is already gone here, so virtual calls made by Close reach this class's
// versions at most. TZovuDevir and TEasyQuery close in their own destructors, while their
// overrides still apply. An exception leaving a destructor would end the program, hence the catch.
TEasyDataset::~TEasyDataset() {
  try {
    Close();
  } catch (...) {
    // Closing in a destructor cannot report.
  }
}

void TEasyDataset::SetSessionName(const std::string& name) {
  if (name == sessionName_) return;
  Close();
  sessionName_ = name;
}

void TEasyDataset::SetDatabaseName(const std::string& name) {
  // Name and file name exclude each other, so both are compared. After SetDatabaseFileName("x")
  // the name is empty; SetDatabaseName("") then matches the name but must still go on to clear the
  // file name.
  if (name == databaseName_ && databaseFileName_.empty()) return;
  Close();
  databaseName_ = name;
  databaseFileName_.clear();
}

void TEasyDataset::SetDatabaseFileName(const std::string& fileName) {
  if (fileName == databaseFileName_ && databaseName_.empty()) return;
  Close();
  databaseFileName_ = fileName;
  databaseName_.clear();
}

void TEasyDataset::SetInMemory(bool value) {
  if (value == inMemory_) return;
  Close();
  inMemory_ = value;
}

void TEasyDataset::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  Close();
  readOnly_ = value;
}

void TEasyDataset::SetExclusive(bool value) {
  // Unlike SetReadOnly, this does not close the dataset. If CheckInactive throws, the old value
  // stays.
  CheckInactive();
  exclusive_ = value;
}

// An active cursor takes the normal Close path. One that is inactive but still attached is just
// unlinked, and database_ becomes null so that it cannot be used later.
void TEasyDataset::CloseFromDatabase() {
  if (Active()) {
    Close();
  } else if (database_) {
    database_->RemoveDataSet(this);
    database_ = nullptr;
  }
}

// Each flag is one bit, and only the steps from zero to nonzero and back touch the database.
// Setting flag 0 (0 to 1) opens it, setting flag 2 (1 to 5) and clearing flag 0 (5 to 4) change
// nothing more, and clearing flag 2 (4 to 0) releases it.
void TEasyDataset::SetConnectionFlag(int flag, bool on) {
  const int bit = 1 << flag;
  const int before = connectionFlags_;
  connectionFlags_ = on ? (connectionFlags_ | bit) : (connectionFlags_ & ~bit);
  if (before == 0 && connectionFlags_ != 0) {
    TEasySession* session = TEasySessionList::Instance().GetSession(sessionName_);
    try {
      database_ = session->OpenDatabase(databaseName_, databaseFileName_);
    } catch (...) {
      // Restoring the zero lets the next call try to open the database again; with the bit left
      // set it would look already connected.
      connectionFlags_ = before;
      throw;
    }
    database_->AddDataSet(this);
    if (database_->Manager()) database_->Manager()->ConnectDataSet(this);
  } else if (before != 0 && connectionFlags_ == 0 && database_) {
    // The member is cleared before the calls below, so code they reach that looks at database_
    // finds this dataset detached. CloseDatabase comes last because the steps before it still use
    // db.
    TEasyDatabase* db = database_;
    database_ = nullptr;
    db->RemoveDataSet(this);
    if (db->Manager()) db->Manager()->DisconnectDataSet(this);
    if (db->Session()) db->Session()->CloseDatabase(db);
  }
}

void TEasyDataset::SetKey() { TableLayerMissing(); }
void TEasyDataset::EditKey() { TableLayerMissing(); }
bool TEasyDataset::GotoKey() { TableLayerMissing(); }
void TEasyDataset::SetRangeStart() { TableLayerMissing(); }
void TEasyDataset::SetRangeEnd() { TableLayerMissing(); }
void TEasyDataset::ApplyRange() { TableLayerMissing(); }
void TEasyDataset::CancelRange() { TableLayerMissing(); }
void TEasyDataset::CreateTable() { TableLayerMissing(); }
void TEasyDataset::DeleteTable() { TableLayerMissing(); }
void TEasyDataset::RenameTable(const std::string&) { TableLayerMissing(); }
void TEasyDataset::EmptyTable() { TableLayerMissing(); }
void TEasyDataset::AddIndex(const std::string&, const std::string&, TIndexOptions, const std::string&,
                            const std::string&) {
  TableLayerMissing();
}
void TEasyDataset::DeleteIndex(const std::string&) { TableLayerMissing(); }
void TEasyDataset::SaveTable() { TableLayerMissing(); }

bool TEasyDataset::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
  return TDataSet::Locate(keyFields, keyValues, options);
}

TVariant TEasyDataset::Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields) {
  return TDataSet::Lookup(keyFields, keyValues, resultFields);
}

std::unique_ptr<TBlobStream> TEasyDataset::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  return TDataSet::CreateBlobStream(field, mode);
}

void TEasyDataset::InternalOpen() { TableLayerMissing(); }
void TEasyDataset::InternalClose() {}
bool TEasyDataset::IsCursorOpen() const { return false; }
void TEasyDataset::InternalFirst() {}
void TEasyDataset::InternalLast() {}
TGetResult TEasyDataset::GetRecord(TRecordBuffer&, TGetMode, bool) { return grEOF; }
void TEasyDataset::InternalPost() { TableLayerMissing(); }
void TEasyDataset::InternalDelete() { TableLayerMissing(); }
void TEasyDataset::InternalRefresh() {}
void TEasyDataset::InternalGotoBookmark(const TBookmark&) {}
void TEasyDataset::InternalSetToRecord(const TRecordBuffer&) {}
int TEasyDataset::GetRecordCount() {
  if (!Active()) throw EEngineError("Error in TEasyDataSet.GetRecordCount - no table was opened.");
  return 0;
}
bool TEasyDataset::FetchAt(int, TRecordBuffer&) { return false; }
int TEasyDataset::GetRecNo() {
  if (!Active()) throw EEngineError("Error in TEasyDataSet.GetRecNo - no table was opened.");
  return 0;
}
void TEasyDataset::DoSetRecNo(int) {}

// ---------------------------------------------------------------------------------------------
// TZovuDevir

TZovuDevir::TZovuDevir() : masterLink_(this) {
  // Both callbacks capture this, so they must be cleared before the object goes away; the
  // destructor does so first.
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TZovuDevir::~TZovuDevir() {
  // Unhooked before Close, so a link event during teardown cannot call into a dataset that is
  // being destroyed.
  masterLink_.OnMasterChange = nullptr;
  masterLink_.OnMasterDisable = nullptr;
  try {
    Close();
  } catch (...) {
    // Closing in a destructor cannot report.
  }
}

void TZovuDevir::SetTableName(const std::string& name) {
  if (name == tableName_) return;
  Close();
  tableName_ = name;
}

bool TZovuDevir::Exists() { TableLayerMissing(); }

// Index name and field list are alternatives: setting one clears the other. On an active table the
// call throws before either changes.
void TZovuDevir::SetIndexName(const std::string& name) {
  if (Active()) TableLayerMissing();
  indexName_ = name;
  indexFieldNames_.clear();
}

void TZovuDevir::SetIndexFieldNames(const std::string& names) {
  if (Active()) TableLayerMissing();
  indexFieldNames_ = names;
  indexName_.clear();
}

// Follows the order of IndexDefs and keeps an entry whose name is empty.
std::vector<std::string> TZovuDevir::IndexNames() {
  std::vector<std::string> names;
  for (int i = 0; i < IndexDefs().Count(); ++i) names.push_back(IndexDefs()[i].Name);
  return names;
}

TDataSource* TZovuDevir::MasterSource() const { return masterLink_.DataSource(); }

void TZovuDevir::SetMasterSource(TDataSource* source) {
  // Checked before the link changes, so a refused source leaves the old master in place. A null
  // source skips the check.
  if (source && IsLinkedTo(source)) throw EEngineError("TEasyDataSet.SetDataSource - Invalid DataSource");
  masterLink_.SetDataSource(source);
}

const std::string& TZovuDevir::MasterFields() const { return masterLink_.FieldNames(); }

void TZovuDevir::SetMasterFields(const std::string& fields) { masterLink_.SetFieldNames(fields); }

// Counts index names that start with '@' and needs at least two: "@a", "@b" and "c" give true on
// an active table, "@a" and "c" give false.
bool TZovuDevir::AutoIndexes() {
  int count = 0;
  for (int i = 0; i < IndexDefs().Count(); ++i)
    if (!IndexDefs()[i].Name.empty() && IndexDefs()[i].Name[0] == '@') ++count;
  return Active() && count > 1;
}

void TZovuDevir::MasterChanged() {
  if (Active()) TableLayerMissing();
}

void TZovuDevir::MasterDisabled() {
  if (Active()) TableLayerMissing();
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
  // A notification that leaves the text as it was must not close an open query or parse its
  // parameters again.
  if (text == lastText_) return;
  Close();
  // Recorded after Close: if Close throws, the old text stays and the next notification tries
  // again.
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
  // In dsSetKey the master's fields hold a search key being entered, not a record. With no master,
  // or an inactive one, the query keeps its present result.
  if (!Active() || !master || !master->Active() || master->State() == dsSetKey) return;
  Close();
  Open();
}

void TEasyQuery::ExecSQL() { throw EEngineError("TEasyQuery.ExecSQL - the SQL layer is not available."); }

void TEasyQuery::InternalOpen() { throw EEngineError("TEasyQuery.Open - the SQL layer is not available."); }
