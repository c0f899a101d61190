// The table dataset: connection, table handles, keys and ranges, the visible records list and
// the records of TEasyDataset. See EasyDataset.h.
#include "engine/EasyDataset.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <mutex>

#include "engine/EasyStoreAccess.h"
#include "engine/EasyTableHandles.h"
#include "engine/sql/ETblSQLProcessor.h"
#include "engine/storage/ESingleFileSystem.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblRecordRun.h"
#include "engine/tables/ETblSearch.h"
#include "engine/tables/ETblSearchTable.h"

using easy_tables::AcquireTable;
using easy_tables::CopyTableFiles;
using easy_tables::ReleaseTable;
using easy_tables::TableBusy;

static void Synchronize(TEasyDataset& ds, TEasyTableCursor* c);
namespace {
void WriteValue(TEasyDataManager& t, int32_t i, const TVariant& v, uint8_t* image);
void ReadValues(TEasyDataManager& t, const uint8_t* image, int32_t recNo, int storedFields, bool hasId,
                TRecordBuffer& out);

std::string Quoted(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"') r += '"';
    r += c;
  }
  return r + "\"";
}

// Windows-1252 <-> UTF-16 for wide string fields, by the code page's one table (the
// collation's); a character the code page cannot hold is stored as "?".
std::u16string Widen(const std::string& s) {
  std::u16string w;
  w.reserve(s.size());
  for (unsigned char c : s) w.push_back(collation::ToUnicode(c));
  return w;
}

std::string Narrow(const std::u16string& w) {
  std::string s;
  s.reserve(w.size());
  for (char16_t c : w) {
    const int b = collation::FromUnicode(c);
    s.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return s;
}

// Days from 1 January of year 1 (day 1) to 30 December 1899.
constexpr double kDateDelta = 693594.0;
constexpr double kMsPerDay = 86400000.0;


// The run of entries of list whose key equals the sought one, as [first, last): compare(r)
// answers the key of record r against the sought key (<0, 0, >0); list is in key order.
template <class Compare>
std::pair<size_t, size_t> EqualKeyRun(const std::vector<int32_t>& list, Compare compare) {
  const auto lo = std::partition_point(list.begin(), list.end(), [&](int32_t r) { return compare(r) < 0; });
  const auto hi = std::partition_point(lo, list.end(), [&](int32_t r) { return compare(r) <= 0; });
  return {static_cast<size_t>(lo - list.begin()), static_cast<size_t>(hi - list.begin())};
}
}  // namespace

// The open table, the visible records list and the cursor of one dataset.
class TEasyTableCursor {
 public:
  TEasyDataManager* Table = nullptr;
  std::vector<int32_t> Visible;  // record positions in the order of the current index
  int Cursor = -1;
  int CurrentIndex = -1;
  int32_t LastChange = -1;
  int StoredFields = 0;  // fields of the table; a record identifier field follows them
  bool HasIdField = false;
  int Suspended = 0;
  bool KeepCursor = true;  // off while a post or delete places the cursor itself
  // BLOB values written through the fields of the active record, by field number - 1.
  // Record position -> visible position, -1 when not visible. Made from Visible when first asked
  // for (Positions()): most lists are only walked, and a table of many records would pay for it
  // on every open.
  std::vector<int> PositionOf;
  bool PositionsBuilt = false;
  int PositionScans = 0;     // searches since the visible list was built, without the map
  int32_t PositionsFor = 0;  // the record count the visible list was built at
  const std::vector<int>& Positions() {
    if (!PositionsBuilt) {
      PositionOf.assign(static_cast<size_t>(PositionsFor), -1);
      for (size_t i = 0; i < Visible.size(); ++i) {
        const int32_t rec = Visible[i];
        if (rec >= 0 && rec < PositionsFor) PositionOf[static_cast<size_t>(rec)] = static_cast<int>(i);
      }
      PositionsBuilt = true;
    }
    return PositionOf;
  }
  std::vector<bool> BlobDirty;
  std::vector<uint8_t> FetchImage;  // the record image of the last fetch
  // The Find operations' search list (record positions), the entry last reached and the change
  // counter it was made at.
  // Key buffers: search key, range start, range end, spare; each with the number of leading
  // index fields given (0: all) and its exclusive flag.
  struct TKey {
    TRecordBuffer Values;
    int FieldCount = 0;
    bool Exclusive = false;
  };
  TKey Keys[4];
  int EditingKey = -1;
  bool RangeActive = false;
  TKey RangeStart, RangeEnd;
  std::vector<int32_t> FindList;
  int FindPos = -1;
  int32_t FindChange = -1;
  TFilterOptions FindOptions = 0;
  // BLOB values read for the active record (loaded when first asked for).
  mutable std::map<int, std::string> BlobCache;
  mutable int32_t BlobCacheRecord = -1;
};

// ---------------------------------------------------------------------------------------------
// TEasyDataset

void TEasyDataset::SetSessionName(const std::string& name) {
  if (name == sessionName_) return;
  Close();
  sessionName_ = name;
}

void TEasyDataset::SetDatabaseName(const std::string& name) {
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
  if (!Active()) {
    inMemory_ = value;
    return;
  }
  TOperationScope scope(this);
  CheckBrowseMode();
  const bool leavingCopy = InMemoryCopy();
  TAbstractPlainFileSystem* memory = leavingCopy ? TableStore(false) : nullptr;
  if (leavingCopy) SaveTable();
  // The database stays connected while the dataset switches, so that its memory store stays.
  SetConnectionFlag(3, true);
  try {
    Close();
    // The memory copy is dropped once written back (unless another dataset still uses it), so
    // that the next switch into memory starts from the stored table.
    if (memory && !TableBusy(memory, tableName_)) {
      TEasyDataManager copy(memory, tableName_);
      copy.DeleteTable();
    }
    inMemory_ = value;
    Open();
  } catch (...) {
    SetConnectionFlag(3, false);
    throw;
  }
  SetConnectionFlag(3, false);
}

void TEasyDataset::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  Close();
  readOnly_ = value;
}

void TEasyDataset::SetExclusive(bool value) {
  CheckInactive();
  exclusive_ = value;
}

void TEasyDataset::CloseFromDatabase() {
  if (Active()) {
    Close();
  } else if (database_) {
    database_->RemoveDataSet(this);
    database_ = nullptr;
  }
}

void TEasyDataset::SetConnectionFlag(int flag, bool on) {
  const int bit = 1 << flag;
  const int before = connectionFlags_;
  connectionFlags_ = on ? (connectionFlags_ | bit) : (connectionFlags_ & ~bit);
  if (before == 0 && connectionFlags_ != 0) {
    TEasySession* session = TEasySessionList::Instance().GetSession(sessionName_);
    // An in-memory dataset with neither database name nor file uses the memory location.
    const std::string name = databaseName_.empty() && databaseFileName_.empty() && inMemory_ ? "MEMORY" : databaseName_;
    try {
      database_ = session->OpenDatabase(name, databaseFileName_);
    } catch (...) {
      connectionFlags_ = before;
      throw;
    }
    database_->AddDataSet(this);
    if (database_->Manager()) database_->Manager()->ConnectDataSet(this);
  } else if (before != 0 && connectionFlags_ == 0 && database_) {
    TEasyDatabase* db = database_;
    database_ = nullptr;
    db->RemoveDataSet(this);
    if (db->Manager()) db->Manager()->DisconnectDataSet(this);
    if (db->Session()) db->Session()->CloseDatabase(db);
  }
}

TEasyDataset::TEasyDataset() = default;

TEasyDataset::~TEasyDataset() {
  try {
    Close();
  } catch (...) {
    // Closing in a destructor cannot report.
  }
}

void TEasyDataset::EnterOperation() {
  TEasySessionList& list = TEasySessionList::Instance();
  TEasySession* session = sessionName_.empty() ? list.DefaultSession() : list.FindSession(sessionName_);
  if (!session) session = list.DefaultSession();
  session->Enter();
  opSessions_.push_back(session);
}

void TEasyDataset::LeaveOperation() {
  if (opSessions_.empty()) return;
  TEasySession* session = opSessions_.back();
  opSessions_.pop_back();
  session->Leave();
}

TEasyDataManager* TEasyDataset::Table() const { return cursor_ ? cursor_->Table : nullptr; }
int TEasyDataset::CurrentIndex() const { return cursor_ ? cursor_->CurrentIndex : -1; }

bool TEasyDataset::GetCanModify() {
  return !readOnly_ && !queryReadOnly_ && !effectiveReadOnly_ && columnMap_.empty();
}

std::vector<std::string> TEasyDataset::IndexFieldList(int i) const {
  std::vector<std::string> names;
  TEasyDataManager* t = Table();
  if (!t || i < 0 || i >= t->IndexCount()) return names;
  for (int32_t f : t->IndexDef(i).FieldNumbers)
    names.push_back(f < 0 ? t->Header().IDFieldName : t->Field(f).Name);
  return names;
}

bool TEasyDataset::GetIsIndexField(const TField* field) const {
  for (const auto& n : IndexFieldList(CurrentIndex()))
    if (SameName(n, field->FieldName())) return true;
  return false;
}

// ---- keys and ranges ----

void TEasyDataset::StartKey(int buffer, bool clear) {
  TOperationScope scope(this);
  if (!cursor_) throw ETblException(easy_errors::kTableNotOpened, "Table is not opened, table name = '" + tableName_ + "'.");
  CheckBrowseMode();
  auto& key = cursor_->Keys[buffer];
  if (clear || key.Values.Values.empty()) {
    key.Values = TRecordBuffer();
    key.Values.Values.assign(static_cast<size_t>(FieldDefs().Count()), TVariant::Null());
    key.FieldCount = 0;
    key.Exclusive = false;
  }
  cursor_->EditingKey = buffer;
  BeginKeyState(key.Values);
}

