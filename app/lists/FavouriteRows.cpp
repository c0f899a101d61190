/*
 * Keeps an entry's favourite flag and its row in the favourite table in step. SetFavourite looks
 * the entry up by id and writes the flag itself, while MarkCurrentEntryFavourite works on the
 * record that is already current and leaves the posting to its caller. Both pass the row work to
 * SyncFavouriteRow first and compare and set the flag afterwards. Counting and finding rows moves
 * the favourite table's cursor.
 */
#include "app/lists/FavouriteRows.h"

#include "app/catalogue/Schema.h"
#include "app/data/RowWrite.h"
#include "engine/EDataSet.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;

namespace {

// Checks the record a Locate stopped on against the id itself. A missing or NULL field is no
// match, so NULL can't pass for id 0.
bool RowHasId(const TDataSet& table, const char* field, const TVariant& id) {
  const TField* f = table.FindField(field);
  return f && !f->IsNull() && f->AsLargeInt() == id.AsInt64();
}

// Puts the table on its next row (from the first) whose ID is id; false when there is none.
bool FindRow(TZovuDevir& favourites, const TVariant& id) {
  return favourites.Locate(sc::field::kID, id, 0) && RowHasId(favourites, sc::field::kID, id);
}

void InsertRow(TZovuDevir& favourites, const TVariant& id, const std::string& title, const std::string& system,
               bool withSystem) {
  favourites.Insert();
  WriteRow(favourites, [&] {
    favourites.FieldByName(sc::field::kTitel)->SetAsString(title);
    if (withSystem) favourites.FieldByName(sc::field::kSystem)->SetAsString(system);
    favourites.FieldByName(sc::field::kID)->SetAsLargeInt(id.AsInt64());
  });
}

std::string FieldText(const TDataSet& table, const char* field) {
  const TField* f = table.FindField(field);
  return f ? f->AsString() : std::string();
}

}  // namespace

bool IsFavourite(const TZovuDevir& entry) {
  const TField* f = entry.FindField(sc::field::kFavorit);
  return f && !f->IsNull() && f->AsLargeInt() == 1;
}

// Walks the whole table and leaves it past the last row, so the row to delete has to be located
// again after each count.
int FavouriteRowCount(TZovuDevir& favourites, const TVariant& id) {
  int n = 0;
  for (favourites.First(); !favourites.Eof(); favourites.Next())
    if (RowHasId(favourites, sc::field::kID, id)) ++n;
  return n;
}

bool SyncFavouriteRow(const TFavouriteTables& tables, const TVariant& id, const std::string& title,
                      const std::string& system, bool favourite) {
  TZovuDevir& favourites = *tables.favourites;
  favourites.CheckBrowseMode();
  bool wrote = false;
  // With favourite true and three rows of this id, two passes bring the count down to 1, FindRow
  // then succeeds and nothing is inserted. With no such row the loop body is skipped and one row
  // is inserted.
  const int keep = favourite ? 1 : 0;
  // Each pass deletes one row, so the loop ends after at most as many passes as there are rows.
  for (int left = favourites.RecordCount(); left >= 0 && FavouriteRowCount(favourites, id) > keep; --left) {
    if (!FindRow(favourites, id)) break;
    favourites.Delete();
    wrote = true;
  }
  if (favourite && !FindRow(favourites, id)) {
    InsertRow(favourites, id, title, system, tables.withSystem);
    wrote = true;
  }
  return wrote;
}

void MarkCurrentEntryFavourite(const TFavouriteTables& tables, bool favourite) {
  TZovuDevir& entry = *tables.entry;
  const TVariant id = entry.FieldByName(sc::field::kId)->Value();
  SyncFavouriteRow(tables, id, FieldText(entry, sc::field::kTitel),
                   tables.withSystem ? FieldText(entry, sc::field::kSystem) : std::string(), favourite);
  if (IsFavourite(entry) != favourite || entry.FieldByName(sc::field::kFavorit)->IsNull()) {
    // An editor's record may already be in edit or insert mode with changes of its own, so Edit is
    // called for other states only.
    if (entry.State() != dsEdit && entry.State() != dsInsert) entry.Edit();
    entry.FieldByName(sc::field::kFavorit)->SetAsInteger(favourite ? 1 : 0);
  }
}

TFavouriteResult SetFavourite(const TFavouriteTables& tables, const TVariant& id, bool favourite) {
  TZovuDevir& entry = *tables.entry;
  entry.CheckBrowseMode();
  if (!entry.Locate(sc::field::kId, id, 0) || !RowHasId(entry, sc::field::kId, id)) return TFavouriteResult::Gone;
  const bool rowsChanged =
      SyncFavouriteRow(tables, id, FieldText(entry, sc::field::kTitel),
                       tables.withSystem ? FieldText(entry, sc::field::kSystem) : std::string(), favourite);
  bool entryChanged = false;
  // The NULL test matters when favourite is false: NULL already reads as not a favourite, yet it
  // is replaced by 0 and the answer is Changed. A stored 0 is left alone.
  if (IsFavourite(entry) != favourite || entry.FieldByName(sc::field::kFavorit)->IsNull()) {
    entry.Edit();
    WriteRow(entry, [&] { entry.FieldByName(sc::field::kFavorit)->SetAsInteger(favourite ? 1 : 0); });
    entryChanged = true;
  }
  return rowsChanged || entryChanged ? TFavouriteResult::Changed : TFavouriteResult::Unchanged;
}

}  // namespace quill
