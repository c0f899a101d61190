/*
 * Maps a collection code to its entry table, favourite table and data source, and holds two
 * helpers for opening an editor and finding a row by id. An unknown code gives nullptr, which
 * callers have to test.
 */
#include "app/lists/ListTables.h"

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/platform/MessageBoxes.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;

namespace {

// The code is checked first, so TCatalogue::Collection is called with these four codes only.
const TCollectionInfo* EntryCollection(TCatalogue& catalogue, int activeCollection) {
  switch (activeCollection) {
    case sc::kPcCheats:
    case sc::kPcWalk:
    case sc::kConsole:
    case sc::kOwnBase: return &catalogue.Collection(activeCollection);
    default: return nullptr;
  }
}

}  // namespace

TZovuDevir* EntryTableOf(TCatalogue& catalogue, int activeCollection) {
  const TCollectionInfo* c = EntryCollection(catalogue, activeCollection);
  return c ? c->entry : nullptr;
}

TZovuDevir* FavouriteTableOf(TCatalogue& catalogue, int activeCollection) {
  const TCollectionInfo* c = EntryCollection(catalogue, activeCollection);
  return c ? c->favourites : nullptr;
}

TDataSource* FavouriteSourceOf(TCatalogue& catalogue, int activeCollection) {
  switch (activeCollection) {
    case sc::kPcCheats: return &catalogue.DSfavorit;
    case sc::kPcWalk: return &catalogue.DSfavoritw;
    case sc::kConsole: return &catalogue.DSfavoritc;
    case sc::kOwnBase: return &catalogue.DSfavorito;
    default: return nullptr;
  }
}

bool OpenEntryEditor(const TOpenEditor& openEditor, int activeCollection, int id) {
  // Calling an empty std::function would throw, so the user gets a message and the caller gets
  // false.
  if (!openEditor) {
    Messages().ShowMessage(QStringLiteral(" The entry editor is not available yet."));
    return false;
  }
  openEditor(activeCollection, id);
  return true;
}

// A closed table answers false without a search. After a Locate that fails the id check the cursor
// may already have moved, so on false the current row must not be used.
bool LocateId(TZovuDevir& table, const char* field, int id) {
  if (!table.Active() || !table.Locate(field, TVariant(id), 0)) return false;
  const TField* f = table.FindField(field);
  return f && !f->IsNull() && f->AsInteger() == id;
}

}  // namespace quill
