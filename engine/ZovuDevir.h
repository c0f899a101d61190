// The engine's datasets: TEasyDataset (a cursor over one table of a database), TZovuDevir (a
// dataset opened on a stored table by TableName) and TEasyQuery (a dataset over the result of a
// SQL statement), with the links through which a detail follows its master and a query takes
// parameter values from a data source.
//
// A dataset reaches its table through a database of its session (EasyDatabase.h). It keeps a
// visible-records list: the record positions that pass the current range, master condition,
// Filter and SQL row condition, in the order of the current index; RecNo and RecordCount refer to
// that list. Every public operation enters the dataset's session and so holds the engine lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EDataSet.h"
#include "engine/EasyDatabase.h"
#include "engine/sql/ETblSQLProcessor.h"

class TEasyDataset;
class TEasyDataManager;
class TEasyTableCursor;

enum TCompressionLevel { clNone, clFastest, clDefault, clMax };

// What a progress report is about.
enum TaaProgressPhase { aappImport, aappRestructure };

// Native error codes of the dataset layer.
namespace easy_errors {
constexpr int kTableNotOpened = 7;
constexpr int kRecordBufferNil = 8;
constexpr int kInvalidFieldNo = 9;
constexpr int kInvalidField = 10;
constexpr int kFieldHeaderNil = 12;
constexpr int kFieldNotFound = 13;
constexpr int kDistinctIndex = 32;
constexpr int kCircularDataLinks = 1056;
constexpr int kFilterNotBoolean = 1071;
constexpr int kNotEditing = 1085;
constexpr int kNotIndexed = 1086;
constexpr int kNoCursor = 1088;
constexpr int kVisibleList = 1089;
}  // namespace easy_errors

// The link from a detail dataset to its master data source (MasterSource, MasterFields).
class TEasyMasterDataLink : public TMasterDataLink {
 public:
  using TMasterDataLink::TMasterDataLink;
};

// The link from a query to the data source that supplies its parameters.
class TEasyQueryDataLink : public TDetailDataLink {
 public:
  explicit TEasyQueryDataLink(TEasyDataset* query);
  TDataSet* DetailDataSet() const override;

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* field) override;
  void CheckBrowseMode() override;

 private:
  TEasyDataset* query_;
};

class TEasyDataset : public TDataSet {
 public:
  TEasyDataset();
  ~TEasyDataset() override;

  // Always "6.10 ".
  static std::string CurrentVersion() { return "6.10 "; }

  // Connection. Setting DatabaseName closes the dataset and clears DatabaseFileName; setting
  // DatabaseFileName closes it and clears DatabaseName.
  const std::string& SessionName() const { return sessionName_; }
  void SetSessionName(const std::string& name);
  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(const std::string& name);
  const std::string& DatabaseFileName() const { return databaseFileName_; }
  void SetDatabaseFileName(const std::string& fileName);
  // Open the table in the memory store of the database location: on a folder or container
  // database the table is copied into memory when it is first opened there and stays there while
  // the database is connected. Changing it on an open dataset closes and reopens it; leaving
  // memory writes the in-memory table back to the database's own store first (and drops the
  // memory copy when no other dataset uses it).
  bool InMemory() const { return inMemory_; }
  void SetInMemory(bool value);
  // The database the open dataset uses (nullptr while closed).
  TEasyDatabase* Database() const { return database_; }