void TEasyDataset::KeyStatePosted() {
  if (!cursor_ || cursor_->EditingKey < 0) return;
  const int k = cursor_->EditingKey;
  cursor_->EditingKey = -1;
  cursor_->Keys[k].Values = EndKeyState();
}

void TEasyDataset::SetKey() { StartKey(0, true); }
void TEasyDataset::EditKey() { StartKey(0, false); }
void TEasyDataset::SetRangeStart() { StartKey(1, true); }
void TEasyDataset::SetRangeEnd() { StartKey(2, true); }

int TEasyDataset::CompareRecordToKey(int32_t recNo, const TRecordBuffer& key, int count) {
  TEasyDataManager* t = cursor_->Table;
  const int index = cursor_->CurrentIndex;
  const tblformat::TIndexHeader& h = t->IndexDef(index);
  std::vector<uint8_t> rec(static_cast<size_t>(t->RecordSize()));
  t->ReadRecord(recNo, rec.data());
  // The record with its first count key fields replaced by the key's: the fields after them
  // are equal, so the index comparison looks at the first count fields only.
  std::vector<uint8_t> probe = rec;
  for (int k = 0; k < count && k < h.FieldCount(); ++k) {
    const int32_t f = h.FieldNumbers[static_cast<size_t>(k)];
    const size_t slot = static_cast<size_t>(f < 0 ? cursor_->StoredFields : f);
    const TVariant& v = slot < key.Values.size() ? key.Values[slot] : TVariant::Null();
    if (f < 0) {
      t->SetRecordID(probe.data(), static_cast<int32_t>(v.AsInt64()));
    } else {
      WriteValue(*t, f, v, probe.data());
    }
  }
  return t->CompareKeys(index, rec.data(), probe.data());
}

bool TEasyDataset::GotoKey() {
  TOperationScope scope(this);
  if (State() == dsSetKey) Post();
  if (!cursor_ || cursor_->CurrentIndex < 0) return false;
  Synchronize(*this, cursor_.get());
  const auto& key = cursor_->Keys[0];
  const int count = key.FieldCount > 0 ? key.FieldCount : cursor_->Table->IndexDef(cursor_->CurrentIndex).FieldCount();
  const auto& visible = cursor_->Visible;
  size_t lo = 0, hi = visible.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (CompareRecordToKey(visible[mid], key.Values, count) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo >= visible.size() || CompareRecordToKey(visible[lo], key.Values, count) != 0) return false;
  GotoRecNo(static_cast<int>(lo) + 1);
  return true;
}

void TEasyDataset::ApplyRange() {
  TOperationScope scope(this);
  CheckBrowseMode();
  if (!cursor_) return;
  cursor_->RangeStart = cursor_->Keys[1];
  cursor_->RangeEnd = cursor_->Keys[2];
  cursor_->RangeActive = true;
  RebuildVisible();
  First();
}

void TEasyDataset::CancelRange() {
  TOperationScope scope(this);
  CheckBrowseMode();
  if (!cursor_ || !cursor_->RangeActive) return;
  cursor_->RangeActive = false;
  RebuildVisible();
  Resync();
}

void TEasyDataset::CreateTable() {
  if (Active()) throw EEngineError("TEasyDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
  const TEasyCreateSettings settings = CreateSettings();
  const int blockSize = settings.BlockSize;
  if (blockSize <= 0) throw EEngineError("TEasyDataSet.InternalCreateTable - BlobBlockSize must be > 0");
  if (password_.size() > 255) throw EEngineError("TEasyDataSet.InternalCreateTable - password is longer than 255 characters.");
  // Persistent fields missing from FieldDefs are added to it first.
  for (int i = 0; i < Fields().Count(); ++i) {
    TField* f = Fields()[i];
    if (f->FieldKind() == fkData && FieldDefs().IndexOf(f->FieldName()) < 0)
      FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  }
  std::vector<TTableFieldDef> fields;
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef& d = FieldDefs()[i];
    fields.push_back({d.Name, d.DataType, d.Size, d.Required});
  }
  std::vector<TTableIndexDef> indexes;
  for (int i = 0; i < IndexDefs().Count(); ++i) {
    const TIndexDef& d = IndexDefs()[i];
    indexes.push_back({d.Name, d.Fields, d.CaseInsFields, d.DescFields, static_cast<int>(d.Options)});
  }
  TTableCreateParams params;
  params.Encrypted = settings.Encrypted;
  params.Password = password_;
  params.BlockSize = blockSize;
  params.CompressionMode = settings.Compressed ? 1 : 0;
  params.AutoIndexes = settings.AutoIndexes;
  SetConnectionFlag(1, true);
  try {
    TAbstractPlainFileSystem* store = TableStore(false);
    if (TableBusy(store, tableName_)) throw EEngineError("TEasyDataSet.InternalCreateTable - Table is busy, table " + tableName_);
    TEasyDataManager creator(store, tableName_);
    creator.CreateTable(fields, indexes, params);
  } catch (...) {
    SetConnectionFlag(1, false);
    throw;
  }
  SetConnectionFlag(1, false);
}

void TEasyDataset::DeleteTable() {
  if (Active()) throw EEngineError("Error in TEasyDataset.InternalDeleteTable - table is opened.");
  SetConnectionFlag(1, true);
  try {
    TAbstractPlainFileSystem* store = TableStore(false);
    if (TableBusy(store, tableName_)) throw EEngineError("TEasyDataSet.InternalDeleteTable - Table is busy, table " + tableName_);
    TEasyDataManager doomed(store, tableName_);
    doomed.DeleteTable();
  } catch (...) {
    SetConnectionFlag(1, false);
    throw;
  }
  SetConnectionFlag(1, false);
}
void TEasyDataset::RenameTable(const std::string& newName) {
  TOperationScope scope(this);
  if (Active()) throw EEngineError("Error in TEasyDataset.InternalRenameTable - table is opened.");
  SetConnectionFlag(1, true);
  try {
    TAbstractPlainFileSystem* store = TableStore(true);
    if (TableBusy(store, tableName_)) throw EEngineError("TEasyDataSet.InternalRenameTable - Table is busy, table " + tableName_);
    if (!store->FileExists(tableName_ + ".dat"))
      throw EEngineError("TEasyDataset.OpenTable - table \"" + tableName_ + "\" does not exist.");
    TEasyDataManager renamer(store, tableName_);
    renamer.RenameTable(newName);
  } catch (...) {
    SetConnectionFlag(1, false);
    throw;
  }
  SetConnectionFlag(1, false);
  tableName_ = newName;
}

void TEasyDataset::EmptyTable() {
  TOperationScope scope(this);
  const bool wasOpen = Active();
  if (!wasOpen) Open();
  try {
    if (!GetCanModify()) throw EEngineError("Error in TEasyDataSet.EmptyTable - table is read only.");
    CheckBrowseMode();
    Table()->EmptyTable();
    RebuildVisible();
    First();
  } catch (...) {
    if (!wasOpen) Close();
    throw;
  }
  if (!wasOpen) Close();
}
void TEasyDataset::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                            const std::string& descFields, const std::string& caseInsFields) {
  TOperationScope scope(this);
  const bool wasOpen = Active();
  if (!wasOpen) Open();  // a closed table is opened for the call
  try {
    if (!Table()) throw EEngineError("Error in TEasyDataset.InternalAddIndex - table is not opened.");
    CheckBrowseMode();
    Table()->InternalAddIndex(name, fields, caseInsFields, descFields, static_cast<int>(options));
    LoadIndexDefs();
  } catch (...) {
    if (!wasOpen) Close();
    throw;
  }
  if (!wasOpen) Close();
}

void TEasyDataset::DeleteIndex(const std::string& name) {
  TOperationScope scope(this);
  const bool wasOpen = Active();
  if (!wasOpen) Open();
  try {
    TEasyDataManager* t = Table();
    if (!t) throw EEngineError("Error in TEasyDataset.InternalDeleteIndex - table is not opened.");
    if (t->ConnectionCount() > 1) throw EEngineError("TEasyDataSet.InternalDeleteIndex - Table is busy, table " + tableName_);
    CheckBrowseMode();
    const int doomed = t->FindIndex(name);
    if (doomed < 0) throw EEngineError("Error in TEasyDataSet.OpenIndex - index \"" + name + "\" not found!");
    int current = cursor_->CurrentIndex;
    t->DeleteIndex(name);
    if (current == doomed) {
      current = t->IndexCount() > 0 ? 0 : -1;  // the table's default order
      CurrentIndexDropped();
    } else if (current > doomed) {
      --current;
    }
    LoadIndexDefs();
    SetCurrentIndex(current);
    Resync();
  } catch (...) {
    if (!wasOpen) Close();
    throw;
  }
  if (!wasOpen) Close();
}
bool TEasyDataset::InMemoryCopy() const {
  TAbstractPlainFileSystem* own = database_ ? database_->Store() : nullptr;
  if (!inMemory_ || !own || own->Kind() == pfsMemory || !database_->Manager()) return false;
  // A container that is itself held in memory serves the memory requests of its database.
  auto* container = dynamic_cast<TESFSPlainFileSystem*>(own);
  return !(container && container->InMemory());
}

TAbstractPlainFileSystem* TEasyDataset::TableStore(bool load) {
  TAbstractPlainFileSystem* own = database_ ? database_->Store() : nullptr;
  if (!InMemoryCopy()) return own;
  TAbstractPlainFileSystem* memory = easy_store::MemoryStoreOf(database_->Manager()->Location());
  if (!memory) throw EEngineError("TEasyDataset.OpenTable - error.");
  // The first in-memory open of a stored table copies it into memory.
  if (load && !tableName_.empty() && !memory->FileExists(tableName_ + ".dat") && own->FileExists(tableName_ + ".dat"))
    CopyTableFiles(own, memory, tableName_);
  return memory;
}

