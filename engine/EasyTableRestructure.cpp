// The table operations that copy records into a new structure: TZovuDevir::ImportTable and
// TZovuDevir::RestructureTable. See EasyTable.h.
#include "engine/EasyTable.h"

#include <algorithm>

#include "engine/EasyTableHandles.h"
#include "engine/tables/ETblDataManager.h"

using easy_tables::TableBusy;

namespace {

// A dataset on another table of the same database as ds (same session, location and memory mode).
void SameDatabase(const TEasyDataset& ds, TZovuDevir& other, const std::string& table) {
  other.SetSessionName(ds.SessionName());
  if (!ds.DatabaseFileName().empty()) {
    other.SetDatabaseFileName(ds.DatabaseFileName());
  } else {
    other.SetDatabaseName(ds.DatabaseName());
  }
  other.SetInMemory(ds.InMemory());
  other.SetTableName(table);
}

// The names of the indexes that a new table with these fields makes by itself.
std::vector<std::string> AutomaticIndexNames(const TFieldDefs& fields, bool perField) {
  std::vector<std::string> names;
  for (int i = 0; i < fields.Count(); ++i) {
    const TFieldDef& d = fields[i];
    if (d.DataType == ftAutoInc) {
      names.push_back("@" + d.Name);
      break;
    }
  }
  if (!perField) return names;
  bool idSeen = false;
  for (int i = 0; i < fields.Count(); ++i) {
    const TFieldDef& d = fields[i];
    if (d.DataType == ftAutoInc && !idSeen) {
      idSeen = true;
      continue;
    }
    const int type = d.DataType == ftAutoInc ? ftInteger : d.DataType;
    if (!tblformat::IsIndexableType(type)) continue;
    names.push_back("@" + d.Name);
    if (type == ftString || type == ftWideString) names.push_back("@@" + d.Name);
  }
  return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); });
}

// Whether every field of an index field list is among the fields.
bool FieldsPresent(const std::string& list, const TFieldDefs& fields) {
  for (const std::string& name : SplitFieldList(list))
    if (fields.IndexOf(name) < 0) return false;
  return true;
}

void CopyIndexDef(const TIndexDef& from, TIndexDefs& to) {
  TIndexDef& d = to.Add(from.Name, from.Fields, from.Options);
  d.DescFields = from.DescFields;
  d.CaseInsFields = from.CaseInsFields;
}

// A graphic value as the platform's picture fields store it: a 10-byte prefix 1, 0, 0, 1, four
// bytes, "BM".
bool IsStreamGraphic(const std::string& v) {
  return v.size() >= 10 && v[0] == 1 && v[1] == 0 && v[2] == 0 && v[3] == 1 && v[8] == 'B' && v[9] == 'M';
}

// Progress in whole percent, reported only when it changes.
class TProgress {
 public:
  TProgress(TEasyDataset& ds, TaaProgressPhase phase, int total) : ds_(ds), phase_(phase), total_(total) {}
  void Report(int done) {
    if (!ds_.OnProgress) return;
    const int percent = total_ <= 0 ? 100 : static_cast<int>(int64_t(done) * 100 / total_);
    if (percent == last_) return;
    last_ = percent;
    ds_.OnProgress(ds_, phase_, percent);
  }

 private:
  TEasyDataset& ds_;
  TaaProgressPhase phase_;
  int total_;
  int last_ = -1;
};

// Fills the active record of target from the current record of source over the field pairs.
void CopyFieldValues(const std::vector<std::pair<TField*, TField*>>& pairs) {
  for (const auto& [from, to] : pairs) {
    if (from->IsNull()) continue;
    TVariant v = from->Value();
    // Large integers and identifiers keep their full value; everything else converts by the
    // target field's type.
    if (IsIntegerType(from->DataType())) v = TVariant(from->AsLargeInt());
    to->SetValue(v);
  }
}

}  // namespace

