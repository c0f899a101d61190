// The table class TZovuDevir: index selection, master-detail and creation settings. See
// EasyTable.h.
#include "engine/EasyTable.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/tables/ETblDataManager.h"

namespace {

// Families of field types whose values compare with each other.
int TypeFamily(int type) {
  // Types are comparable when they share a number: an integer and a float field are both 1. 0
  // means no family, and MasterCondition refuses it even when both sides give 0.
  if (IsIntegerType(static_cast<TFieldType>(type)) || IsFloatType(static_cast<TFieldType>(type))) return 1;
  if (type == ftString || type == ftWideString || type == ftMemo || type == ftFmtMemo) return 2;
  if (IsDateType(static_cast<TFieldType>(type))) return 3;
  if (type == ftBoolean) return 4;
  return 0;
}

}  // namespace

TZovuDevir::TZovuDevir() : masterLink_(this) {
  // Both handlers capture this, so they are valid only while the object stays where it was made;
  // the destructor takes them off again.
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TZovuDevir::~TZovuDevir() {
  // Taken off before Close, so that a change in the master during closing cannot call back into an
  // object that is being destroyed.
  masterLink_.OnMasterChange = nullptr;
  masterLink_.OnMasterDisable = nullptr;
  try {
    Close();
  } catch (...) {
    // Closing in a destructor cannot report.
  }
}

void TZovuDevir::SetTableName(const std::string& name) {
  // The same name changes nothing and leaves an open table open. With another name the table is
  // closed first, while tableName_ still names the table being closed.
  if (name == tableName_) return;
  Close();
  tableName_ = name;
  // The restructure definitions belong to the table they were read from.
  RestructureFieldDefs().Clear();
  RestructureIndexDefs().Clear();
}

std::vector<std::string> TZovuDevir::IndexNames() {
  std::vector<std::string> names;
  for (int i = 0; i < IndexDefs().Count(); ++i) names.push_back(IndexDefs()[i].Name);
  return names;
}

TDataSource* TZovuDevir::MasterSource() const { return masterLink_.DataSource(); }

void TZovuDevir::SetMasterSource(TDataSource* source) {
  // Refuses a source that already depends on this table, since master and detail would otherwise
  // keep moving each other in a circle.
  if (source && IsLinkedTo(source)) throw EEngineError("TEasyDataSet.SetDataSource - Invalid DataSource");
  masterLink_.SetDataSource(source);
}

const std::string& TZovuDevir::MasterFields() const { return masterLink_.FieldNames(); }

void TZovuDevir::SetMasterFields(const std::string& fields) { masterLink_.SetFieldNames(fields); }

TCompressionLevel TZovuDevir::BLOBCompression() const {
  // The open table answers for itself, and only as on or off: whatever its mode, a compressed
  // table reports clDefault. The creation setting counts only while closed.
  if (TEasyDataManager* t = Table()) return t->CompressionMode() != 0 ? clDefault : clNone;
  return blobCompression_;
}

int TZovuDevir::BLOBBlockSize() const {
  if (TEasyDataManager* t = Table()) return t->BlockSize();
  return blobBlockSize_;
}

bool TZovuDevir::Encrypted() const {
  if (TEasyDataManager* t = Table()) return t->Encrypted();
  return encrypted_;
}

// For an open table the answer is derived from its index names: more than one must begin with '@'.
// One such index gives false, two give true.
bool TZovuDevir::AutoIndexes() {
  if (!Active()) return autoIndexes_;
  int count = 0;
  for (int i = 0; i < IndexDefs().Count(); ++i)
    if (!IndexDefs()[i].Name.empty() && IndexDefs()[i].Name[0] == '@') ++count;
  return Active() && count > 1;
}

bool TZovuDevir::Exists() {
  if (Table()) return TableStore(false)->FileExists(tableName_ + ".dat");
  // A closed table needs its database connected for the look into the store. The flag is raised
  // for just that long and is lowered on the normal way out and on an exception.
  SetConnectionFlag(1, true);
  bool exists = false;
  try {
    TAbstractPlainFileSystem* store = TableStore(false);
    // An in-memory dataset also sees the stored table that it would copy into memory.
    if (store && InMemoryCopy() && !store->FileExists(tableName_ + ".dat")) store = Database()->Store();
    exists = store && !tableName_.empty() && store->FileExists(tableName_ + ".dat");
  } catch (...) {
    SetConnectionFlag(1, false);
    throw;
  }
  SetConnectionFlag(1, false);
  return exists;
}

// onOpen only chooses the wording of the error. Without an open table the loop does not run, and
// the name counts as not found.
int TZovuDevir::IndexByName(const std::string& name, bool onOpen) {
  TEasyDataManager* t = Table();
  for (int32_t i = 0; t && i < t->IndexCount(); ++i)
    if (SameName(t->IndexDef(i).IndexName, name)) return i;
  if (onOpen) throw EEngineError("TEasyDataSet.InternalOpen - Invalid index name '" + name + "'");
  throw EEngineError("Error in TEasyDataSet.OpenIndex - index \"" + name + "\" not found!");
}

int TZovuDevir::IndexForFields(const std::string& fields) {
  TEasyDataManager* t = Table();
  const std::vector<std::string> wanted = SplitFieldList(fields);
  for (int32_t i = 0; t && !wanted.empty() && i < t->IndexCount(); ++i) {
    const tblformat::TIndexHeader& h = t->IndexDef(i);
    const std::vector<std::string> have = IndexFieldList(i);
    // The wanted fields need only be the leading ones: an index over a, b, c serves "a;b" but not
    // "b;c". The first index that fits, in index order, is taken.
    if (have.size() < wanted.size()) continue;
    bool same = true, allStrings = true, caseSensitive = true;
    for (size_t k = 0; k < wanted.size() && same; ++k) {
      same = SameName(have[k], wanted[k]);
      const int32_t f = h.FieldNumbers[k];
      // A negative field number stands for the record identifier, which has no stored field to ask
      // for its type.
      const int type = f < 0 ? ftAutoInc : t->Field(f).Type;
      if (type != ftString && type != ftWideString) allStrings = false;
      if (h.CaseBit(static_cast<int>(k))) caseSensitive = false;
    }
    if (!same) continue;
    // Applies only if each wanted field is text. A list that mixes text with a number accepts an
    // index that ignores case.
    if (allStrings && !caseSensitive) continue;  // text fields need a case-sensitive index
    return i;
  }
  throw EEngineError("Index for fields \"" + fields + "\" does not exist.");
}

void TZovuDevir::SelectIndexOnOpen() {
  // An index name goes before field names; if both are empty the current index stays as it is.
  if (!indexName_.empty()) {
    SetCurrentIndex(IndexByName(indexName_, true));
  } else if (!indexFieldNames_.empty()) {
    SetCurrentIndex(IndexForFields(indexFieldNames_));
  }
}

void TZovuDevir::SetIndexName(const std::string& name) {
  if (Active() && Table()) {
    if (SameName(name, indexName_) && indexFieldNames_.empty()) return;
    CheckBrowseMode();
    const int i = name.empty() ? 0 : IndexByName(name, false);  // raises before anything changes
    indexName_ = name;
    indexFieldNames_.clear();
    // An empty name asks for index 0. In a table without indexes the minimum gives -1, meaning no
    // index, which MasterCondition checks for.
    SetCurrentIndex(std::min(i, Table()->IndexCount() - 1));
    Resync();
    return;
  }
  indexName_ = name;
  indexFieldNames_.clear();
}

void TZovuDevir::SetIndexFieldNames(const std::string& names) {
  if (Active() && Table()) {
    if (names == indexFieldNames_ && indexName_.empty()) return;
    CheckBrowseMode();
    // Looked up before either property changes, so a list without a fitting index raises and
    // leaves the old choice in force. Name and field list exclude each other: setting one clears
    // the other.
    const int i = names.empty() ? 0 : IndexForFields(names);
    indexFieldNames_ = names;
    indexName_.clear();
    SetCurrentIndex(std::min(i, Table()->IndexCount() - 1));
    Resync();
    return;
  }
  indexFieldNames_ = names;
  indexName_.clear();
}

// The condition through which a detail follows its master, in the filter language:
// "([F] = value)" for each master field against the current index's field at the same place.
std::string TZovuDevir::MasterCondition() {
  TEasyDataManager* t = Table();
  // Empty text means that no restriction by the master applies: no open table, an inactive link,
  // too few index fields or types that cannot be compared.
  if (!t || !masterLink_.Active()) return {};
  const std::vector<TField*>& masters = masterLink_.Fields();
  if (masters.empty()) return {};
  const int index = CurrentIndex();
  if (index < 0) return {};
  const tblformat::TIndexHeader& h = t->IndexDef(index);
  if (h.FieldCount() < static_cast<int>(masters.size())) return {};
  const std::vector<std::string> names = IndexFieldList(index);
  std::string text;
  for (size_t i = 0; i < masters.size(); ++i) {
    const int32_t f = h.FieldNumbers[i];
    const int type = f < 0 ? ftAutoInc : t->Field(f).Type;
    if (TypeFamily(type) == 0 || TypeFamily(type) != TypeFamily(masters[i]->DataType())) return {};
    const bool quoted = type == ftString || type == ftWideString || IsDateType(static_cast<TFieldType>(type));
    std::string value = masters[i]->IsNull() ? std::string() : masters[i]->AsString();
    if (masters[i]->DataType() == ftBoolean && !masters[i]->IsNull()) value = masters[i]->AsBoolean() ? "true" : "false";
    // A key longer than the detail's field can match no stored value (never its first part).
    const int declared = f < 0 ? 0 : (type == ftString ? t->Field(f).Size - 1 : type == ftWideString ? (t->Field(f).Size - 2) / 2 : 0);
    // The declared length comes from the stored size: a string field of size 21 holds 20
    // characters, a wide one of size 22 holds 10. For a longer key the result is a contradiction
    // that no row meets, because empty text would lift the restriction and show all rows.
    if (declared > 0 && static_cast<int>(value.size()) > declared)
      return "([" + names[i] + "] IS NULL) and ([" + names[i] + "] IS NOT NULL)";
    text += i == 0 ? "([" : " and ([";
    text += names[i];
    // A NULL or empty master value selects the details whose field is NULL. With masters 5 and
    // NULL the text is "([A] = 5) and ([B] IS NULL)".
    if (value.empty() || value == "''") {
      text += i == 0 ? "] IS NULL )" : "] IS NULL)";
      continue;
    }
    text += "] = ";
    if (quoted) {
      std::string q = "'";
      for (char ch : value) {
        // Doubles each quote so that it does not end the literal: O'Brien becomes 'O''Brien'.
        if (ch == '\'') q += '\'';
        q += ch;
      }
      text += q + "'";
    } else {
      text += value;
    }
    text += ")";
  }
  return text;
}

bool TZovuDevir::MasterKeyValues(std::vector<TVariant>& values) {
  values.clear();
  // A condition that is not empty also proves that the table is open, an index is current and it
  // has a field for each master, so the lines below use them unchecked.
  if (MasterCondition().empty()) return false;
  TEasyDataManager* t = Table();
  const std::vector<TField*>& masters = masterLink_.Fields();
  const tblformat::TIndexHeader& h = t->IndexDef(CurrentIndex());
  for (size_t i = 0; i < masters.size(); ++i) {
    const int32_t f = h.FieldNumbers[i];
    const int type = f < 0 ? ftAutoInc : t->Field(f).Type;
    // Keys are given for integers only. On false the caller has to use the condition, and must not
    // use values, which may be partly filled.
    if (!IsIntegerType(static_cast<TFieldType>(type)) || !IsIntegerType(masters[i]->DataType())) return false;
    if (masters[i]->IsNull()) {
      // NULL selects the rows whose field is NULL, which sort first; the identifier is never NULL.
      if (f < 0) return false;
      values.push_back(TVariant::Null());
      continue;
    }
    const int64_t v = masters[i]->AsLargeInt();
    // Values the detail's field holds as they are; anything else is left to the condition.
    int64_t low = INT32_MIN, high = INT32_MAX;
    // Narrows the 32-bit default to what the detail's type can hold: 40000 is refused for
    // ftSmallint, whose limit is 32767, but passes for ftWord.
    if (f < 0) low = 0;
    if (type == ftSmallint) low = INT16_MIN, high = INT16_MAX;
    if (type == ftWord) low = 0, high = UINT16_MAX;
    if (type == ftLargeint) low = INT64_MIN, high = INT64_MAX;
    if (v < low || v > high) return false;
    values.push_back(TVariant(v));
  }
  return true;
}

void TZovuDevir::CopyMasterKeys() {
  if (MasterCondition().empty()) return;
  const std::vector<TField*>& masters = masterLink_.Fields();
  const std::vector<std::string> names = IndexFieldList(CurrentIndex());
  for (size_t i = 0; i < masters.size() && i < names.size(); ++i) {
    // Pairs each master with the index field at the same place, as the condition does, so a record
    // given these values belongs to the current master.
    TField* f = FindField(names[i]);
    if (!f) continue;
    if (masters[i]->IsNull()) {
      f->Clear();
    } else if (masters[i]->DataType() == ftLargeint) {
      f->SetAsLargeInt(masters[i]->AsLargeInt());
    } else {
      f->SetValue(masters[i]->Value());
    }
  }
}

void TZovuDevir::MasterChanged() {
  if (!Active() || !Table()) return;
  // The master's pending change was settled by its own browse-mode check; this detail's pending
  // change is settled by First.
  RebuildVisible();
  First();
}

// With the link inactive MasterCondition is empty, so the same rebuild lifts the master's
// restriction.
void TZovuDevir::MasterDisabled() { MasterChanged(); }


TEasyCreateSettings TZovuDevir::CreateSettings() const {
  TEasyCreateSettings settings;
  settings.Encrypted = Encrypted();
  settings.BlockSize = BLOBBlockSize();
  settings.Compressed = BLOBCompression() != clNone;
  // Only asked while closed, where the creation setting is the answer.
  settings.AutoIndexes = autoIndexes_;
  return settings;
}