void TEasyDataset::SaveTable() {
  TOperationScope scope(this);
  if (!Table()) throw EEngineError("TEasyDataset.InternalSaveTable - table is not opened.");
  if (!InMemoryCopy()) throw EEngineError("TEasyDataset.InternalSaveTable - table is not in in-memory mode.");
  CheckBrowseMode();
  Table()->SaveInMemoryTable(database_->Store());
}

int32_t TEasyDataset::LastAutoInc() {
  TOperationScope scope(this);
  if (!Table()) throw EEngineError("Error in TEasyDataset.LastAutoInc - table is not opened.");
  return Table()->LastID();
}

void TEasyDataset::SetLastAutoInc(int32_t value) {
  TOperationScope scope(this);
  if (!Table()) throw EEngineError("Error in TEasyDataset.SetLastAutoInc - table is not opened.");
  if (!GetCanModify()) throw EEngineError("Error in TEasyDataset.SetLastAutoInc - table is read only.");
  CheckBrowseMode();
  Table()->SetLastID(value);
}


int TEasyDataset::FindRecordIndex(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
  TEasyDataManager* t = Table();
  const std::vector<std::string> names = SplitFieldList(keyFields);
  const TVariant key = keyValues.IsArray() && keyValues.Items().size() == 1 ? keyValues.Items()[0] : keyValues;
  if (!t || names.size() != 1 || key.IsArray() || key.IsNullOrEmpty())
    return TDataSet::FindRecordIndex(keyFields, keyValues, options);
  TField* field = FieldByName(names[0]);
  int32_t fieldNo;
  // The stored field the dataset's field shows (a query may show a column selection).
  int stored = field->FieldNo() - 1;
  if (!columnMap_.empty()) stored = columnMap_.at(static_cast<size_t>(stored));
  if (cursor_->HasIdField && stored == cursor_->StoredFields) {
    fieldNo = -1;
  } else {
    fieldNo = stored;
    if (IsBlobType(field->DataType()) || field->DataType() == ftBytes || field->DataType() == ftBCD)
      return TDataSet::FindRecordIndex(keyFields, keyValues, options);
  }
  const bool text = field->DataType() == ftString || field->DataType() == ftWideString;
  const bool caseIns = text && (options & loCaseInsensitive);
  const bool partial = text && (options & loPartialKey);
  int index = -1;
  for (int32_t i = 0; i < t->IndexCount() && index < 0; ++i) {
    const tblformat::TIndexHeader& h = t->IndexDef(i);
    if (h.FieldNumbers.empty() || h.FieldNumbers[0] != fieldNo || h.Descending) continue;
    if (text && h.CaseBit(0) != caseIns) continue;
    index = i;
  }
  if (index < 0) return TDataSet::FindRecordIndex(keyFields, keyValues, options);
  std::lock_guard<std::recursive_mutex> g(t->Lock());
  Synchronize(*this, cursor_.get());
  if (cursor_->Visible.empty()) return -1;
  std::vector<uint8_t> value(static_cast<size_t>(t->RecordSize()));
  t->InitRecordBuffer(value.data());
  try {
    if (fieldNo < 0) {
      t->SetRecordID(value.data(), static_cast<int32_t>(field->Convert(key).AsInt64()));
    } else {
      const TVariant typed = field->Convert(key);
      // A text longer than the field can match no stored value, never its first part.
      if (text && field->Size() > 0 && static_cast<int>(typed.AsString().size()) > field->Size()) return -1;
      WriteValue(*t, fieldNo, typed, value.data());
    }
  } catch (const EEngineError&) {
    return -1;  // a key that is no value of the field matches nothing
  }
  std::vector<int32_t> candidates;
  t->GetMatchedRecordsArrayInIndex(index, icoEqual, value.data(), partial, caseIns, &candidates);
  int best = -1;
  if (!cursor_->PositionsBuilt && candidates.size() <= 4 && cursor_->PositionScans++ == 0) {
    // A few candidates right after a change: each found in the visible list by binary search in
    // the current order, rather than a position map of every record made after each change (a
    // second search before the next change makes the map).
    for (int32_t rec : candidates) {
      const int pos = VisibleFind(rec);
      if (pos >= 0 && (best < 0 || pos < best)) best = pos;
    }
    return best;
  }
  const std::vector<int>& positions = cursor_->Positions();
  for (int32_t rec : candidates) {
    if (rec < 0 || static_cast<size_t>(rec) >= positions.size()) continue;
    const int pos = positions[static_cast<size_t>(rec)];
    if (pos >= 0 && (best < 0 || pos < best)) best = pos;
  }
  return best;
}

// Without a Filter (or with BDELikeFilter while not Filtered) these are First, Last, Next and
// Prior. Otherwise FindFirst and FindLast evaluate Filter afresh into a search list; the values
// compare whole unless foNoPartialCompare is given already or the character before the last one
// of Filter is "*" (a prefix pattern); the list is walked to the next entry that is visible.
bool TEasyDataset::FindRecord(bool restart, bool goForward) {
  TOperationScope scope(this);
  std::string filter = Filter();
  while (!filter.empty() && static_cast<unsigned char>(filter.back()) <= ' ') filter.pop_back();
  const bool blank = filter.find_first_not_of(" \t\r\n") == std::string::npos;
  if (!Table() || blank || (bdeLikeFilter_ && !Filtered())) return TDataSet::FindRecord(restart, goForward);
  CheckBrowseMode();
  TEasyDataManager* t = Table();
  auto& c = *cursor_;
  auto evaluate = [&](TFilterOptions options) {
    std::lock_guard<std::recursive_mutex> g(t->Lock());
    TSearchTableSource source(*t);
    TSearchParser parser(source, options);
    parser.Parse(filter);
    TSearchBits bits;
    parser.Evaluate(source, bits);
    c.FindList.clear();
    for (size_t i = 0; i < bits.size(); ++i)
      if (bits[i]) c.FindList.push_back(static_cast<int32_t>(i));
    c.FindChange = t->ChangeCount();
    c.FindOptions = options;
  };
  if (restart) {
    TFilterOptions options = FilterOptions();
    const bool prefixPattern = filter.size() >= 2 && filter[filter.size() - 2] == '*';
    if (!(options & foNoPartialCompare) && !prefixPattern) options = static_cast<TFilterOptions>(options | foNoPartialCompare);
    evaluate(options);
    c.FindPos = goForward ? -1 : static_cast<int>(c.FindList.size());
  } else if (c.FindChange != t->ChangeCount() || c.FindChange < 0) {
    const int reached = c.FindPos;
    evaluate(c.FindChange < 0 ? FilterOptions() : c.FindOptions);
    c.FindPos = std::min(reached, static_cast<int>(c.FindList.size()));
  }
  Synchronize(*this, cursor_.get());
  for (;;) {
    c.FindPos += goForward ? 1 : -1;
    if (c.FindPos < 0 || c.FindPos >= static_cast<int>(c.FindList.size())) {
      c.FindPos = std::clamp(c.FindPos, -1, static_cast<int>(c.FindList.size()));
      SetFound(false);
      return false;
    }
    const int32_t rec = c.FindList[static_cast<size_t>(c.FindPos)];
    const std::vector<int>& positions = c.Positions();
    const int pos = rec >= 0 && static_cast<size_t>(rec) < positions.size() ? positions[static_cast<size_t>(rec)] : -1;
    if (pos < 0) continue;  // not visible
    GotoRecNo(pos + 1);
    SetFound(true);
    return true;
  }
}

bool TEasyDataset::Locate(const std::string& keyFields, const TVariant& keyValues, TLocateOptions options) {
  for (const auto& v : keyValues.IsArray() ? keyValues.Items() : std::vector<TVariant>{keyValues})
    if (v.IsEmpty()) throw EEngineError("TEasyDataset.PrepareAndLocate - Unsupported variant type 0");
  return TDataSet::Locate(keyFields, keyValues, options);
}

TVariant TEasyDataset::Lookup(const std::string& keyFields, const TVariant& keyValues, const std::string& resultFields) {
  for (const auto& v : keyValues.IsArray() ? keyValues.Items() : std::vector<TVariant>{keyValues})
    if (v.IsEmpty()) throw EEngineError("TEasyDataset.PrepareAndLocate - Unsupported variant type 0");
  return TDataSet::Lookup(keyFields, keyValues, resultFields);
}

std::unique_ptr<TBlobStream> TEasyDataset::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (!Table()) throw EEngineError("Error in TEasyDataSet.InternalCreateBLOBStream - table is not opened.");
  if (mode != bmRead && !GetCanModify())
    throw EEngineError("Error in TEasyDataset.CreateBlobStream - Dataset is read only!");
  return TDataSet::CreateBlobStream(field, mode);
}

void TEasyDataset::LoadIndexDefs() {
  TEasyDataManager* t = Table();
  if (!t) return;
  IndexDefs().Clear();
  for (int32_t i = 0; i < t->IndexCount(); ++i) {
    const tblformat::TIndexHeader& h = t->IndexDef(i);
    std::string fields, desc, caseIns;
    const std::vector<std::string> names = IndexFieldList(i);
    for (size_t k = 0; k < names.size(); ++k) {
      fields += (k ? ";" : "") + names[k];
      if (!h.AscendingBit(static_cast<int>(k))) desc += (desc.empty() ? "" : ";") + names[k];
      if (h.CaseBit(static_cast<int>(k))) caseIns += (caseIns.empty() ? "" : ";") + names[k];
    }
    TIndexOptions options = 0;
    if (h.IndexOptions & tblformat::ixPrimary) options |= ixPrimary;
    if ((h.IndexOptions & tblformat::ixUnique) && (h.FieldNumbers.empty() || h.FieldNumbers[0] >= 0 || cursor_->HasIdField))
      options |= ixUnique;
    if (h.Descending) options |= ixDescending;
    if (h.CaseInsensitive) options |= ixCaseInsensitive;
    TIndexDef& def = IndexDefs().Add(h.IndexName, fields, options);
    def.DescFields = desc;
    def.CaseInsFields = caseIns;
  }
}

// ---- opening and closing ----