  // Setting ReadOnly closes an open dataset.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  // Can be changed only while closed.
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value);
  // Table password.
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& password) { password_ = password; }
  bool CacheEnabled() const { return cacheEnabled_; }
  void SetCacheEnabled(bool value) { cacheEnabled_ = value; }
  bool BDELikeFilter() const { return bdeLikeFilter_; }
  void SetBDELikeFilter(bool value) { bdeLikeFilter_ = value; }

  // The stored table the dataset reads.
  const std::string& TableName() const { return tableName_; }

  // Progress of ImportTable and RestructureTable: 0 to 100.
  std::function<void(TEasyDataset&, TaaProgressPhase phase, int percent)> OnProgress;

  // Copies of the table's field list (the record identifier field included, as AutoInc) and
  // index list, made when the dataset opens and kept after it closes; ALTER TABLE edits them and
  // RestructureTable builds the new structure from them.
  TFieldDefs& RestructureFieldDefs() { return restructureFieldDefs_; }
  TIndexDefs& RestructureIndexDefs() { return restructureIndexDefs_; }

  // The open table's last record identifier (the next new record gets it + 1). Setting it never
  // goes below an identifier that a record has, so identifiers stay unique.
  int32_t LastAutoInc();
  void SetLastAutoInc(int32_t value);
  std::function<void(TEasyDataset&, int kind, TDataAction& action)> OnUpdateRecord;

  // Re-evaluates the visible records (master, Filter) keeping the cursor's record if it stays.
  void RebuildVisible();

  // Closes the dataset when active, else leaves the database's list (database closing).
  virtual void CloseFromDatabase();
  // Takes the database connection when the first flag goes on, gives it back after the last.
  virtual void SetConnectionFlag(int flag, bool on);

  // Keys and ranges over the current index. SetKey, SetRangeStart and SetRangeEnd clear their key
  // buffer and enter key editing (dsSetKey), where only fields of the current index can be set;
  // EditKey keeps the search key. Post keeps the key, Cancel drops the edit. A key compares over
  // the leading index fields that were set (all of them when none was). GotoKey moves to the
  // first record with exactly that key; ApplyRange keeps the records between the range keys
  // (inclusive) and goes to the first; changing the index cancels a range.
  void SetKey();
  void EditKey();
  bool GotoKey();
  void SetRangeStart();
  void SetRangeEnd();
  void ApplyRange();
  void CancelRange();

  // Table maintenance.
  void CreateTable();
  void DeleteTable();
  void RenameTable(const std::string& newName);
  void EmptyTable();
  void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                const std::string& descFields = {}, const std::string& caseInsFields = {});
  void DeleteIndex(const std::string& name);
  // Writes an open in-memory table (InMemory on a folder or container database) to the
  // database's own store.
  void SaveTable();

  bool Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) override;
  TVariant Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields) override;
  std::unique_ptr<TBlobStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;

 protected:
  // One key field with an ascending index that starts with it: the index gives the candidates.
  int FindRecordIndex(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) override;
  // FindFirst/FindLast/FindNext/FindPrior over Filter (see the source for the rules).
  bool FindRecord(bool restart, bool goForward) override;

 private:
  // Whether the cursor's identifier-to-record map answers a Locate by identifier.
  bool IdMapCurrent();

 public:

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalRefresh() override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalSetToRecord(const TRecordBuffer& buffer) override;
  int GetRecordCount() override;
  bool FetchAt(int index, TRecordBuffer& buffer) override;
  int GetRecNo() override;
  void DoSetRecNo(int value) override;
  bool GetCanModify() override;
  bool GetIsIndexField(const TField* field) const override;
  bool GetFieldData(const TField* field, TVariant& value) const override;
  void SetFieldData(TField* field, const TVariant& value) override;
  void FilterChanged() override;
  void DoAfterOpenFields() override;
  void KeyStatePosted() override;
  void EnterOperation() override;
  void LeaveOperation() override;

  // Hooks for the table class: the index chosen on open, the master condition (filter text, empty
  // when no master applies) and the key values a new detail record receives.
  virtual void SelectIndexOnOpen() {}
  virtual std::string MasterCondition() { return {}; }
  void DoOnNewRecord() override;
  virtual void CopyMasterKeys() {}
  // The current index was deleted: the default order is current now.
  virtual void CurrentIndexDropped() {}

  // The table behind the open dataset (nullptr while closed) and its current index (-1: the
  // physical order).
  TEasyDataManager* Table() const;
  int CurrentIndex() const;
  // Makes index i current, rebuilds the visible records and keeps the cursor's record.
  void SetCurrentIndex(int i);
  // Names of the fields of index i in order (the identifier by its field name).
  std::vector<std::string> IndexFieldList(int i) const;

  // The store the table lives in: the database's own, or its memory store for an in-memory
  // dataset (the table is copied there first when load is set and it is not there yet).
  TAbstractPlainFileSystem* TableStore(bool load);
  // Whether the dataset keeps its table in memory beside a folder or container store.
  bool InMemoryCopy() const;
  // While set, the record identifier field can be written and an inserted record keeps the
  // identifier written to it (the engine's own copy operations).
  bool allowIdWrite_ = false;

  // Used by the table and query classes.
  std::string tableName_;
  bool queryReadOnly_ = false;
  // Set by a query: the SQL row condition (borrowed; null: none), the name of the index whose
  // order the visible records follow (re-found by name on every rebuild, since a temporary
  // index of another query may come and go before it), and TOP's first row (1-based) and row
  // limit (-1: none), applied to the visible records in their final order.
  TETblLiveCondition* sqlCondition_ = nullptr;
  std::string currentIndexName_;
  int64_t firstRow_ = -1;
  int64_t rowLimit_ = -1;
  // Set by a query that selects particular columns: for each shown field (in FieldNo order) the
  // stored field it shows (the identifier after the stored fields). Empty: every field in table
  // order. A dataset showing a column selection is read-only.
  std::vector<int> columnMap_;

 private:
  std::string sessionName_;
  std::string databaseName_;
  std::string databaseFileName_;
  bool inMemory_ = false;
  bool readOnly_ = false;
  bool exclusive_ = false;
  std::string password_;
  bool cacheEnabled_ = false;
  bool bdeLikeFilter_ = false;
  TEasyDatabase* database_ = nullptr;
  int connectionFlags_ = 0;
  TFieldDefs restructureFieldDefs_;
  TIndexDefs restructureIndexDefs_;
  void LoadIndexDefs();
  void StartKey(int buffer, bool clear);
  // Sign of (record's key - key buffer's key) over the first count fields of the current index.
  int CompareRecordToKey(int32_t recNo, const TRecordBuffer& key, int count);
  std::unique_ptr<TEasyTableCursor> cursor_;
  std::vector<TEasySession*> opSessions_;  // sessions entered by the running operations
  bool effectiveReadOnly_ = false;
};

