// The catalogue's tables, fields, fixed field positions, collection codes and console systems.
// This is the one place in the application that spells them; everything else uses these names.
//
// Names are the engine's 8-bit Windows-1252 text and compare without regard to case.
// The application never creates or alters a table: these describe the shipped catalogue.
#pragma once

#include <QColor>
#include <QPalette>
#include <array>
#include <cstdint>

namespace quill::schema {

inline constexpr char kDatabaseName[] = "quillrun";
inline constexpr char kDatabaseFile[] = "quillrun.edb";

namespace table {
// Entry tables, each with an index on Titel.
inline constexpr char kCheat[] = "cheat";      // PC cheats
inline constexpr char kWalk[] = "walk";        // PC walkthroughs
inline constexpr char kKonsole[] = "konsole";  // console cheats
inline constexpr char kOwn[] = "own";          // the user's own base
// Picture and note tables, one row per entry.
inline constexpr char kLager[] = "lager";
inline constexpr char kLagerw[] = "lagerw";
inline constexpr char kLagerk[] = "lagerk";
inline constexpr char kLagero[] = "lagero";
// File tables, several rows per entry.
inline constexpr char kLagerf[] = "lagerf";
inline constexpr char kLagerwf[] = "lagerwf";
inline constexpr char kLagerkf[] = "lagerkf";
inline constexpr char kLagerof[] = "lagerof";
// Favourites.
inline constexpr char kFavorit[] = "favorit";
inline constexpr char kFavoritw[] = "favoritw";
inline constexpr char kFavoritc[] = "favoritc";
inline constexpr char kFavorito[] = "favorito";
// The rest.
inline constexpr char kUrlman[] = "urlman";
inline constexpr char kGamelink[] = "gamelink";
inline constexpr char kOptions[] = "options";
inline constexpr char kUpdate[] = "update";
}  // namespace table

namespace index {
inline constexpr char kTitelFields[] = "Titel";  // index field list of the entry tables
inline constexpr char kByTitel[] = "@titel";
inline constexpr char kByID[] = "@ID";
inline constexpr char kByid[] = "@id";
}  // namespace index

namespace field {
// Entry tables.
inline constexpr char kTitel[] = "Titel";
inline constexpr char kText[] = "Text";
inline constexpr char kDevel[] = "Devel";
inline constexpr char kDevurl[] = "Devurl";
inline constexpr char kYear[] = "year";
inline constexpr char kADate[] = "ADate";
inline constexpr char kAponDate[] = "AponDate";
inline constexpr char kUDate[] = "UDate";
inline constexpr char kUponDate[] = "UponDate";
inline constexpr char kEDate[] = "EDate";
inline constexpr char kFlag[] = "flag";
inline constexpr char kSeite[] = "seite";
inline constexpr char kNoteflag[] = "Noteflag";
inline constexpr char kFileflag[] = "Fileflag";
inline constexpr char kFileFlag1[] = "FileFlag1";
inline constexpr char kGraphicflag[] = "Graphicflag";
inline constexpr char kFavorit[] = "favorit";
inline constexpr char kRate[] = "rate";
inline constexpr char kWieoft[] = "wieoft";
inline constexpr char kSystem[] = "System";
inline constexpr char kArt[] = "art";
inline constexpr char kDatum[] = "datum";
inline constexpr char kDatumup[] = "datumup";
inline constexpr char kOwn[] = "own";
inline constexpr char kId[] = "id";
// Picture and note tables (linked by ID), favourites, options and update rows.
inline constexpr char kID[] = "ID";
inline constexpr char kGraphicname[] = "Graphicname";
inline constexpr char kGraphic[] = "Graphic";
inline constexpr char kNote[] = "Note";
// File tables.
inline constexpr char kIdo[] = "ido";
inline constexpr char kFilename[] = "filename";
inline constexpr char kFile[] = "File";
inline constexpr char kFiletext[] = "filetext";
// Links table.
inline constexpr char kUrl[] = "url";
inline constexpr char kEmail[] = "email";
inline constexpr char kDate[] = "date";
// Game links.
inline constexpr char kTabelle[] = "tabelle";
inline constexpr char kSatzzaehler[] = "satzz\xE4hler";  // stored with the byte 0xE4
// Display options.
inline constexpr char kFontname[] = "fontname";
inline constexpr char kFontcolor[] = "fontcolor";
inline constexpr char kColor[] = "color";
// Update rows.
inline constexpr char kIssue[] = "Issue";
inline constexpr char kOK[] = "OK";
}  // namespace field

// Field positions (0-based) that code relies on.
namespace pos {
inline constexpr int kTitel = 0;             // all four entry tables
inline constexpr int kText = 1;              // all four entry tables
inline constexpr int kSearched = 2;          // searched with the title: cheat, walk, konsole
inline constexpr int kCheatId = 19;          // also walk
inline constexpr int kWalkId = 19;
inline constexpr int kKonsoleSystem = 14;
inline constexpr int kKonsoleId = 23;
inline constexpr int kOwnSystem = 13;
inline constexpr int kOwnOwn = 15;
inline constexpr int kOwnId = 17;
inline constexpr int kGamelinkUrl = 2;
inline constexpr int kGamelinkCounter = 3;
}  // namespace pos

inline constexpr int kCheatFieldCount = 20;
inline constexpr int kWalkFieldCount = 20;
inline constexpr int kKonsoleFieldCount = 24;
inline constexpr int kOwnFieldCount = 18;

// The tab shown (ActiveCollection).
enum ActiveCollectionCode : int {
  kPcCheats = 1,
  kPcWalk = 2,
  kSearchEngine = 3,
  kLinks = 5,
  kConsole = 6,
  kOwnBase = 9,
};

// Kind codes of search results.
inline constexpr char kSearchKindOwn[] = "1";
inline constexpr char kSearchKindCheat[] = "2";
inline constexpr char kSearchKindWalk[] = "3";
inline constexpr char kSearchKindKonsole[] = "4";

// gamelink.tabelle.
enum GamelinkTable : int {
  kGamelinkCheat = 1,
  kGamelinkWalk = 2,
  kGamelinkKonsole = 3,
  kGamelinkOwn = 4,
};

// Origin of an entry (field flag).
enum Origin : int {
  kOriginUser = 0,
  kOriginRelease = 1,
  kOriginAfterRelease = 2,
};

inline constexpr char kYes[] = "Yes";
inline constexpr char kNo[] = "No";

// Kinds of entry (field art of konsole and own).
inline constexpr std::array<const char*, 4> kEntryKinds = {"Cheat", "Hint", "Tip", "Walkthrough"};

inline constexpr char kAllSystems[] = "All Systems";

// The console systems, in the order of the console filter.
inline constexpr std::array<const char*, 17> kConsoleSystems = {
    "Dreamcast",     "DVD",           "Gameboy Advance", "Gameboy Color", "Gamecube", "N-Gage",
    "Nintendo DS",   "Nintendo64",    "Playstation 1",   "Playstation 2", "Playstation 3",
    "Sega",          "Sony PSP",      "Super Nintendo",  "Wii",           "XBox",     "XBox 360"};

// Systems the own base allows besides the console systems.
inline constexpr std::array<const char*, 3> kOwnExtraSystems = {"Atari", "PC", "Walk"};

// Rows of the options table.
namespace option {
inline constexpr int kCheatsTitleGrid = 1;   // fontname, fontcolor
inline constexpr int kOwnTitleGrid = 13;     // fontname, fontcolor
inline constexpr int kCheatsTextPane = 14;   // fontname, fontcolor, color
inline constexpr int kWalkTextPane = 25;     // fontname, fontcolor, color
inline constexpr int kOwnTextPane = 26;      // fontname, fontcolor, color
}  // namespace option

// Windows colour values: 0x00BBGGRR for a plain colour, 0x80000000 plus an index for a
// system colour.
inline constexpr std::uint32_t kSystemColorFlag = 0x80000000u;
inline constexpr std::uint32_t kWindowTextColor = 0x80000008u;

// The colour a stored value stands for. A system colour is taken from palette. A value that
// is neither (for example "no colour", 0x1FFFFFFF) gives an invalid QColor: keep the current
// colour then. The value may come as a signed 32-bit field value.
QColor ColorFromWindowsValue(std::int64_t value, const QPalette& palette);

}  // namespace quill::schema