void TEasyDataset::InternalOpen() {
  TEasySession* session = TEasySessionList::Instance().GetSession(sessionName_);
  TEasySessionGuard guard(session);
  SetConnectionFlag(0, true);
  try {
    TAbstractPlainFileSystem* store = database_ ? database_->Store() : nullptr;
    if (!store) throw EEngineError("TEasyDataset.OpenTable - error.");
    store = TableStore(true);
    effectiveReadOnly_ = database_->ReadOnly() || (database_->Manager() && database_->Manager()->ReadOnly());
    TTableOpenParams params;
    params.Password = password_;
    params.ReadOnly = readOnly_ || effectiveReadOnly_;
    params.CacheEnabled = cacheEnabled_;
    params.InMemory = store->Kind() == pfsMemory;
    auto cursor = std::make_unique<TEasyTableCursor>();
    cursor->Table = AcquireTable(store, tableName_, params);
    cursor_ = std::move(cursor);
    TEasyDataManager* t = cursor_->Table;
    if (t->ReadOnly()) effectiveReadOnly_ = true;

    FieldDefs().Clear();
    cursor_->StoredFields = t->FieldCount();
    for (int32_t i = 0; i < t->FieldCount(); ++i) {
      const TFieldInfo& info = t->Field(i);
      int size = info.Size;
      if (info.Type == ftString) size = info.Size - 1;
      if (info.Type == ftWideString) size = info.Size - 2;
      if (IsBlobType(static_cast<TFieldType>(info.Type)) || IsIntegerType(static_cast<TFieldType>(info.Type)) ||
          IsFloatType(static_cast<TFieldType>(info.Type)) || IsDateType(static_cast<TFieldType>(info.Type)) ||
          info.Type == ftBoolean)
        size = 0;
      FieldDefs().Add(info.Name, static_cast<TFieldType>(info.Type), size, info.Required);
    }
    cursor_->HasIdField = t->Header().IDFieldMode == tblformat::kIDFieldModeAutoInc && !t->Header().IDFieldName.empty();
    if (cursor_->HasIdField) FieldDefs().Add(t->Header().IDFieldName, ftAutoInc);
    cursor_->BlobDirty.assign(static_cast<size_t>(FieldDefs().Count()), false);

    LoadIndexDefs();
    restructureFieldDefs_ = FieldDefs();
    restructureIndexDefs_ = IndexDefs();
    cursor_->CurrentIndex = t->IndexCount() > 0 ? 0 : -1;
    // The visible records are built once the fields exist (DoAfterOpenFields): a filter
    // handler reads them.
    ++cursor_->Suspended;
    SelectIndexOnOpen();
  } catch (...) {
    if (cursor_ && cursor_->Table) {
      try {
        ReleaseTable(cursor_->Table);
      } catch (...) {
      }
    }
    cursor_.reset();
    SetConnectionFlag(0, false);
    throw;
  }
}

void TEasyDataset::InternalClose() {
  if (!cursor_) return;
  TEasyDataManager* t = cursor_->Table;
  cursor_.reset();
  std::exception_ptr failure;
  try {
    if (t) ReleaseTable(t);
  } catch (...) {
    failure = std::current_exception();
  }
  SetConnectionFlag(0, false);
  if (failure) std::rethrow_exception(failure);
}

bool TEasyDataset::IsCursorOpen() const { return cursor_ != nullptr; }

void TEasyDataset::DoAfterOpenFields() {
  if (!cursor_) return;
  if (cursor_->Suspended > 0) --cursor_->Suspended;
  RebuildVisible();
  cursor_->Cursor = -1;
}

// ---- the visible records list ----

void TEasyDataset::RebuildVisible() {
  if (!cursor_ || cursor_->Suspended > 0) return;
  TEasyDataManager* t = cursor_->Table;
  std::lock_guard<std::recursive_mutex> g(t->Lock());
  // The record under the cursor: its position and identifier (the position may change when
  // another dataset deleted records).
  int32_t keep = -1;
  int32_t keepId = -1;
  if (cursor_->KeepCursor && HasCurrentRecord() && ActiveBuffer().HasBookmark) {
    keep = ActiveBuffer().RecordPosition;
    keepId = static_cast<int32_t>(ActiveBuffer().Bookmark);
  }
  if (!currentIndexName_.empty()) {
    const int32_t named = t->FindIndex(currentIndexName_);
    if (named >= 0) cursor_->CurrentIndex = named;
  }
  std::vector<uint8_t> buf(static_cast<size_t>(t->RecordSize()));
  cursor_->Visible.clear();
  const int32_t n = t->RecordCount();
  TSearchBits bits;
  bool restricted = false;
  TSearchTableSource source(*t);
  // With Filtered and an OnFilterRecord handler, the handler decides last, on each record.
  const bool handler = Filtered() && static_cast<bool>(OnFilterRecord);
  const std::string master = MasterCondition();
  // A master key of whole numbers on the leading fields of the current index: the detail's rows
  // are the run of that key in the index's order, found by binary search.
  std::vector<TVariant> masterKey;
  bool masterRun = false;
  size_t runStart = 0, runEnd = 0;
  if (!master.empty() && !sqlCondition_ && !handler && cursor_->CurrentIndex >= 0 &&
      cursor_->CurrentIndex < t->IndexCount() && MasterKeyValues(masterKey)) {
    const tblformat::TIndexHeader& h = t->IndexDef(cursor_->CurrentIndex);
    TRecordBuffer key;
    key.Values.assign(static_cast<size_t>(cursor_->StoredFields + 1), TVariant::Null());
    for (size_t k = 0; k < masterKey.size(); ++k) {
      const int32_t f = h.FieldNumbers[k];
      key.Values[static_cast<size_t>(f < 0 ? cursor_->StoredFields : f)] = masterKey[k];
    }
    const int count = static_cast<int>(masterKey.size());
    const std::vector<int32_t>& order = t->IndexOrder(cursor_->CurrentIndex);
    // A key over every field of the index is one probe record for all comparisons.
    std::vector<uint8_t> probe, rec(static_cast<size_t>(t->RecordSize()));
    if (count == h.FieldCount()) {
      probe.resize(rec.size());
      t->InitRecordBuffer(probe.data());
      for (int k = 0; k < count; ++k) {
        const int32_t f = h.FieldNumbers[static_cast<size_t>(k)];
        if (f < 0) {
          t->SetRecordID(probe.data(), static_cast<int32_t>(masterKey[static_cast<size_t>(k)].AsInt64()));
        } else {
          WriteValue(*t, f, masterKey[static_cast<size_t>(k)], probe.data());
        }
      }
    }
    const int index = cursor_->CurrentIndex;
    auto compare = [&](int32_t r) {
      if (probe.empty()) return CompareRecordToKey(r, key, count);
      t->ReadRecord(r, rec.data());
      return t->CompareKeys(index, rec.data(), probe.data());
    };
    masterRun = true;
    std::tie(runStart, runEnd) = EqualKeyRun(order, compare);
  } else if (!master.empty()) {
    // The master's key selects exactly its value: never a prefix.
    TSearchParser parser(source, foNoPartialCompare);
    parser.Parse(master);
    parser.Evaluate(source, bits);
    restricted = true;
  }
  std::string filter = Filter();
  while (!filter.empty() && static_cast<unsigned char>(filter.back()) <= ' ') filter.pop_back();
  if (Filtered() && filter.find_first_not_of(" \t\r\n") != std::string::npos) {
    TSearchParser parser(source, FilterOptions());
    parser.Parse(filter);
    TSearchBits fbits;
    parser.Evaluate(source, fbits);
    if (restricted) {
      for (size_t i = 0; i < bits.size() && i < fbits.size(); ++i) bits[i] = bits[i] && fbits[i];
    } else {
      bits = std::move(fbits);
      restricted = true;
    }
  }
  // The SQL row condition of a query: only the records its indexed terms allow are tested (the
  // condition still decides on each of them, so the rows are those of the walk over every record).
  // A few candidates come as a list and are taken directly below.
  std::vector<int32_t> few;
  bool direct = false;
  if (sqlCondition_) {
    TCandidateSet cset;
    if (sqlCondition_->Candidates(cset)) {
      if (cset.sparse) {
        for (int32_t rec : cset.records)
          if (!restricted || (static_cast<size_t>(rec) < bits.size() && bits[static_cast<size_t>(rec)]))
            few.push_back(rec);
        direct = true;
      } else if (restricted) {
        for (size_t i = 0; i < bits.size() && i < cset.bits.size(); ++i) bits[i] = bits[i] && cset.bits[i];
      } else {
        bits = std::move(cset.bits);
        restricted = true;
      }
    }
  }
  TRecordBuffer candidate;
  // Walks in stored order read runs of records (TRecordRun); records taken in another order are
  // read one by one through the record cache.
  TRecordRun run(*t);
  auto take = [&](int32_t rec, bool storedOrder) {
    if (restricted && !(rec >= 0 && static_cast<size_t>(rec) < bits.size() && bits[static_cast<size_t>(rec)])) return;
    const uint8_t* image = buf.data();
    if (sqlCondition_ || handler) {
      if (storedOrder)
        image = run.At(rec);
      else
        t->ReadRecord(rec, buf.data());
    }
    // The SQL row condition of a query, evaluated on the stored record.
    if (sqlCondition_ && !sqlCondition_->Accept(image, rec)) return;
    if (handler) {
      ReadValues(*t, image, rec, cursor_->StoredFields, cursor_->HasIdField, candidate);
      bool accept = true;
      WithTemporaryRecord(dsFilter, candidate, [&] { OnFilterRecord(*this, accept); });
      if (!accept) return;
    }
    cursor_->Visible.push_back(rec);
  };
  const bool everyRecord = !restricted && !sqlCondition_ && !handler;
  // A few candidates among many records (a master's key, a lookup by an indexed field): they are
  // taken directly, in the index's order when there is one, instead of passing every record.
  if (restricted && !masterRun && !direct) {
    // The selected positions (bytes of 1), found by memchr, until there are too many.
    const size_t limit = std::min(bits.size(), static_cast<size_t>(n));
    const uint8_t* base = bits.data();
    const uint8_t* end = base + limit;
    direct = true;
    for (const uint8_t* p = base; p < end; ++p) {
      p = static_cast<const uint8_t*>(std::memchr(p, 1, static_cast<size_t>(end - p)));
      if (!p) break;
      few.push_back(static_cast<int32_t>(p - base));
      if (few.size() * 64 > static_cast<size_t>(n)) {
        direct = false;
        break;
      }
    }
  }
  if (masterRun) {
    // The run in the index's order, less what Filter drops.
    const std::vector<int32_t>& order = t->IndexOrder(cursor_->CurrentIndex);
    for (size_t i = runStart; i < runEnd; ++i) {
      const int32_t rec = order[i];
      if (restricted && !(rec >= 0 && static_cast<size_t>(rec) < bits.size() && bits[static_cast<size_t>(rec)])) continue;
      cursor_->Visible.push_back(rec);
    }
  } else if (direct) {
    // One candidate needs no place in the index's order (nor the order loaded).
    if (few.size() > 1 && cursor_->CurrentIndex >= 0 && cursor_->CurrentIndex < t->IndexCount()) {
      std::vector<std::pair<int32_t, int32_t>> placed;  // position in the index, record
      placed.reserve(few.size());
      for (int32_t rec : few) placed.push_back({t->FindRecordInIndex(cursor_->CurrentIndex, rec), rec});
      std::sort(placed.begin(), placed.end());
      for (const auto& pr : placed) take(pr.second, false);
    } else {
      for (int32_t rec : few) take(rec, false);
    }
  } else if (cursor_->CurrentIndex >= 0 && cursor_->CurrentIndex < t->IndexCount()) {
    const std::vector<int32_t>& order = t->IndexOrder(cursor_->CurrentIndex);
    if (everyRecord) {
      cursor_->Visible.assign(order.begin(), order.end());  // nothing to test: the index order as it is
    } else if (sqlCondition_ && !handler) {
      // The condition is tested on the records in their stored order, which reads the record
      // cache front to back, and the records it accepts are then listed in the index's order.
      std::vector<uint8_t> accepted(static_cast<size_t>(n), 0);
      for (int32_t rec = 0; rec < n; ++rec) {
        if (restricted && !(static_cast<size_t>(rec) < bits.size() && bits[static_cast<size_t>(rec)])) continue;
        accepted[static_cast<size_t>(rec)] = sqlCondition_->Accept(run.At(rec), rec) ? 1 : 0;
      }
      for (int32_t rec : order)
        if (rec >= 0 && rec < n && accepted[static_cast<size_t>(rec)]) cursor_->Visible.push_back(rec);
    } else {
      for (int32_t rec : order) take(rec, false);
    }
  } else if (everyRecord) {
    cursor_->Visible.resize(static_cast<size_t>(n));
    for (int32_t rec = 0; rec < n; ++rec) cursor_->Visible[static_cast<size_t>(rec)] = rec;
  } else {
    for (int32_t rec = 0; rec < n; ++rec) take(rec, true);
  }
  if (cursor_->RangeActive && cursor_->CurrentIndex >= 0) {
    const int all = t->IndexDef(cursor_->CurrentIndex).FieldCount();
    const auto& start = cursor_->RangeStart;
    const auto& end = cursor_->RangeEnd;
    const int startCount = start.Values.Values.empty() ? 0 : (start.FieldCount > 0 ? start.FieldCount : all);
    const int endCount = end.Values.Values.empty() ? 0 : (end.FieldCount > 0 ? end.FieldCount : all);
    std::vector<int32_t> kept;
    for (int32_t rec : cursor_->Visible) {
      if (startCount > 0) {
        const int c = CompareRecordToKey(rec, start.Values, startCount);
        if (c < 0 || (c == 0 && start.Exclusive)) continue;
      }
      if (endCount > 0) {
        const int c = CompareRecordToKey(rec, end.Values, endCount);
        if (c > 0 || (c == 0 && end.Exclusive)) continue;
      }
      kept.push_back(rec);
    }
    cursor_->Visible = std::move(kept);
  }
  // TOP n, m: the rows from the m-th on, at most n of them, in their final order.
  if (firstRow_ > 1 || rowLimit_ >= 0) {
    auto& v = cursor_->Visible;
    const size_t skip = firstRow_ > 1 ? std::min(v.size(), static_cast<size_t>(firstRow_ - 1)) : 0;
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(skip));
    if (rowLimit_ >= 0 && v.size() > static_cast<size_t>(rowLimit_)) v.resize(static_cast<size_t>(rowLimit_));
  }
  cursor_->PositionOf.clear();
  cursor_->PositionsBuilt = false;
  cursor_->PositionScans = 0;
  cursor_->PositionsFor = n;
  cursor_->Cursor = -1;
  if (keepId >= 0) cursor_->Cursor = VisibleFindId(keep, keepId);
  cursor_->LastChange = t->ChangeCount();
}