class TZovuDevir : public TEasyDataset {
 public:
  TZovuDevir();
  ~TZovuDevir() override;

  void SetTableName(const std::string& name);
  // Whether the table's data file (TableName + ".dat") exists in the database location.
  bool Exists();

  // Current index by name, or by its leading fields (";" or "," separated). Setting one clears
  // the other.
  const std::string& IndexName() const { return indexName_; }
  void SetIndexName(const std::string& name);
  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const std::string& names);
  std::vector<std::string> IndexNames();

  // Master-detail.
  TDataSource* MasterSource() const;
  // Refuses a source linked back to this dataset: "TEasyDataSet.SetDataSource - Invalid DataSource".
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const;
  void SetMasterFields(const std::string& fields);
  TDataSource* GetDataSource() const override { return MasterSource(); }

  // Creation settings; while open, the compression, block size and encryption read the table's own.
  TCompressionLevel BLOBCompression() const;
  void SetBLOBCompression(TCompressionLevel level) { blobCompression_ = level; }
  int BLOBBlockSize() const;
  void SetBLOBBlockSize(int size) { blobBlockSize_ = size; }
  bool Encrypted() const;
  void SetEncrypted(bool value) { encrypted_ = value; }
  bool StoreDefs() const { return storeDefs_; }
  void SetStoreDefs(bool value) { storeDefs_ = value; }
  // While open: the table has more than one index whose name begins with "@". While closed: the
  // creation setting (a new table gets an index per field, and a case-insensitive one per text).
  bool AutoIndexes();
  void SetAutoIndexes(bool value) { autoIndexes_ = value; }

  // Creates this (closed, unused) table from the source's field definitions and the given index
  // definitions (none: no indexes but the identifier's) and copies the source's records. Fields
  // and indexes that cannot be taken over are skipped with a line in message; the answer is
  // false when anything was skipped or failed. Each copied record keeps the source's AutoInc
  // value as its identifier; the last identifier only ever grows, so records imported out of
  // order never lead to a repeated identifier later.
  bool ImportTable(TDataSource* source, const TIndexDefs* indexDefs, std::string& message);
  // Rebuilds this (closed, unused) table with the structure of RestructureFieldDefs and
  // RestructureIndexDefs (taken from the table when they are empty) and the given settings,
  // keeping its records: each field's values go to the field of the same name, converted to its
  // type, or to the field at the same position that took a new name. The new table is written
  // under a temporary name and takes the table's name only when complete, so a failure leaves
  // the table as it was, under its own name, with all its records.
  void RestructureTable(bool encrypted, const std::string& password, TCompressionLevel compression, int blockSize);

 private:
  void MasterChanged();
  void MasterDisabled();
  void SelectIndexOnOpen() override;
  std::string MasterCondition() override;
  void CopyMasterKeys() override;
  void CurrentIndexDropped() override {
    indexName_.clear();
    indexFieldNames_.clear();
  }
  // The index a field list selects, or raises "Index for fields ... does not exist.".
  int IndexForFields(const std::string& fields);
  int IndexByName(const std::string& name, bool onOpen);

  std::string indexName_;
  std::string indexFieldNames_;
  TEasyMasterDataLink masterLink_;
  TCompressionLevel blobCompression_ = clNone;
  int blobBlockSize_ = 512;
  bool encrypted_ = false;
  bool storeDefs_ = false;
  bool autoIndexes_ = false;
};

