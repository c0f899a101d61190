/*
 * Takes the id from the current row of a browse query or favourites table and uses it to read or
 * change the entry's favourite state. The changing commands fetch the collection's tables, give up
 * if either is missing and leave the writing to SetFavourite. Nothing is kept between calls.
 */
#include "app/lists/FavouriteCommands.h"

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;

namespace {

// The id of a dataset's current row; 0 when there is no row or no id.
int CurrentId(TDataSet& data, const char* field) {
  // The browse commands refuse any id up to 0, so "no row" and "no id" take the same way out.
  if (!data.Active() || data.IsEmpty()) return 0;
  const TField* f = data.FindField(field);
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

}  // namespace

int FavouritesPageOf(int activeCollection) {
  switch (activeCollection) {
    case sc::kPcWalk: return 2;
    case sc::kConsole: return 3;
    case sc::kOwnBase: return 4;
    default: return 1;
  }
}

TFavouriteTables FavouriteTablesOf(TCatalogue& catalogue, int activeCollection) {
  return {EntryTableOf(catalogue, activeCollection), FavouriteTableOf(catalogue, activeCollection),
          activeCollection == sc::kConsole || activeCollection == sc::kOwnBase};
}

std::optional<bool> BrowseRowIsFavourite(TCatalogue& catalogue, int activeCollection, TDataSet& browse) {
  TZovuDevir* entry = EntryTableOf(catalogue, activeCollection);
  const int id = CurrentId(browse, sc::field::kId);
  // The order of the tests matters: the table pointer is checked before it is used, and LocateId
  // must succeed before IsFavourite reads the entry table's current record.
  if (!entry || id <= 0 || !LocateId(*entry, sc::field::kId, id)) return std::nullopt;
  return IsFavourite(*entry);
}

TFavouriteResult SetBrowseRowFavourite(TCatalogue& catalogue, int activeCollection, TDataSet& browse,
                                       bool favourite) {
  const TFavouriteTables fav = FavouriteTablesOf(catalogue, activeCollection);
  // Read before anything is written, since the refresh below may leave the browse query on another
  // row and the id is needed to find the way back.
  const int id = CurrentId(browse, sc::field::kId);
  if (!fav.entry || !fav.favourites || id <= 0) return TFavouriteResult::Gone;
  const TFavouriteResult result = SetFavourite(fav, TVariant(id), favourite);
  // Removing, or adding what was already a favourite, leaves the browse query as it is.
  if (favourite && result == TFavouriteResult::Changed &&
      (activeCollection == sc::kPcCheats || activeCollection == sc::kPcWalk)) {
    browse.Refresh();
    browse.Locate(sc::field::kId, TVariant(id), 0);
  }
  return result;
}

TFavouriteResult RemoveCurrentFavourite(TCatalogue& catalogue, int activeCollection) {
  const TFavouriteTables fav = FavouriteTablesOf(catalogue, activeCollection);
  if (!fav.entry || !fav.favourites) return TFavouriteResult::Unchanged;
  // The favourites table's id field has its own constant, kID, distinct from the kId used for
  // browse rows and entries.
  const int id = CurrentId(*fav.favourites, sc::field::kID);
  if (id == 0) return TFavouriteResult::Unchanged;
  const TFavouriteResult result = SetFavourite(fav, TVariant(id), false);
  // Changed and Unchanged are final answers. Only Gone goes on to the row left behind, and the
  // command then answers Changed if that row could be removed.
  if (result != TFavouriteResult::Gone) return result;
  // The entry was deleted while its row stayed: the row goes too, nothing else is written.
  return SyncFavouriteRow(fav, TVariant(id), std::string(), std::string(), false) ? TFavouriteResult::Changed
                                                                                   : TFavouriteResult::Gone;
}

}  // namespace quill
