// TEasyDataset: a cursor over one table of a database, the base of the table (TZovuDevir,
// EasyTable.h) and the query (TEasyQuery, EasyQuery.h).
//
// A dataset reaches its table through a database of its session (EasyDatabase.h), with which it
// registers as a client while connected. It keeps a visible-records list: the record positions
// that pass the current range, master condition, Filter and SQL row condition, in the order of
// the current index; RecNo and RecordCount refer to that list. Every public operation enters the
// dataset's session and so holds the engine lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/EDataSet.h"
#include "engine/EasyDatabase.h"

class TEasyDataManager;
class TEasyTableCursor;
class TETblLiveCondition;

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

// What CreateTable gives a new table besides its fields and indexes (the table class's creation
// settings; a query creates with these defaults).
struct TEasyCreateSettings {
  bool Encrypted = false;
  int BlockSize = 512;
  bool Compressed = false;
  bool AutoIndexes = false;
};

class TEasyDataset : public TDataSet, public TEasyDatabaseClient {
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
  void CloseFromDatabase() override;
  TEasyDataset* ClientDataSet() override { return this; }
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
  bool FieldIsNull(const TField* field) const override;
  // The cached value of a stored BLOB field of the active record (read on first use), null when
  // the field is no stored BLOB field or its value is held in the record buffer.
  const std::string* StoredBlob(const TField* field) const;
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
  // The master's key values for the leading fields of the current index, when the master
  // condition is active and every one of them is a whole number (or NULL) held by a whole-number
  // field of the detail (or a whole number for its identifier): the detail's rows are then one
  // run of the current index, exactly the rows the condition selects. False otherwise (the
  // condition is evaluated).
  virtual bool MasterKeyValues(std::vector<TVariant>& /*values*/) { return false; }
  void DoOnNewRecord() override;
  virtual void CopyMasterKeys() {}
  // The settings CreateTable gives a new table.
  virtual TEasyCreateSettings CreateSettings() const { return {}; }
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
  // While set, the record identifier field can be written and an inserted or edited record
  // keeps the identifier written to it (the engine's own copy operations, and the data
  // statements of a query that give an identifier).
  bool allowIdWrite_ = false;
  friend class TEasyQuery;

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
  bool cacheEnabled_ = true;  // the large record cache unless a dataset asks for the small one
  bool bdeLikeFilter_ = false;
  TEasyDatabase* database_ = nullptr;
  int connectionFlags_ = 0;
  TFieldDefs restructureFieldDefs_;
  TIndexDefs restructureIndexDefs_;
  void LoadIndexDefs();
  void StartKey(int buffer, bool clear);
  // Sign of (record's key - key buffer's key) over the first count fields of the current index.
  int CompareRecordToKey(int32_t recNo, const TRecordBuffer& key, int count);
  // The visible records list kept in place by this dataset's own posts and deletes: whether it
  // can be (no row limits, no record handler, no SQL row condition), whether one record passes
  // the master condition, Filter and range, where a record stands in the list (-1: not there;
  // binary search in the current index's order) and where a record at position indexPos of that
  // order stands or would stand.
  bool VisibleInPlace();
  bool RecordPasses(int32_t rec);
  int VisibleFind(int32_t rec);
  size_t VisibleSlot(int32_t rec, int32_t indexPos);
  // The visible position of the record with identifier id, last seen at record position rec.
  int VisibleFindId(int32_t rec, int32_t id);
  std::unique_ptr<TEasyTableCursor> cursor_;
  std::vector<TEasySession*> opSessions_;  // sessions entered by the running operations
  bool effectiveReadOnly_ = false;
};
