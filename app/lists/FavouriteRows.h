// The one place that adds and removes favourite rows. A favourite is stored twice: the entry's
// `favorit` field and a row (Titel, ID and, for the console and own collections, System) in the
// collection's favourite table (favorit, favoritw, favoritc, favorito).
//
// What stays true after every call, whatever state the tables were in and in whatever order the
// commands come: the favourite table holds exactly one row with the entry's id while the entry's
// `favorit` is 1, and none while it is anything else. Rows are matched by their own ID field
// only, so no other entry's row is touched; a row found by Locate is deleted only when its ID
// really is the entry's. An entry that is gone is reported and nothing is written in its place.
#pragma once

#include <string>

class TVariant;
class TZovuDevir;

namespace quill {

// An entry table and the favourite table of its collection.
struct TFavouriteTables {
  TZovuDevir* entry = nullptr;       // cheat, walk, konsole, own
  TZovuDevir* favourites = nullptr;  // favorit, favoritw, favoritc, favorito
  bool withSystem = false;           // favoritc and favorito also copy the entry's System
};

// The number of rows of the favourite table whose ID is id.
int FavouriteRowCount(TZovuDevir& favourites, const TVariant& id);

// Makes the favourite table hold exactly one row for the entry (favourite true) or none (false):
// a missing row is inserted with the given title and system, extra rows are deleted, a row that
// is already there is left as it is. Answers whether anything was written.
bool SyncFavouriteRow(const TFavouriteTables& tables, const TVariant& id, const std::string& title,
                      const std::string& system, bool favourite);

// For the entry that is the current record of tables.entry (an editor's entry, possibly in edit
// mode with changes of its own): writes `favorit` (1 or 0) into the record, putting it into edit
// mode when needed, and makes the favourite row agree. The entry itself is not posted: the caller
// posts it with its other changes.
void MarkCurrentEntryFavourite(const TFavouriteTables& tables, bool favourite);

enum class TFavouriteResult {
  Gone,       // no entry with that id: nothing written
  Unchanged,  // the entry and its row already were as asked
  Changed,
};

// Locates the entry by id and makes it a favourite or not: `favorit` set and posted, the
// favourite row inserted or deleted.
TFavouriteResult SetFavourite(const TFavouriteTables& tables, const TVariant& id, bool favourite);

// True when the entry's `favorit` reads 1 (NULL, 0 and any other value are not a favourite).
bool IsFavourite(const TZovuDevir& entry);

}  // namespace quill
