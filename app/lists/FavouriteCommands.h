// The favourite commands on a collection's browse row (the main window's grid pop-up "Favourites"
// > "Add to Favourites" / "Remove from Favourites") and from the favourites window. Each finds
// the entry by the row's id first and leaves the rows to FavouriteRows, so that a favourite row
// exists exactly while its entry's favorit is 1, whatever order the commands come in.
#pragma once

#include <optional>

#include "app/lists/FavouriteRows.h"
#include "app/lists/ListTables.h"

class TDataSet;

namespace quill {

// The page the favourites window shows first for the tab shown: 1 PC-Cheats, 2 PC-Walk,
// 3 Console, 4 Own Base; 1 for any other tab.
int FavouritesPageOf(int activeCollection);

// The entry and favourite tables of a collection (1, 2, 6, 9); empty pointers for any other code.
TFavouriteTables FavouriteTablesOf(TCatalogue& catalogue, int activeCollection);

// Whether the browse row's entry is a favourite; nothing when there is no row or its entry is
// gone. Leaves the entry table on the entry.
std::optional<bool> BrowseRowIsFavourite(TCatalogue& catalogue, int activeCollection, TDataSet& browse);

// Makes the browse row's entry a favourite, or no longer one. Adding refreshes the PC-Cheats and
// PC-Walk browse queries.
TFavouriteResult SetBrowseRowFavourite(TCatalogue& catalogue, int activeCollection, TDataSet& browse,
                                       bool favourite);

// The favourites window's remove on the current row of the collection's favourite table: the
// entry stops being a favourite; a row whose entry is gone is removed as well. An empty table
// (id 0) changes nothing.
TFavouriteResult RemoveCurrentFavourite(TCatalogue& catalogue, int activeCollection);

}  // namespace quill