bool TZovuDevir::ImportTable(TDataSource* source, const TIndexDefs* indexDefs, std::string& message) {
  TOperationScope scope(this);
  message.clear();
  if (!source) throw EEngineError("Error in TEasyDataset.ImportTable - dataSource 0 pointer.");
  TDataSet* src = source->DataSet();
  if (!src) throw EEngineError("Error in TEasyDataset.ImportTable - dataSet 0 pointer.");
  if (src == this) throw EEngineError("Error in TEasyDataset.ImportTable - a table cannot import itself.");
  if (Active()) throw EEngineError("Error in TEasyDataset.InternalImportTable - table is opened.");
  const bool sourceWasOpen = src->Active();
  if (!sourceWasOpen) src->Open();
  bool ok = true;
  SetConnectionFlag(1, true);
  try {
    TAbstractPlainFileSystem* store = TableStore(false);
    if (!store) throw EEngineError("TEasyDataset.OpenTable - error.");
    if (TableBusy(store, tableName_))
      throw EEngineError("TEasyDataSet.InternalImportTable - Table is busy, table " + tableName_);
    if (src->FieldCount() == 0) throw EEngineError("Error in TEasyDataset.ImportTable - dataSet.FieldDefs 0 pointer.");

    // 1. Field definitions from the source's fields, in order.
    FieldDefs().Clear();
    IndexDefs().Clear();
    std::vector<std::string> skipped;
    std::vector<TField*> sourceFields;
    src->First();
    for (int i = 0; i < src->FieldCount(); ++i) {
      TField* f = src->Fields()[i];
      if (f->FieldKind() != fkData) continue;
      std::string name = f->FieldName();
      if (name.size() > 253) {
        name.resize(253);
        message += "Field name longer than 253 chars is not supported! FieldName = " + name + " is truncated.\r\n";
      }
      TFieldType type = f->DataType();
      int size = 0;
      switch (type) {
        case ftString: case ftWideString: case ftBytes: size = f->Size(); break;
        case ftFloat: case ftCurrency: size = f->Size(); break;
        case ftBCD: type = ftFloat; break;
        case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftLargeint: case ftDate: case ftTime:
        case ftDateTime: case ftAutoInc: case ftFmtMemo: case ftGraphic:
          break;
        case ftBlob: case ftMemo:
          // A picture in the first record makes the field a picture field.
          if (!src->IsEmpty() && IsStreamGraphic(f->AsString())) type = ftGraphic;
          break;
        default:
          skipped.push_back(f->FieldName());
          ok = false;
          message += "Field type not supported! FieldName = " + f->FieldName() + ". Field skipped.\r\n";
          continue;
      }
      FieldDefs().Add(name, type, size, f->Required());
      sourceFields.push_back(f);
    }
    if (FieldDefs().Count() == 0) {
      message += "All fields in table were skipped, so table is also skipped.\r\n";
      throw EEngineError("Cannot create table without fields");
    }
    // 2. Index definitions, without those over skipped fields and those the table makes itself.
    if (indexDefs) {
      const std::vector<std::string> automatic = AutomaticIndexNames(FieldDefs(), AutoIndexes());
      for (int i = 0; i < indexDefs->Count(); ++i) {
        const TIndexDef& d = (*indexDefs)[i];
        bool usesSkipped = false;
        for (const std::string& n : SplitFieldList(d.Fields)) usesSkipped = usesSkipped || Contains(skipped, n);
        if (usesSkipped) {
          ok = false;
          message += "Index contains skipped field! IndexName = " + d.Name + ". Index skipped.\r\n";
          continue;
        }
        if (Contains(automatic, d.Name)) continue;
        CopyIndexDef(d, IndexDefs());
      }
    }
    // 3. Create and open.
    try {
      CreateTable();
    } catch (const std::exception&) {
      message += "Table cannot be created!\r\n";
      SetConnectionFlag(1, false);
      if (!sourceWasOpen) src->Close();
      return false;
    }
    try {
      Open();
    } catch (const std::exception&) {
      message += "Table cannot be opened!\r\n";
      SetConnectionFlag(1, false);
      if (!sourceWasOpen) src->Close();
      return false;
    }
    // 4. Copy. The source's AutoInc value becomes the record's identifier; the table's last
    // identifier only grows, whatever order the records come in.
    std::vector<std::pair<TField*, TField*>> pairs;
    for (TField* f : sourceFields) {
      TField* to = FieldDefs().Count() > 0 ? FindField(f->FieldName().substr(0, 253)) : nullptr;
      if (to) pairs.push_back({f, to});
    }
    TProgress progress(*this, aappImport, src->RecordCount());
    int done = 0;
    allowIdWrite_ = true;
    try {
      for (src->First(); !src->Eof(); src->Next()) {
        progress.Report(done);
        ++done;
        Append();
        try {
          CopyFieldValues(pairs);
          Post();
        } catch (const std::exception&) {
          ok = false;
          message += "Insert records error, record number = !" + std::to_string(done) + "\r\n";
          try {
            Post();
          } catch (const std::exception&) {
            Cancel();
          }
        }
      }
    } catch (...) {
      allowIdWrite_ = false;
      throw;
    }
    allowIdWrite_ = false;
    progress.Report(done);
    if (OnProgress) OnProgress(*this, aappImport, 100);
    Close();
  } catch (...) {
    allowIdWrite_ = false;
    try {
      Close();
    } catch (...) {
    }
    SetConnectionFlag(1, false);
    if (!sourceWasOpen) src->Close();
    throw;
  }
  SetConnectionFlag(1, false);
  if (!sourceWasOpen) src->Close();
  return ok;
}

