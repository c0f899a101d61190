// The rows the own base receives from elsewhere: an entry of the PC-cheats, walkthrough or
// console collection copied into it, a clone of one of its own entries, and every own entry of
// an earlier edition's catalogue taken over. Widget-free; the copy, clone and import windows are
// thin over it.
//
// What stays true:
//  - a copied or imported row carries the fields of its source that belong to the own base
//    (title, text, system, kind, and for cheats developer, home page, year and rating); its
//    date is today, its view counter 0, its flags "No" and it is no favourite;
//  - a copy over an existing own row (same title, same system, compared exactly) keeps that
//    row's notes, pictures, files and favourite: its Yes/No flags are recomputed from its detail
//    rows and its favourite mark is left as it is, so flags and favourites never disagree;
//  - an earlier edition's catalogue is outside input: it is opened read-only, only when it is an
//    existing regular file that is not the current catalogue; a missing file creates nothing;
//    every row appended before a failure stays, and the failure is reported;
//  - every write ends with one commit of the catalogue.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDataSet;
class TZovuDevir;

namespace quill {

class TCatalogue;

// The own base's system value for a copied entry: "PC" for PC cheats, "Walk" for walkthroughs,
// the entry's System for console cheats.
std::string OwnSystemOf(int sourceCollection, TDataSet& source);

// The id of the first own row whose Titel and System equal title and system exactly (case
// included); 0 when there is none. Moves the own table.
std::int64_t FindOwnCopy(TZovuDevir& own, const std::string& title, const std::string& system);

// Writes the current row of the source collection's entry table into the own base: over the own
// row overwriteId when it is above 0 (and still there), else as a new row; posts and commits.
// Answers the id of the row written.
std::int64_t CopyToOwnBase(TCatalogue& catalogue, int sourceCollection, std::int64_t overwriteId);

// (Titel, System) of every own row whose Titel equals title exactly, in the table's order. Read
// through a dataset of its own: the catalogue's own table does not move.
std::vector<std::pair<std::string, std::string>> OwnRowsTitled(const std::string& title);

// Appends a clone of the own entry that is the current row of ownsql (title, text, system and
// kind; today's date, flags "No", counters 0), posts and commits. False, writing nothing, when
// ownsql stands on no row with a title.
bool CloneOwnEntry(TCatalogue& catalogue);

// The outcome of taking over an earlier edition's own base.
struct TImportResult {
  int appended = 0;  // rows appended to the own base (they stay, also after a failure)
  bool fileFound = false;  // the earlier catalogue's file exists as a regular file
  bool opened = false;     // its own table was opened
  QString error;     // empty when every row was taken over
};

// Appends every own row of the catalogue file `fileName` (opened read-only with `password`
// through a second database object) to the current own base, in the earlier table's order, with
// rate 0 and today's date; commits what was appended, also after a failure. progress receives
// the status texts "Load Base...", "Load Own Base..." and "Copy Own Base...".
TImportResult ImportOwnBase(TCatalogue& catalogue, const QString& fileName, const std::string& password,
                            const std::function<void(const char* status)>& progress = {});

// The own-base query shows the whole own base again: "Select * from own order by titel".
void ResetOwnBaseList(TCatalogue& catalogue);

}  // namespace quill