// Rebuilds when another dataset changed the table since the list was made.
static void Synchronize(TEasyDataset& ds, TEasyTableCursor* c) {
  if (c && c->Table && c->Table->ChangeCount() != c->LastChange) ds.RebuildVisible();
}

// ---- the visible records list kept in place ----

bool TEasyDataset::VisibleInPlace() {
  if (!cursor_ || cursor_->Suspended > 0 || !cursor_->Table) return false;
  // Row limits count from the top, a handler decides on records one at a time, and a query's
  // row condition and named order belong to its statement: those lists are rebuilt.
  if (sqlCondition_ || firstRow_ > 1 || rowLimit_ >= 0 || !currentIndexName_.empty()) return false;
  if (Filtered() && OnFilterRecord) return false;
  return cursor_->LastChange == cursor_->Table->ChangeCount();
}

bool TEasyDataset::RecordPasses(int32_t rec) {
  TEasyDataManager* t = cursor_->Table;
  std::vector<uint8_t> image(static_cast<size_t>(t->RecordSize()));
  t->ReadRecord(rec, image.data());
  TSearchTableSource source(*t);
  const TSearchTableRecord record(*t, image.data(), rec);
  const std::string master = MasterCondition();
  if (!master.empty()) {
    TSearchParser parser(source, foNoPartialCompare);
    parser.Parse(master);
    if (!parser.Matches(record)) return false;
  }
  std::string filter = Filter();
  while (!filter.empty() && static_cast<unsigned char>(filter.back()) <= ' ') filter.pop_back();
  if (Filtered() && filter.find_first_not_of(" \t\r\n") != std::string::npos) {
    TSearchParser parser(source, FilterOptions());
    parser.Parse(filter);
    if (!parser.Matches(record)) return false;
  }
  if (cursor_->RangeActive && cursor_->CurrentIndex >= 0) {
    const int all = t->IndexDef(cursor_->CurrentIndex).FieldCount();
    const auto& start = cursor_->RangeStart;
    const auto& end = cursor_->RangeEnd;
    const int startCount = start.Values.Values.empty() ? 0 : (start.FieldCount > 0 ? start.FieldCount : all);
    const int endCount = end.Values.Values.empty() ? 0 : (end.FieldCount > 0 ? end.FieldCount : all);
    if (startCount > 0) {
      const int c = CompareRecordToKey(rec, start.Values, startCount);
      if (c < 0 || (c == 0 && start.Exclusive)) return false;
    }
    if (endCount > 0) {
      const int c = CompareRecordToKey(rec, end.Values, endCount);
      if (c > 0 || (c == 0 && end.Exclusive)) return false;
    }
  }
  return true;
}

size_t TEasyDataset::VisibleSlot(int32_t rec, int32_t indexPos) {
  auto& c = *cursor_;
  TEasyDataManager* t = c.Table;
  const std::vector<int32_t>& visible = c.Visible;
  // The physical order: record positions ascending.
  if (c.CurrentIndex < 0 || c.CurrentIndex >= t->IndexCount())
    return static_cast<size_t>(std::lower_bound(visible.begin(), visible.end(), rec) - visible.begin());
  // The list is part of the index's order in that order: an entry at the same place as in the
  // order (every record before it visible) is the answer at once.
  const size_t at = static_cast<size_t>(indexPos);
  if (indexPos >= 0 && at < visible.size() && visible[at] == rec) return at;
  const int index = c.CurrentIndex;
  const std::vector<int32_t>& order = t->IndexOrder(index);
  // The same for a record not in the list: when the entry before it is the order's entry before
  // it, every record before it in the order is visible, and it goes right after them.
  if (indexPos == 0 || (indexPos > 0 && at <= visible.size() && at < order.size() && visible[at - 1] == order[at - 1]))
    return at;
  std::vector<uint8_t> key(static_cast<size_t>(t->RecordSize())), other(key.size());
  t->ReadRecord(rec, key.data());
  auto compare = [&](int32_t r) {
    t->ReadRecord(r, other.data());
    return t->CompareKeys(index, other.data(), key.data());
  };
  const auto [lo, end] = EqualKeyRun(visible, compare);
  if (lo == end || indexPos < 0) return lo;
  // Records with equal keys stand as the order has them: their places in the order's run of
  // equal keys around indexPos decide.
  std::unordered_map<int32_t, int64_t> placeOf;
  for (int64_t p = indexPos; p >= 0 && (p == indexPos || compare(order[static_cast<size_t>(p)]) == 0); --p)
    placeOf[order[static_cast<size_t>(p)]] = p;
  for (size_t p = at + 1; p < order.size() && compare(order[p]) == 0; ++p) placeOf[order[p]] = static_cast<int64_t>(p);
  size_t slot = lo;
  while (slot < end) {
    auto it = placeOf.find(visible[slot]);
    if (it != placeOf.end() && it->second >= indexPos) break;
    ++slot;
  }
  return slot;
}

