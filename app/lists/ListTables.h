// What the list windows take of the catalogue for a collection (ActiveCollection 1, 2, 6, 9),
// and how they open an entry's editor.
#pragma once

#include <functional>

class TDataSource;
class TZovuDevir;

namespace quill {

class TCatalogue;

// The entry table (cheat, walk, konsole, own), the favourite table (favorit, favoritw,
// favoritc, favorito) and its data source of a collection; nullptr for any other code.
TZovuDevir* EntryTableOf(TCatalogue& catalogue, int activeCollection);
TZovuDevir* FavouriteTableOf(TCatalogue& catalogue, int activeCollection);
TDataSource* FavouriteSourceOf(TCatalogue& catalogue, int activeCollection);

// Opens the editor of an entry (ActiveCollection, id) modally; empty while no editor exists.
using TOpenEditor = std::function<void(int activeCollection, int id)>;

// Opens the editor when there is one, else says that there is none yet. Answers true when an
// editor was opened (and has closed again).
bool OpenEntryEditor(const TOpenEditor& openEditor, int activeCollection, int id);

// Puts table on the row whose field holds id. False when no row holds it (a row found must
// really hold the id, not merely be near it).
bool LocateId(TZovuDevir& table, const char* field, int id);

}  // namespace quill