void TZovuDevir::RestructureTable(bool encrypted, const std::string& password, TCompressionLevel compression,
                                  int blockSize) {
  TOperationScope scope(this);
  if (Active()) throw EEngineError("Error in TEasyDataset.InternalRestructureTable - table is opened.");
  SetConnectionFlag(1, true);
  try {
    TAbstractPlainFileSystem* store = TableStore(true);
    if (!store) throw EEngineError("TEasyDataset.OpenTable - error.");
    if (TableBusy(store, tableName_))
      throw EEngineError("TEasyDataSet.InternalRestructureTable - Table is busy, table " + tableName_);
    if (tableName_.empty() || !store->FileExists(tableName_ + ".dat"))
      throw EEngineError("TEasyDataset.OpenTable - table \"" + tableName_ + "\" does not exist.");
    auto freeName = [&](const std::string& base) {
      std::string name = base;
      for (int i = 0; store->FileExists(name + ".dat") || store->FileExists(name + ".idx"); ++i)
        name = base + std::to_string(i);
      return name;
    };
    const std::string work = freeName(tableName_ + "_restructure");
    const std::string backup = freeName(tableName_ + "_backup");

    // The table is only read: it stays as it is until the new one is complete.
    TZovuDevir old;
    SameDatabase(*this, old, tableName_);
    old.SetPassword(Password());
    old.SetReadOnly(true);
    old.Open();
    const bool given = RestructureFieldDefs().Count() > 0;
    const TFieldDefs fields = given ? RestructureFieldDefs() : old.RestructureFieldDefs();
    const TIndexDefs indexes = given ? RestructureIndexDefs() : old.RestructureIndexDefs();

    // The new structure: every index is kept (the automatic ones of the new table are made by the
    // table itself); an index over a field that is gone goes with it.
    TZovuDevir next;
    SameDatabase(*this, next, work);
    for (int i = 0; i < fields.Count(); ++i)
      next.FieldDefs().Add(fields[i].Name, fields[i].DataType, fields[i].Size, fields[i].Required);
    const std::vector<std::string> automatic = AutomaticIndexNames(fields, autoIndexes_);
    for (int i = 0; i < indexes.Count(); ++i) {
      const TIndexDef& d = indexes[i];
      if (Contains(automatic, d.Name) || !FieldsPresent(d.Fields, fields)) continue;
      CopyIndexDef(d, next.IndexDefs());
    }
    next.SetEncrypted(encrypted);
    next.SetPassword(password);
    next.SetBLOBCompression(compression);
    next.SetBLOBBlockSize(blockSize);
    next.SetAutoIndexes(autoIndexes_);

    // Whatever is found under the work name when giving up is ours: the name was free.
    bool created = true;
    auto abandon = [&] {
      try {
        next.Close();
      } catch (...) {
      }
      try {
        old.Close();
      } catch (...) {
      }
      if (created) {
        try {
          TEasyDataManager doomed(store, work);
          doomed.DeleteTable();
        } catch (...) {
        }
      }
    };
    try {
      next.CreateTable();
      next.Open();
    } catch (const std::exception& e) {
      abandon();
      throw EEngineError(std::string("Error in TEasyDataset.RestructureTable - ") + e.what());
    }
    try {
      // Each field goes to the new field of its name, or to the new field at its position when
      // that one took a new name (a name the table does not have) and keeps the type.
      std::vector<std::pair<TField*, TField*>> pairs;
      for (int i = 0; i < old.FieldCount(); ++i) {
        TField* from = old.Fields()[i];
        TField* to = next.FindField(from->FieldName());
        if (!to && i < next.FieldCount()) {
          TField* candidate = next.Fields()[i];
          if (!old.FindField(candidate->FieldName()) && candidate->DataType() == from->DataType()) to = candidate;
        }
        if (to) pairs.push_back({from, to});
      }
      TProgress progress(*this, aappRestructure, old.RecordCount());
      int done = 0;
      next.allowIdWrite_ = true;
      for (old.First(); !old.Eof(); old.Next()) {
        progress.Report(done++);
        next.Append();
        CopyFieldValues(pairs);
        next.Post();
      }
      next.allowIdWrite_ = false;
      // Closing writes the new table out: a failure to write shows here, before any rename.
      next.Close();
      old.Close();
    } catch (const std::exception& e) {
      abandon();
      throw EEngineError(std::string("Error in TEasyDataset.RestructureTable - error while saving data. Restructure aborted. ") +
                         e.what());
    }

    // The swap: the table steps aside under the backup name, the new one takes its name, the
    // backup goes. Should the new table not take the name, the table gets its name back.
    {
      TEasyDataManager current(store, tableName_);
      try {
        current.RenameTable(backup);
      } catch (const std::exception& e) {
        try {
          current.RenameTable(tableName_);
        } catch (...) {
        }
        abandon();
        throw EEngineError(std::string("Error in TEasyDataset.RestructureTable - ") + e.what());
      }
      TEasyDataManager done(store, work);
      try {
        done.RenameTable(tableName_);
      } catch (const std::exception& e) {
        try {
          done.RenameTable(work);
        } catch (...) {
        }
        try {
          current.RenameTable(tableName_);
        } catch (...) {
        }
        abandon();
        throw EEngineError(std::string("Error in TEasyDataset.RestructureTable - ") + e.what());
      }
      try {
        TEasyDataManager doomed(store, backup);
        doomed.DeleteTable();
      } catch (...) {
        // The table is restructured; a backup that cannot be deleted stays beside it.
      }
    }
    FieldDefs() = fields;
    IndexDefs() = next.IndexDefs();
    if (OnProgress) OnProgress(*this, aappRestructure, 100);
  } catch (...) {
    SetConnectionFlag(1, false);
    throw;
  }
  SetConnectionFlag(1, false);
}