int TEasyDataset::VisibleFind(int32_t rec) {
  auto& c = *cursor_;
  TEasyDataManager* t = c.Table;
  if (rec < 0 || rec >= t->RecordCount() || c.Visible.empty()) return -1;
  if (c.PositionsBuilt && c.PositionsFor == t->RecordCount())
    return static_cast<size_t>(rec) < c.PositionOf.size() ? c.PositionOf[static_cast<size_t>(rec)] : -1;
  int32_t indexPos = -1;
  if (c.CurrentIndex >= 0 && c.CurrentIndex < t->IndexCount()) {
    indexPos = t->FindRecordInIndex(c.CurrentIndex, rec);
    if (indexPos < 0) return -1;
  }
  const size_t slot = VisibleSlot(rec, indexPos);
  return slot < c.Visible.size() && c.Visible[slot] == rec ? static_cast<int>(slot) : -1;
}

int TEasyDataset::VisibleFindId(int32_t rec, int32_t id) {
  auto& c = *cursor_;
  TEasyDataManager* t = c.Table;
  std::vector<uint8_t> image(static_cast<size_t>(t->RecordSize()));
  if (rec >= 0 && rec < t->RecordCount()) {
    t->ReadRecord(rec, image.data());
    if (t->GetRecordID(image.data()) == id) return VisibleFind(rec);
  }
  // The record moved (another dataset deleted one): found by its identifier.
  for (int32_t i = 0; i < t->IndexCount(); ++i) {
    const tblformat::TIndexHeader& h = t->IndexDef(i);
    if (h.FieldNumbers.size() != 1 || h.FieldNumbers[0] >= 0) continue;
    t->InitRecordBuffer(image.data());
    t->SetRecordID(image.data(), id);
    std::vector<int32_t> candidates;
    t->GetMatchedRecordsArrayInIndex(i, icoEqual, image.data(), false, false, &candidates);
    for (int32_t r : candidates) {
      t->ReadRecord(r, image.data());
      if (t->GetRecordID(image.data()) == id) return VisibleFind(r);
    }
    return -1;
  }
  for (size_t i = 0; i < c.Visible.size(); ++i) {
    t->ReadRecord(c.Visible[i], image.data());
    if (t->GetRecordID(image.data()) == id) return static_cast<int>(i);
  }
  return -1;
}

void TEasyDataset::FilterChanged() {
  CheckBrowseMode();
  RebuildVisible();
  First();
}

// ---- records ----

namespace {

void ReadValues(TEasyDataManager& t, const uint8_t* image, int32_t recNo, int storedFields, bool hasId,
                TRecordBuffer& out) {
  out.Values.assign(static_cast<size_t>(storedFields + (hasId ? 1 : 0)), TVariant::Null());
  TSearchTableRecord record(t, image, recNo);
  for (int32_t i = 0; i < storedFields; ++i) {
    const TFieldInfo& info = t.Field(i);
    if (t.IsFieldNull(image, i)) continue;
    TVariant& v = out.Values[static_cast<size_t>(i)];
    if (IsBlobType(static_cast<TFieldType>(info.Type))) {
      v = TVariant();  // present, loaded when asked for
      continue;
    }
    if (info.Type == ftBytes) {
      v = TVariant(std::string(reinterpret_cast<const char*>(t.FieldData(image, i)), static_cast<size_t>(info.Size)));
      continue;
    }
    // The field as the value reader needs it (Describe without the name, which costs an
    // allocation per field and record).
    TSearchField field;
    field.Number = i;
    field.Type = info.Type;
    if (info.Type == ftString) field.Size = info.Size - 1;
    if (info.Type == ftWideString) field.Size = (info.Size - 2) / 2;
    TSearchValue sv;
    if (!record.GetValue(field, sv)) continue;
    switch (info.Type) {
      case ftString: v = TVariant(std::move(sv.Text)); break;
      case ftWideString: v = TVariant(Narrow(sv.Wide)); break;
      case ftBoolean: v = TVariant(sv.Integer != 0); break;
      case ftFloat: v = TVariant(sv.Real); break;
      case ftCurrency: v = TVariant::Currency(sv.Real); break;
      case ftDate: v = TVariant::Date(static_cast<double>(sv.Integer) - kDateDelta); break;
      case ftTime: v = TVariant::Date(static_cast<double>(sv.Integer) / kMsPerDay); break;
      case ftDateTime: v = TVariant::Date(sv.Real / kMsPerDay - kDateDelta); break;
      default: v = TVariant(sv.Integer); break;
    }
  }
  const int32_t id = t.GetRecordID(image);
  if (hasId) out.Values[static_cast<size_t>(storedFields)] = TVariant(static_cast<int64_t>(id));
  out.Bookmark = id;
  out.HasBookmark = true;
  out.BookmarkFlag = bfCurrent;
  out.RecordPosition = recNo;
}

void WriteValue(TEasyDataManager& t, int32_t i, const TVariant& v, uint8_t* image) {
  const TFieldInfo& info = t.Field(i);
  if (v.IsNullOrEmpty()) {
    t.SetFieldNull(image, i, true);
    return;
  }
  if (info.Type == ftBytes) {
    uint8_t* p = t.FieldData(image, i);
    std::string bytes = v.AsString();
    std::memset(p, 0, static_cast<size_t>(info.Size));
    std::memcpy(p, bytes.data(), std::min(bytes.size(), static_cast<size_t>(info.Size)));
    t.SetFieldNull(image, i, false);
    return;
  }
  TSearchValue sv;
  switch (info.Type) {
    case ftString: sv.Text = v.AsString(); break;
    case ftWideString: sv.Wide = Widen(v.AsString()); break;
    case ftBoolean: sv.Integer = v.AsBoolean() ? 1 : 0; break;
    case ftFloat: case ftCurrency: sv.Real = v.AsDouble(); break;
    case ftDate: sv.Integer = static_cast<int64_t>(std::floor(v.AsDouble() + kDateDelta)); break;
    case ftTime: {
      double d = v.AsDouble();
      sv.Integer = static_cast<int64_t>(std::llround((d - std::floor(d)) * kMsPerDay));
      break;
    }
    case ftDateTime: sv.Real = std::round((v.AsDouble() + kDateDelta) * kMsPerDay); break;
    default: sv.Integer = v.AsInt64(); break;
  }
  PutSearchValue(t, i, sv, image);
}

}  // namespace

bool TEasyDataset::FetchAt(int index, TRecordBuffer& buffer) {
  if (!cursor_) return false;
  Synchronize(*this, cursor_.get());
  if (index < 0 || index >= static_cast<int>(cursor_->Visible.size())) return false;
  TEasyDataManager* t = cursor_->Table;
  std::vector<uint8_t>& image = cursor_->FetchImage;  // kept between fetches: no allocation per record
  image.resize(static_cast<size_t>(t->RecordSize()));
  const int32_t rec = cursor_->Visible[static_cast<size_t>(index)];
  t->ReadRecord(rec, image.data());
  ReadValues(*t, image.data(), rec, cursor_->StoredFields, cursor_->HasIdField, buffer);
  if (!columnMap_.empty()) {
    std::vector<TVariant> shown;
    shown.reserve(columnMap_.size());
    for (int stored : columnMap_) shown.push_back(buffer.Values.at(static_cast<size_t>(stored)));
    buffer.Values = std::move(shown);
  }
  return true;
}

void TEasyDataset::InternalFirst() {
  if (!cursor_) return;
  // Rebuild first when another dataset changed the table: a rebuild puts the cursor back on the
  // current record, which would make the first fetch start from there.
  Synchronize(*this, cursor_.get());
  cursor_->Cursor = -1;
}

void TEasyDataset::InternalLast() {
  if (!cursor_) return;
  Synchronize(*this, cursor_.get());
  cursor_->Cursor = static_cast<int>(cursor_->Visible.size());
}

TGetResult TEasyDataset::GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) {
  if (!cursor_) throw EEngineError("Error in TEasyDataSet.GetRecord - no table was opened.");
  Synchronize(*this, cursor_.get());
  auto& c = *cursor_;
  const int n = static_cast<int>(c.Visible.size());
  if (n == 0) return grEOF;
  if (buffer.HasBookmark) {
    // Re-find the cursor from the record in the buffer: first where it was, else by identifier.
    const bool found = c.Cursor >= 0 && c.Cursor < n && c.Visible[static_cast<size_t>(c.Cursor)] == buffer.RecordPosition;
    if (!found) {
      const int at = VisibleFindId(buffer.RecordPosition, static_cast<int32_t>(buffer.Bookmark));
      if (at >= 0) c.Cursor = at;
    }
  }
  switch (mode) {
    case gmNext:
      if (c.Cursor >= n - 1) return grEOF;
      ++c.Cursor;
      break;
    case gmPrior:
      if (c.Cursor > n) c.Cursor = n;
      if (c.Cursor <= 0) {
        c.Cursor = -1;
        return grBOF;
      }
      --c.Cursor;
      break;
    case gmCurrent:
      if (c.Cursor < 0 || c.Cursor >= n) {
        if (doCheck) throw EEngineError("TEasyDataSet.GetRecord - No records");
        return grError;
      }
      break;
  }
  FetchAt(c.Cursor, buffer);
  c.BlobCache.clear();
  c.BlobCacheRecord = -1;
  std::fill(c.BlobDirty.begin(), c.BlobDirty.end(), false);
  return grOK;
}

