// What the list windows need of the catalogue: the four entry tables, the favourite tables with
// their data sources, and the database name their own queries use.
#pragma once

#include <functional>
#include <string>

class TDataSource;
class TZovuDevir;

namespace quill {

struct TListTables {
  TZovuDevir* cheat = nullptr;
  TZovuDevir* walk = nullptr;
  TZovuDevir* konsole = nullptr;
  TZovuDevir* own = nullptr;
  TZovuDevir* favorit = nullptr;
  TZovuDevir* favoritw = nullptr;
  TZovuDevir* favoritc = nullptr;
  TZovuDevir* favorito = nullptr;
  TDataSource* favoritSource = nullptr;
  TDataSource* favoritwSource = nullptr;
  TDataSource* favoritcSource = nullptr;
  TDataSource* favoritoSource = nullptr;
  std::string databaseName = "quillrun";

  // By ActiveCollection (1, 2, 6, 9); nullptr for any other code.
  TZovuDevir* EntryTable(int activeCollection) const;
  TZovuDevir* FavouriteTable(int activeCollection) const;
  TDataSource* FavouriteSource(int activeCollection) const;
};

// Opens the editor of an entry (ActiveCollection, id) modally; empty while no editor exists.
using TOpenEditor = std::function<void(int activeCollection, int id)>;

// Opens the editor when there is one, else says that there is none yet. Answers true when an
// editor was opened (and has closed again).
bool OpenEntryEditor(const TOpenEditor& openEditor, int activeCollection, int id);

// Puts table on the row whose field holds id. False, leaving nothing found, when no row holds
// it (a row found must really hold the id, not merely be near it).
bool LocateId(TZovuDevir& table, const char* field, int id);

}  // namespace quill
