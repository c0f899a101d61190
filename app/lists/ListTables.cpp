#include "app/lists/ListTables.h"

#include "app/Schema.h"
#include "app/platform/MessageBoxes.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;

TZovuDevir* TListTables::EntryTable(int activeCollection) const {
  switch (activeCollection) {
    case sc::kPcCheats: return cheat;
    case sc::kPcWalk: return walk;
    case sc::kConsole: return konsole;
    case sc::kOwnBase: return own;
    default: return nullptr;
  }
}

TZovuDevir* TListTables::FavouriteTable(int activeCollection) const {
  switch (activeCollection) {
    case sc::kPcCheats: return favorit;
    case sc::kPcWalk: return favoritw;
    case sc::kConsole: return favoritc;
    case sc::kOwnBase: return favorito;
    default: return nullptr;
  }
}

TDataSource* TListTables::FavouriteSource(int activeCollection) const {
  switch (activeCollection) {
    case sc::kPcCheats: return favoritSource;
    case sc::kPcWalk: return favoritwSource;
    case sc::kConsole: return favoritcSource;
    case sc::kOwnBase: return favoritoSource;
    default: return nullptr;
  }
}

bool OpenEntryEditor(const TOpenEditor& openEditor, int activeCollection, int id) {
  if (!openEditor) {
    Messages().ShowMessage(QStringLiteral(" The entry editor is not available yet."));
    return false;
  }
  openEditor(activeCollection, id);
  return true;
}

bool LocateId(TZovuDevir& table, const char* field, int id) {
  if (!table.Active() || !table.Locate(field, TVariant(id), 0)) return false;
  const TField* f = table.FindField(field);
  return f && !f->IsNull() && f->AsInteger() == id;
}

}  // namespace quill