const std::string* TEasyDataset::StoredBlob(const TField* field) const {
  if (!cursor_ || !HasCurrentRecord()) return nullptr;
  const int idx = field->FieldNo() - 1;
  const TRecordBuffer& b = ActiveBuffer();
  if (idx < 0 || idx >= static_cast<int>(b.Values.size())) return nullptr;
  if (!IsBlobType(field->DataType()) || !b.Values[static_cast<size_t>(idx)].IsEmpty()) return nullptr;
  // A stored BLOB value not read yet: read it once for this record.
  auto& c = *cursor_;
  if (c.BlobCacheRecord != b.RecordPosition) {
    c.BlobCache.clear();
    c.BlobCacheRecord = b.RecordPosition;
  }
  auto it = c.BlobCache.find(idx);
  if (it == c.BlobCache.end()) {
    std::string bytes;
    const int stored = columnMap_.empty() ? idx : columnMap_.at(static_cast<size_t>(idx));
    if (b.RecordPosition >= 0) c.Table->ReadBLOBValue(bytes, stored, b.RecordPosition);
    it = c.BlobCache.emplace(idx, std::move(bytes)).first;
  }
  return &it->second;
}

bool TEasyDataset::GetFieldData(const TField* field, TVariant& value) const {
  if (!cursor_ || !HasCurrentRecord()) return false;
  const int idx = field->FieldNo() - 1;
  const TRecordBuffer& b = ActiveBuffer();
  if (idx < 0 || idx >= static_cast<int>(b.Values.size())) return false;
  if (const std::string* blob = StoredBlob(field)) {
    if (blob->empty()) return false;
    value = TVariant(*blob);
    return true;
  }
  const TVariant& v = b.Values[static_cast<size_t>(idx)];
  value = v;
  return !v.IsNullOrEmpty();
}

bool TEasyDataset::FieldIsNull(const TField* field) const {
  // A stored BLOB value is looked at where it is cached, not copied out.
  if (const std::string* blob = StoredBlob(field)) return blob->empty();
  return TDataSet::FieldIsNull(field);
}

void TEasyDataset::SetFieldData(TField* field, const TVariant& value) {
  switch (State()) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue:
    case dsInternalCalc:
      break;
    default:
      throw ETblException(easy_errors::kNotEditing, "Dataset not in edit or insert mode", Name());
  }
  if (State() == dsSetKey && cursor_) {
    // Only fields of the current index belong to a key; remember how many leading ones are given.
    const std::vector<std::string> names = IndexFieldList(cursor_->CurrentIndex);
    size_t at = names.size();
    for (size_t k = 0; k < names.size(); ++k)
      if (SameName(names[k], field->FieldName())) at = k;
    if (at == names.size())
      throw ETblException(easy_errors::kNotIndexed, "Field '" + field->FieldName() + "' is not indexed and cannot be modified", Name());
    if (cursor_->EditingKey >= 0) {
      auto& key = cursor_->Keys[cursor_->EditingKey];
      key.FieldCount = std::max(key.FieldCount, static_cast<int>(at) + 1);
    }
    TDataSet::SetFieldData(field, value);
    return;
  }
  if (cursor_ && cursor_->HasIdField && field->FieldNo() == cursor_->StoredFields + 1) {
    // The identifier is the engine's; only its own copy operations write it.
    if (allowIdWrite_) TDataSet::SetFieldData(field, value);
    return;
  }
  TVariant v = value;
  // A date 0 (or a date-time on day 0) is stored as NULL.
  if (!v.IsNullOrEmpty() && (field->DataType() == ftDate || field->DataType() == ftDateTime) &&
      std::trunc(v.AsDouble()) == 0)
    v = TVariant::Null();
  TDataSet::SetFieldData(field, v);
  if (cursor_ && IsBlobType(field->DataType())) {
    const size_t idx = static_cast<size_t>(field->FieldNo() - 1);
    if (idx < cursor_->BlobDirty.size()) cursor_->BlobDirty[idx] = true;
  }
}

void TEasyDataset::DoOnNewRecord() {
  if (cursor_) std::fill(cursor_->BlobDirty.begin(), cursor_->BlobDirty.end(), false);
  CopyMasterKeys();
  TDataSet::DoOnNewRecord();
}

void TEasyDataset::InternalPost() {
  if (!GetCanModify()) throw EEngineError("Error in TEasyDataSet.InternalPost - table is read only.");
  if (!cursor_) throw EEngineError("Error in TEasyDataSet.InternalPost - table is not open.");
  if (State() != dsEdit && State() != dsInsert) throw EEngineError("Error in TEasyDataSet.InternalPost - invalid state.");
  if (!HasCurrentRecord()) throw EEngineError("Error in TEasyDataSet.InternalPost - 0 pointer to buffer.");
  TEasySession* session = TEasySessionList::Instance().GetSession(sessionName_);
  TEasySessionGuard guard(session);
  TEasyDataManager* t = cursor_->Table;
  std::lock_guard<std::recursive_mutex> g(t->Lock());
  Synchronize(*this, cursor_.get());
  CheckRequiredFields();

  const bool inserting = State() == dsInsert;
  const TRecordBuffer& b = ActiveBuffer();
  std::vector<uint8_t> image(static_cast<size_t>(t->RecordSize()));
  int32_t recNo = -1;
  bool explicitId = false;
  if (inserting) {
    t->InitRecordBuffer(image.data());
    // A copy operation keeps the identifier it wrote (one below 1 gets a new one).
    if (allowIdWrite_ && cursor_->HasIdField) {
      const TVariant& given = b.Values[static_cast<size_t>(cursor_->StoredFields)];
      const int64_t wanted = given.IsNullOrEmpty() ? 0 : given.AsInt64();
      if (wanted > INT32_MAX)
        throw EEngineError("Error in TEasyDataSet.InternalPost - record identifier " + std::to_string(wanted) +
                           " is out of range.");
      if (wanted >= 1) {
        t->SetRecordID(image.data(), static_cast<int32_t>(wanted));
        explicitId = true;
      }
    }
  } else {
    // Find the record by its identifier: another dataset may have moved it.
    recNo = b.RecordPosition;
    bool ok = recNo >= 0 && recNo < t->RecordCount();
    if (ok) {
      t->ReadRecord(recNo, image.data());
      ok = t->GetRecordID(image.data()) == b.Bookmark;
    }
    for (int32_t r = 0; !ok && r < t->RecordCount(); ++r) {
      t->ReadRecord(r, image.data());
      if (t->GetRecordID(image.data()) == b.Bookmark) {
        recNo = r;
        ok = true;
      }
    }
    if (!ok) throw EEngineError("Error in TEasyDataSet.aaWriteBLOBValue - error while detecting physical position, tPos = " +
                                std::to_string(b.RecordPosition));
    // A data statement may give the record a new identifier.
    if (allowIdWrite_ && cursor_->HasIdField) {
      const TVariant& given = b.Values[static_cast<size_t>(cursor_->StoredFields)];
      const int64_t wanted = given.IsNullOrEmpty() ? 0 : given.AsInt64();
      if (wanted > INT32_MAX)
        throw EEngineError("Error in TEasyDataSet.InternalPost - record identifier " + std::to_string(wanted) +
                           " is out of range.");
      if (wanted >= 1 && wanted != t->GetRecordID(image.data())) {
        t->SetRecordID(image.data(), static_cast<int32_t>(wanted));
        explicitId = true;
      }
    }
  }
  for (int32_t i = 0; i < cursor_->StoredFields; ++i) {
    const TFieldInfo& info = t->Field(i);
    const TVariant& v = b.Values[static_cast<size_t>(i)];
    if (IsBlobType(static_cast<TFieldType>(info.Type))) {
      if (cursor_->BlobDirty[static_cast<size_t>(i)]) t->SetFieldNull(image.data(), i, v.IsNullOrEmpty());
      continue;
    }
    WriteValue(*t, i, v, image.data());
  }

  // Unique and primary indexes: no other record may have the same key.
  const int32_t id = t->GetRecordID(image.data());
  // An identifier given to a new record must be free; one above the last identifier always is.
  bool idChecked = !explicitId || id > t->LastID();
  for (int32_t i = 0; i < t->IndexCount(); ++i) {
    const tblformat::TIndexHeader& h = t->IndexDef(i);
    const bool onId = h.FieldNumbers.size() == 1 && h.FieldNumbers[0] < 0;
    if (onId && !idChecked) {
      std::vector<int32_t> same;
      t->GetMatchedRecordsArrayInIndex(i, icoEqual, image.data(), false, false, &same);
      if (!same.empty())
        throw EDatabaseError("TEasyDataSet.InternalPost - key violation.\r\nTable name = " + Quoted(tableName_) +
                             ".\r\nUnique index name = " + Quoted(h.IndexName) + ".");
      idChecked = true;
      continue;
    }
    if (!(h.IndexOptions & (tblformat::ixPrimary | tblformat::ixUnique))) continue;
    if (inserting && onId) continue;  // a new identifier
    std::vector<int32_t> candidates;
    t->GetMatchedRecordsArrayInIndex(i, icoEqual, image.data(), false, h.CaseBit(0), &candidates);
    std::vector<uint8_t> other(static_cast<size_t>(t->RecordSize()));
    for (int32_t r : candidates) {
      if (r == recNo) continue;
      t->ReadRecord(r, other.data());
      if (t->GetRecordID(other.data()) == id && !inserting) continue;
      if (t->CompareKeys(i, image.data(), other.data()) != 0) continue;
      throw EDatabaseError("TEasyDataSet.InternalPost - key violation.\r\nTable name = " + Quoted(tableName_) +
                           ".\r\nUnique index name = " + Quoted(h.IndexName) + ".");
    }
  }

  if (!idChecked) {
    // No index on the identifier: look through the records.
    std::vector<uint8_t> other(static_cast<size_t>(t->RecordSize()));
    for (int32_t r = 0; r < t->RecordCount(); ++r) {
      t->ReadRecord(r, other.data());
      if (t->GetRecordID(other.data()) == id)
        throw EDatabaseError("TEasyDataSet.InternalPost - key violation.\r\nTable name = " + Quoted(tableName_) +
                             ".\r\nUnique index name = " + Quoted(t->Header().IDFieldName) + ".");
    }
  }
  // The list entry of an edited record leaves its place and comes back where the new key puts it.
  auto& c = *cursor_;
  const bool inPlace = VisibleInPlace();
  int oldSlot = -1;
  if (inPlace && !inserting) {
    const bool atCursor = c.Cursor >= 0 && c.Cursor < static_cast<int>(c.Visible.size()) &&
                          c.Visible[static_cast<size_t>(c.Cursor)] == recNo;
    oldSlot = atCursor ? c.Cursor : VisibleFind(recNo);
  }
  // Whether the edit leaves the record's key in the current index as it was: its entry in the
  // order stays, and so does its place in the list.
  bool sameKey = false;
  if (oldSlot >= 0 && c.CurrentIndex >= 0 && c.CurrentIndex < t->IndexCount()) {
    std::vector<uint8_t> stored(image.size());
    t->ReadRecord(recNo, stored.data());
    sameKey = t->CompareKeys(c.CurrentIndex, stored.data(), image.data()) == 0;
  }
  // The record and its BLOB values are one change: no flush falls between them.
  TEasyDataManager::TChangeUnit unit(*t);
  int32_t position;
  if (inserting) {
    position = t->AppendRecord(image.data(), cursor_->CurrentIndex);
    recNo = t->RecordCount() - 1;
  } else {
    position = t->UpdateRecord(image.data(), recNo, cursor_->CurrentIndex);
  }
  for (int32_t i = 0; i < cursor_->StoredFields; ++i) {
    if (!cursor_->BlobDirty[static_cast<size_t>(i)]) continue;
    const TVariant& v = b.Values[static_cast<size_t>(i)];
    t->WriteBLOBValue(v.IsNullOrEmpty() ? std::string() : v.AsString(), i, recNo);
  }
  unit.End();
  std::fill(cursor_->BlobDirty.begin(), cursor_->BlobDirty.end(), false);
  cursor_->BlobCache.clear();
  cursor_->BlobCacheRecord = -1;

  if (allowIdWrite_ && inserting) {
    // The copy operations only append, to a table nobody else uses: the record joins the end of
    // the list instead of a rebuild per record (the list is rebuilt when the copy is done).
    c.Positions();  // made from the list as it was, then kept up to date
    c.Visible.push_back(recNo);
    if (c.PositionOf.size() <= static_cast<size_t>(recNo)) c.PositionOf.resize(static_cast<size_t>(recNo) + 1, -1);
    c.PositionOf[static_cast<size_t>(recNo)] = static_cast<int>(c.Visible.size()) - 1;
    c.Cursor = static_cast<int>(c.Visible.size()) - 1;
    c.LastChange = t->ChangeCount();
    return;
  }

  if (inPlace && (position >= 0 || c.CurrentIndex < 0 || c.CurrentIndex >= t->IndexCount())) {
    // The list is patched: the posted record at its place in the current order when it passes
    // the conditions; the cursor on it (or nowhere when it is not visible).
    const bool passes = RecordPasses(recNo);
    c.Cursor = -1;
    if (sameKey && passes) {
      c.Cursor = oldSlot;
    } else if (oldSlot >= 0) {
      c.Visible.erase(c.Visible.begin() + oldSlot);
    }
    if (passes && !sameKey) {
      const size_t slot = VisibleSlot(recNo, position);
      c.Visible.insert(c.Visible.begin() + static_cast<std::ptrdiff_t>(slot), recNo);
      c.Cursor = static_cast<int>(slot);
    }
    if (!(sameKey && passes)) {  // an unchanged list keeps its position map
      c.PositionOf.clear();
      c.PositionsBuilt = false;
      c.PositionScans = 0;
      c.PositionsFor = t->RecordCount();
    }
    c.LastChange = t->ChangeCount();
    return;
  }

  // Rebuild and put the cursor on the posted record (or nowhere when it is not visible).
  cursor_->KeepCursor = false;
  RebuildVisible();
  cursor_->KeepCursor = true;
  auto it = std::find(cursor_->Visible.begin(), cursor_->Visible.end(), recNo);
  cursor_->Cursor = it == cursor_->Visible.end() ? -1 : static_cast<int>(it - cursor_->Visible.begin());
}

