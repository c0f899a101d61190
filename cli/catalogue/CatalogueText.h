// CatalogueText: the starter catalogue as text files, read into plain structs.
//
// The folder data/ holds one UTF-8 text file per collection (cheat.txt, walk.txt, konsole.txt,
// own.txt, urlman.txt, options.txt, update.txt) plus the pictures and stored files they name.
// Each file is a sequence of records; a record starts with a line "---" and consists of
// "Key: value" lines, a key optionally followed by a block of lines indented by two blanks
// (long texts, notes, file descriptions). data/README.md describes the format in full.
//
// The reader checks everything a database built from the text must satisfy: known keys, value
// ranges, systems and kinds from the fixed lists, real calendar dates, flags that agree with the
// attached notes, pictures and files, unique online page names, text that exists in Windows-1252
// and fits the field sizes below. Every problem is reported with its file and line; reading
// goes on after a problem so that one run lists all of them.
//
// Entries get the id the engine assigns when the rows are inserted in file order into an empty
// table (1, 2, 3, ...); favourite and game-link rows are derived from the entries and carry
// that id. The table layouts the builder creates (field order, types and sizes) are here too,
// so that the reader's size checks and the stored fields cannot drift apart.
//
// Standard library only: no Qt, no engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill::catalogue {

// ---------------------------------------------------------------------------------------------
// Table layouts

// Field type codes as the engine numbers them.
enum class FieldType : int {
  String = 1,
  SmallInt = 2,
  Integer = 3,
  Float = 6,
  Date = 9,
  AutoInc = 14,
  Blob = 15,
  Memo = 16,
  Graphic = 17,
};

// Sizes of the string fields, in Windows-1252 characters.
inline constexpr int kTitleSize = 100;      // Titel of entries, favourites and links
inline constexpr int kDevelSize = 60;       // Devel
inline constexpr int kUrlSize = 255;        // Devurl, urlman.url, gamelink.url
inline constexpr int kSeiteSize = 40;       // seite
inline constexpr int kFlagSize = 3;         // "Yes" / "No"
inline constexpr int kSystemSize = 20;      // System
inline constexpr int kArtSize = 12;         // art (entry kind or link category)
inline constexpr int kFileNameSize = 100;   // Graphicname, filename
inline constexpr int kEmailSize = 80;       // urlman.email
inline constexpr int kFontNameSize = 40;    // options.fontname
inline constexpr int kIssueSize = 120;      // update.Issue
inline constexpr int kUpdateOkSize = 40;    // update.OK

struct FieldDef {
  std::string_view name;  // UTF-8; "satzzähler" becomes the byte 0xE4 in the database
  FieldType type;
  int size;  // string fields only, else 0
};

struct TableDef {
  std::string_view name;
  std::vector<FieldDef> fields;  // in stored order: index = field position
  int fieldPosition(std::string_view fieldName) const;  // case-insensitive (ASCII); -1 if absent
};

// Every table of the catalogue database, in a fixed order.
const std::vector<TableDef>& catalogueTables();
const TableDef* findTable(std::string_view name);

// ---------------------------------------------------------------------------------------------
// Fixed value lists

// The console systems in the order of the console filter.
const std::vector<std::string>& consoleSystems();
// Systems the own base allows: the console systems and "Atari", "PC", "Walk".
const std::vector<std::string>& ownSystems();
// Kinds of console and own entries ("Cheat", "Hint", "Tip", "Walkthrough").
const std::vector<std::string>& entryKinds();
// Link categories in the order of the links dialogs.
const std::vector<std::string>& linkCategories();

// ---------------------------------------------------------------------------------------------
// Values

