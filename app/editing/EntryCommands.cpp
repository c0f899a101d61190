#include "app/editing/EntryCommands.h"

#include <algorithm>

#include "app/catalogue/Schema.h"
#include "app/browse/TitleFilter.h"
#include "app/platform/MessageBoxes.h"
#include "app/platform/TextCodec.h"
#include "engine/EDataSet.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;

namespace {

bool SameId(TDataSet& table, const char* field, const TVariant& id) {
  const TField* f = table.FindField(field);
  return f && !f->IsNull() && f->AsLargeInt() == id.AsInt64();
}

// Deletes every row of table whose field holds id; a row found by Locate is deleted only when
// its own field really holds the id.
void DeleteRowsWithId(TZovuDevir* table, const char* field, const TVariant& id) {
  if (!table || !table->Active()) return;
  // Each pass deletes one row, so the loop ends after as many passes as there are rows.
  for (int left = table->RecordCount(); left >= 0; --left) {
    if (!table->Locate(field, id, 0) || !SameId(*table, field, id)) return;
    table->Delete();
  }
}

}  // namespace

QString DeleteQuestion(int activeCollection, const QString& title) {
  const char* what = activeCollection == sc::kPcWalk ? "Delete selected Walkthrough?"
                     : activeCollection == sc::kLinks ? "Delete selected Url?"
                                                      : "Delete selected Cheat?";
  return QLatin1String(what) + QLatin1Char('\r') + SqlStringLiteral(title);
}

bool DeleteEntryCascade(const TEntryTables& tables, const TVariant& id) {
  TZovuDevir& entry = *tables.entry;
  if (!entry.Active() || !entry.Locate(sc::field::kId, id, 0) || !SameId(entry, sc::field::kId, id)) return false;
  DeleteRowsWithId(tables.pictures, sc::field::kID, id);
  DeleteRowsWithId(tables.files, sc::field::kId, id);
  DeleteRowsWithId(tables.favourites, sc::field::kID, id);
  // The detail deletes may have moved the entry table: find the entry again before deleting it.
  if (!entry.Locate(sc::field::kId, id, 0) || !SameId(entry, sc::field::kId, id)) return false;
  entry.Delete();
  return true;
}

TDeleteResult DeleteCurrentEntry(int activeCollection, TDataSet& browse, const TEntryTables& tables) {
  if (!browse.Active() || browse.IsEmpty()) return TDeleteResult::NoRow;
  const TField* idField = browse.FindField(sc::field::kId);
  if (!idField || idField->IsNull() || idField->AsLargeInt() <= 0) return TDeleteResult::NoRow;
  const TVariant id = idField->Value();
  const int recNo = browse.RecNo();
  const TField* titleField = browse.FindField(sc::field::kTitel);
  const QString title = titleField ? FromWindows1252(titleField->AsString()) : QString();
  if (!Messages().AskYesNo(DeleteQuestion(activeCollection, title))) return TDeleteResult::Declined;

  const bool deleted = DeleteEntryCascade(tables, id);
  tables.entry->Refresh();
  browse.Refresh();
  const int count = browse.RecordCount();
  if (count > 0) browse.SetRecNo(std::clamp(recNo, 1, count));
  return deleted ? TDeleteResult::Deleted : TDeleteResult::Gone;
}

QString OnlinePageAddress(const QString& site, int onlineKind, const QString& seite) {
  const char* folder = nullptr;
  switch (onlineKind) {
    case 1: folder = "/files/"; break;
    case 2: folder = "/wfiles/"; break;
    case 3: folder = "/cfiles/"; break;
    default: return {};
  }
  return site + QLatin1String(folder) + seite;
}

}  // namespace quill