void TEasyDataset::InternalDelete() {
  if (!GetCanModify()) throw EEngineError("Error in TEasyDataSet.InternalDelete - table is read only.");
  if (!cursor_) throw EEngineError("Error in TEasyDataSet.InternalDelete - table is not open.");
  TEasySession* session = TEasySessionList::Instance().GetSession(sessionName_);
  TEasySessionGuard guard(session);
  TEasyDataManager* t = cursor_->Table;
  std::lock_guard<std::recursive_mutex> g(t->Lock());
  Synchronize(*this, cursor_.get());
  auto& c = *cursor_;
  if (c.Visible.empty()) throw EEngineError("Error in TEasyDataSet.InternalDelete - no records in table.");
  if (c.Cursor < 0 || c.Cursor >= static_cast<int>(c.Visible.size()))
    throw EEngineError("Error in TEasyDataSet.InternalDelete - no records in table.");
  const int at = c.Cursor;
  const int32_t rec = c.Visible[static_cast<size_t>(at)];
  const int32_t last = t->RecordCount() - 1;
  // The last record moves into the freed position: its list entry is renumbered where it stands.
  const bool inPlace = VisibleInPlace();
  const int lastSlot = inPlace && rec != last ? VisibleFind(last) : -1;
  t->aaDeleteRecord(rec, c.CurrentIndex);
  if (inPlace) {
    c.Visible.erase(c.Visible.begin() + at);
    if (lastSlot >= 0) {
      const size_t slot = static_cast<size_t>(lastSlot > at ? lastSlot - 1 : lastSlot);
      if (c.CurrentIndex >= 0 && c.CurrentIndex < t->IndexCount()) {
        c.Visible[slot] = rec;  // the index renumbers its entry in place too
      } else {
        // The physical order: the moved record takes its new position's place.
        c.Visible.erase(c.Visible.begin() + static_cast<std::ptrdiff_t>(slot));
        c.Visible.insert(std::lower_bound(c.Visible.begin(), c.Visible.end(), rec), rec);
      }
    }
    c.PositionOf.clear();
    c.PositionsBuilt = false;
    c.PositionScans = 0;
    c.PositionsFor = t->RecordCount();
    c.LastChange = t->ChangeCount();
  } else {
    c.KeepCursor = false;
    RebuildVisible();
    c.KeepCursor = true;
  }
  const int n = static_cast<int>(c.Visible.size());
  c.Cursor = n == 0 ? -1 : std::min(at, n - 1);
}

void TEasyDataset::InternalRefresh() {
  if (!cursor_) return;
  RebuildVisible();
}

void TEasyDataset::InternalGotoBookmark(const TBookmark& bookmark) {
  if (!cursor_) return;
  TRecordBuffer b;
  b.HasBookmark = bookmark.has_value();
  b.Bookmark = bookmark.value_or(0);
  InternalSetToRecord(b);
}

void TEasyDataset::InternalSetToRecord(const TRecordBuffer& buffer) {
  if (!cursor_ || !buffer.HasBookmark) return;
  // Positions exist only once the visible records are built.
  if (cursor_->Suspended > 0)
    throw ETblException(easy_errors::kVisibleList, "Internal engine error. Cannot create visible records list", Name());
  Synchronize(*this, cursor_.get());
  auto& c = *cursor_;
  TEasyDataManager* t = c.Table;
  std::vector<uint8_t> image(static_cast<size_t>(t->RecordSize()));
  const int n = static_cast<int>(c.Visible.size());
  if (c.Cursor >= 0 && c.Cursor < n && c.Visible[static_cast<size_t>(c.Cursor)] == buffer.RecordPosition) {
    t->ReadRecord(buffer.RecordPosition, image.data());
    if (t->GetRecordID(image.data()) == buffer.Bookmark) return;
  }
  c.Cursor = VisibleFindId(buffer.RecordPosition, static_cast<int32_t>(buffer.Bookmark));
}

int TEasyDataset::GetRecordCount() {
  TOperationScope scope(this);
  if (!cursor_) throw EEngineError("Error in TEasyDataSet.GetRecordCount - no table was opened.");
  Synchronize(*this, cursor_.get());
  return static_cast<int>(cursor_->Visible.size());
}

int TEasyDataset::GetRecNo() {
  TOperationScope scope(this);
  if (!cursor_) throw EEngineError("Error in TEasyDataSet.GetRecNo - no table was opened.");
  Synchronize(*this, cursor_.get());
  if (cursor_->Visible.empty()) return 0;
  if (State() == dsInsert) return cursor_->Table->RecordCount() + 1;
  if (!HasCurrentRecord()) return 0;
  const TRecordBuffer& b = ActiveBuffer();
  auto& c = *cursor_;
  if (c.Cursor >= 0 && c.Cursor < static_cast<int>(c.Visible.size()) &&
      c.Visible[static_cast<size_t>(c.Cursor)] == b.RecordPosition)
    return c.Cursor + 1;
  InternalSetToRecord(b);
  return c.Cursor >= 0 ? c.Cursor + 1 : 0;
}

void TEasyDataset::DoSetRecNo(int value) {
  if (cursor_) cursor_->Cursor = value - 1;
}

void TEasyDataset::SetCurrentIndex(int i) {
  if (!cursor_) return;
  if (cursor_->CurrentIndex != i) cursor_->RangeActive = false;  // a range belongs to its index
  cursor_->CurrentIndex = i;
  RebuildVisible();
}

void TEasyDataset::InternalEdit() {
  if (!cursor_) return;
  std::fill(cursor_->BlobDirty.begin(), cursor_->BlobDirty.end(), false);
  // Edit the record as it is stored now: another dataset may have posted it since it was read.
  InternalSetToRecord(ActiveBuffer());
  if (cursor_->Cursor >= 0) FetchAt(cursor_->Cursor, MutableBuffer());
}

void TEasyDataset::InternalCancel() {
  if (cursor_) std::fill(cursor_->BlobDirty.begin(), cursor_->BlobDirty.end(), false);
}