struct Date {
  int year = 0;
  int month = 0;
  int day = 0;
  // Days since 30 December 1899 (1 January 2007 is 39083).
  int dayNumber() const;
  std::string text() const;  // YYYY-MM-DD
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

// Parses YYYY-MM-DD into a real calendar date from 1980 to 2099.
std::optional<Date> parseDate(std::string_view text);

// UTF-8 to Windows-1252; nullopt when the text is not valid UTF-8 or holds a character that
// Windows-1252 lacks, or a control character other than tab.
std::optional<std::string> utf8ToWindows1252(std::string_view utf8);

// ---------------------------------------------------------------------------------------------
// Records

enum class Collection { Cheat = 1, Walk = 2, Konsole = 3, Own = 4 };  // = gamelink.tabelle
std::string_view collectionFile(Collection c);   // "cheat.txt", ...
std::string_view collectionTable(Collection c);  // "cheat", "walk", "konsole", "own"

// A picture or stored file named by a record: a path relative to the data folder.
struct Attachment {
  std::string path;         // as written, e.g. "pictures/doom.bmp"
  std::string name;         // file name without folder: Graphicname / filename
  std::string bytes;        // the file's content
  std::string description;  // filetext of a stored file; empty for pictures
  int line = 0;
};

struct Entry {
  Collection collection = Collection::Cheat;
  int id = 0;    // engine id: position in the file, from 1
  int line = 0;  // line of the record's "---"
  std::string titel;
  std::string text;
  std::string devel;
  std::string devurl;
  int year = 0;  // 0 when not given
  Date adate;    // also AponDate, and datum of console entries
  std::optional<Date> udate;  // also UponDate, and datumup of console entries
  std::optional<Date> edate;
  int flag = 0;  // origin; always 0 for own entries (the table has no such field)
  std::string seite;
  std::string noteflag = "No";
  std::string fileflag = "No";
  std::string fileflag1 = "No";
  std::string graphicflag = "No";
  int favorit = 0;
  int rate = 0;
  int wieoft = 0;
  std::string system;  // konsole and own
  std::string art;     // konsole and own
  std::string note;
  std::optional<Attachment> picture;
  std::vector<Attachment> files;
  std::vector<std::string> gamelinks;
};

struct Link {
  int id = 0;
  int line = 0;
  std::string titel;
  std::string url;
  std::string art;
  std::string text;
  std::string email;
  Date date;
  int graphicflag = 0;
  std::optional<Attachment> graphic;
};

struct OptionRow {
  int id = 0;
  int line = 0;
  std::string fontname;
  std::uint32_t fontcolor = 0;  // Windows colour value
  std::uint32_t color = 0;
};

struct UpdateRow {
  int id = 0;
  int line = 0;
  std::string issue;
  std::string ok;
};

// Rows of the favourite tables, derived from the entries whose favorit is 1.
struct Favourite {
  Collection collection = Collection::Cheat;
  int id = 0;
  std::string titel;
  std::string system;  // console and own favourites only
};

// Rows of the gamelink table, derived from the entries' Gamelink lines.
struct GameLink {
  int id = 0;
  int tabelle = 0;
  std::string url;
};

struct Catalogue {
  std::vector<Entry> cheat, walk, konsole, own;
  std::vector<Link> links;
  std::vector<OptionRow> options;
  std::vector<UpdateRow> updates;

  const std::vector<Entry>& entries(Collection c) const;
  std::vector<Entry>& entries(Collection c);
  // Favourite rows of one collection, in entry order.
  std::vector<Favourite> favourites(Collection c) const;
  // All game-link rows: collections in code order, entries in file order.
  std::vector<GameLink> gameLinks() const;
};

struct Problem {
  std::string file;  // file name relative to the data folder
  int line = 0;      // 1-based; 0 when the problem concerns the whole file
  std::string message;
  std::string text() const;  // "file:line: message"
};

struct ReadResult {
  Catalogue catalogue;
  std::vector<Problem> problems;
  bool ok() const { return problems.empty(); }
};

// Reads every collection file of the folder; a missing file is a problem.
ReadResult readCatalogue(const std::filesystem::path& folder);

// Parsing one file's text. `folder` resolves attachment paths; `fileName` names the file in
// problems. Problems are appended.
std::vector<Entry> parseEntries(Collection c, std::string_view fileName, std::string_view text,
                                const std::filesystem::path& folder,
                                std::vector<Problem>& problems);
std::vector<Link> parseLinks(std::string_view fileName, std::string_view text,
                             const std::filesystem::path& folder, std::vector<Problem>& problems);
std::vector<OptionRow> parseOptions(std::string_view fileName, std::string_view text,
                                    std::vector<Problem>& problems);
std::vector<UpdateRow> parseUpdates(std::string_view fileName, std::string_view text,
                                    std::vector<Problem>& problems);

}  // namespace quill::catalogue
