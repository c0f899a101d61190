/*
 * Holds the constant tables that make one editor class serve four collections, and the lookups
 * that hand them out. EditorTraits picks a row by collection number, and that row points to the
 * field list of its entry table. The flag functions turn the row's infoFlags into a heading and a
 * field name, while the year and system lists are handed out separately. All results refer to
 * constant data, so callers keep no copies and free nothing.
 */
#include "app/editing/EditorTraits.h"

#include "app/catalogue/Schema.h"

namespace quill {

namespace {

namespace f = schema::field;

// PC cheats and walkthroughs share this list. It has no System or Art, which fits the false
// hasKindAndSystem in both rows.
constexpr const char* kPcFields[] = {f::kTitel,    f::kText,     f::kDevel,       f::kDevurl, f::kYear,
                                     f::kADate,    f::kUDate,    f::kEDate,       f::kFlag,   f::kSeite,
                                     f::kNoteflag, f::kFileflag, f::kGraphicflag, f::kFavorit, f::kRate,
                                     f::kWieoft,   f::kId};
constexpr const char* kKonsoleFields[] = {f::kTitel,    f::kText,     f::kDevel,       f::kDevurl,  f::kYear,
                                          f::kADate,    f::kUDate,    f::kEDate,       f::kFlag,    f::kSeite,
                                          f::kNoteflag, f::kFileflag, f::kGraphicflag, f::kFavorit, f::kRate,
                                          f::kWieoft,   f::kSystem,   f::kArt,         f::kId};
// Leaves out UDate, Flag and Seite. The own base's row must therefore keep hasUpdateDate and
// hasOnlineVersion false.
constexpr const char* kOwnFields[] = {f::kTitel,    f::kText,     f::kDevel,       f::kDevurl,  f::kYear,
                                      f::kADate,    f::kEDate,    f::kNoteflag,    f::kFileflag, f::kGraphicflag,
                                      f::kFavorit,  f::kRate,     f::kWieoft,      f::kSystem,  f::kArt,
                                      f::kId};

using I = TInfoFlag;

// The values are matched to TEditorTraits by position. Many neighbours are plain bools or ints, so
// a swapped pair still compiles; a new member needs its value at the same place in all four rows.
// The flag order differs on purpose between rows: the first two show Files before Pic, the last
// two Pic before Files. An empty export suffix goes with exportWithSystem being true.
const TEditorTraits kTraits[] = {
    {1, "Teditpc", {"cheat", "lager", "lagerf", "favorit"}, false, 1, 1, 1,
     "Quillrun 2007 - Edit PC Cheats - ", "Cheats", "Gamelinks", "Cheat Date", {I::Note, I::Files, I::Pic},
     true, false, "-pccheat", "CheatUpdate for - ", false, false, false, true, true, true, false, true,
     "Tshowpic", "Screenshot", true, kPcFields},
    {2, "TEditwalk", {"walk", "lagerw", "lagerwf", "favoritw"}, false, 2, 2, 2,
     "Quillrun 2007 - Edit Walkthrough - ", "Walkthrough", "Links", "Walk Date", {I::Note, I::Files, I::Pic},
     true, false, "-walkthr", "WalkUpdate for - ", false, false, false, true, true, false, false, false,
     "Tshowpicw", "Walkthrough Picture", false, kPcFields},
    {6, "TEditkon", {"konsole", "lagerk", "lagerkf", "favoritc"}, true, 3, 3, 3,
     "Quillrun 2007 - Edit Console Cheat - ", "Cheats", "Links", "Cheat Date", {I::Note, I::Pic, I::Files},
     true, true, "", "CheatUpdate for - ", true, true, false, true, true, false, true, false,
     "Tshowpick", "Game Picture", true, kKonsoleFields},
    {9, "TEditown", {"own", "lagero", "lagerof", "favorito"}, true, 4, 4, 0,
     "Quillrun 2007 - Edit Own Cheat - ", "Cheats", "Links", "Cheat Date", {I::Note, I::Pic, I::Files},
     false, true, "", "CheatUpdate for - ", true, true, true, false, false, true, false, false,
     "Tshowpicko", "Game Picture", false, kOwnFields},
};

// The order is part of the list: 28 years going down, then four going up. Sorting it would change
// what EditorYears hands out.
constexpr const char* kYears[] = {
    "2007", "2006", "2005", "2004", "2003", "2002", "2001", "2000", "1999", "1998", "1997", "1996",
    "1995", "1994", "1993", "1992", "1991", "1990", "1989", "1988", "1987", "1986", "1985", "1984",
    "1983", "1982", "1981", "1980", "2008", "2009", "2010", "2011"};

constexpr const char* kOwnSystems[] = {
    "Atari",         "Dreamcast",     "DVD",           "Gameboy Advance", "Gameboy Color", "Gamecube",
    "N-Gage",        "Nintendo DS",   "Nintendo64",    "Playstation 1",   "Playstation 2", "Playstation 3",
    "PC",            "Sega",          "Sony PSP",      "Super Nintendo",  "Wii",           "XBox",
    "XBox 360",      "Walk"};

}  // namespace

// The collection number is a key, not an index: 9 finds the fourth row, while 3 finds none and
// gives nullptr, which callers must test.
const TEditorTraits* EditorTraits(int activeCollection) {
  for (const TEditorTraits& t : kTraits)
    if (t.activeCollection == activeCollection) return &t;
  return nullptr;
}

std::span<const TEditorTraits> AllEditorTraits() { return kTraits; }

// The switch has no default, so a compiler can warn when a new flag lacks a case. The empty string
// covers a value outside the enum.
const char* InfoFlagHeading(TInfoFlag flag) {
  switch (flag) {
    case TInfoFlag::Note: return "Note";
    case TInfoFlag::Files: return "Files";
    case TInfoFlag::Pic: return "Pic";
  }
  return "";
}

// Must stay in step with InfoFlagHeading, since a column takes its heading from one and its value
// from the other. The names differ for Pic, whose field is kGraphicflag.
const char* InfoFlagField(TInfoFlag flag) {
  switch (flag) {
    case TInfoFlag::Note: return schema::field::kNoteflag;
    case TInfoFlag::Files: return schema::field::kFileflag;
    case TInfoFlag::Pic: return schema::field::kGraphicflag;
  }
  return "";
}

std::span<const char* const> EditorYears() { return kYears; }

std::span<const char* const> EditorSystems(bool ownList) {
  if (ownList) return kOwnSystems;
  // The console list belongs to the schema and is only viewed here, so a system added there
  // appears without a change in this function.
  return {schema::kConsoleSystems.data(), schema::kConsoleSystems.size()};
}

}  // namespace quill