class TEasyQuery : public TEasyDataset, private TSQLStatementRunner {
 public:
  TEasyQuery();
  ~TEasyQuery() override;

  // Statement text; a change closes the query (and, with ParamCheck, re-reads the parameters).
  TStringList& SQL() { return sql_; }
  std::string SQLText() const { return sql_.Text(); }
  void SetSQLText(const std::string& text) { sql_.SetText(text); }

  bool RequestLive() const { return requestLive_; }
  void SetRequestLive(bool value) { requestLive_ = value; }
  bool ParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool value) { paramCheck_ = value; }
  TParams& Params() { return params_; }
  TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }

  // Supplies values for unbound parameters from same-named fields; a circular link is refused
  // (native error 1056).
  TDataSource* DataSource() const { return dataLink_.DataSource(); }
  void SetDataSource(TDataSource* source);
  TDataSource* GetDataSource() const override { return DataSource(); }

  // Runs every statement of the text in order (statements that return no rows, and any other).
  // A query opened with Open runs the text too and must end in a SELECT (native error 1088
  // otherwise); its result is the stored table seen through the statement's condition, order,
  // TOP and column list, read-only unless RequestLive (a column list is always read-only).
  // Any other SELECT (joins, grouping, DISTINCT, computed columns, set operations, sub-queries)
  // is computed into a temporary in-memory table that the query shows read-only; while such a
  // result is open, InMemory reads true. UPDATE and DELETE change one stored table
  // (RowsAffected); SELECT ... INTO is refused with an EEngineError that says so.
  void ExecSQL();
  int RowsAffected() const { return rowsAffected_; }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  void SelectIndexOnOpen() override;
  void DoAfterOpenFields() override;

 private:
  friend class TEasyQueryDataLink;
  void SQLChanged();
  void ParamSourceChanged();
  // The parameters as the SQL layer takes them (unbound ones from the DataSource's fields).
  TSQLParams StatementParams();
  // Runs the statements of the current text; keeps the processor when opening.
  void RunScript(bool opening);
  void DropResult();
  void RunSelect(const TEasySQLUnion& query, bool last) override;
  void RunStatement(const TEasySQLCommand& statement) override;
  // A query statement that is not shown live: run by the relational operators and, when it is
  // the result being opened, copied into a temporary in-memory table that the query then shows
  // (EasyQueryResult.cpp). DropMaterialised deletes that table again.
  void RunMaterialised(const TEasySQLUnion& query, bool last);
  void DropMaterialised();

  std::unique_ptr<TSQLScriptProcessor> processor_;
  TSQLLiveSelect plan_;
  bool opening_ = false;
  std::unique_ptr<TETblLiveCondition> condition_;
  std::string temporaryIndex_;

  TStringList sql_;
  std::string lastText_;
  bool requestLive_ = false;
  bool paramCheck_ = true;
  TParams params_;
  TEasyQueryDataLink dataLink_;
  int rowsAffected_ = -1;
  std::string resultTable_;         // the temporary result table (empty: live result)
  bool resultMemoryFlag_ = false;   // InMemory as it was before the result table was shown
};
