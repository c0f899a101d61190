// CatalogueBuilder: writes a catalogue database (one container file) table by table through the
// table manager, and checks one again.
//
// A CatalogueWriter creates every catalogue table in a temporary container beside the target
// file, takes entries, links, option and update rows one at a time, and on Commit closes the
// tables, checks the result and renames the temporary file over the target. A writer that is
// destroyed without a successful Commit deletes its temporary file, so the target is either the
// old file or a complete new catalogue, never half of one.
//
// The table files are those the datasets open later: "<table>.dat", ".idx", ".bif", ".bdf" in
// the container root. Field layouts come from catalogueTables() (CatalogueText.h). Every entry,
// file, link and game-link row takes its key from the table's auto-increment identifier; detail,
// favourite and game-link rows carry the id the engine gave their entry.
//
// Text arrives as UTF-8 (as the reader and the generator produce it) and is stored in
// Windows-1252; memo lines are joined with CR LF.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/catalogue/CatalogueText.h"

class TAbstractPlainFileSystem;
class TEasyDataManager;

namespace quill::catalogue {

// An index the program opens: its name, the field it is led by (a string index compares with
// case, so that it serves an order by that field name).
struct IndexPlan {
  std::string_view table;
  std::string_view name;
  std::string_view field;
};
const std::vector<IndexPlan>& catalogueIndexes();

// BLOB compression of a table (0 none, 1 zlib): the entry tables compress their texts.
int tableCompression(std::string_view table);

// Field name as stored (UTF-8 "satzzähler" becomes the Windows-1252 byte 0xE4).
std::string storedName(std::string_view utf8Name);

class CatalogueWriter {
 public:
  // Creates the temporary container beside target and every table in it. Raises on failure.
  CatalogueWriter(std::filesystem::path target, std::string password);
  ~CatalogueWriter();  // without Commit: closes and deletes the temporary file
  CatalogueWriter(const CatalogueWriter&) = delete;
  CatalogueWriter& operator=(const CatalogueWriter&) = delete;

  // Appends an entry of its collection with its picture-and-note row, file rows, favourite row
  // and game-link rows. Answers the id the engine gave it.
  int32_t AddEntry(const Entry& e);
  void AddLink(const Link& l);
  void AddOption(const OptionRow& o);
  void AddUpdate(const UpdateRow& u);

  // Closes every table, checks the container and renames it over the target. On a problem the
  // temporary file is deleted and the problems are raised as one error.
  void Commit();

  const std::filesystem::path& TemporaryPath() const { return temp_; }

 private:
  struct Table;
  Table& table(std::string_view name);
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string password_;
  TAbstractPlainFileSystem* store_ = nullptr;
  std::vector<std::unique_ptr<Table>> tables_;
  bool committed_ = false;
};

// Writes a whole catalogue read from text: entries collection by collection in file order, then
// links, options and update rows.
void writeCatalogue(const Catalogue& c, CatalogueWriter& w);

// ---------------------------------------------------------------------------------------------
// Checking

struct TableReport {
  std::string name;  // UTF-8
  bool present = false;
  int32_t records = 0;
  std::vector<std::string> indexes;  // names, UTF-8
  std::uint64_t digest = 0;          // over the records and BLOB values, in record order
};

struct CheckReport {
  bool opened = false;  // false: the container could not be opened (problems says why)
  std::vector<TableReport> tables;
  std::vector<std::string> problems;
  bool ok() const { return opened && problems.empty(); }
  std::string text() const;  // one line per table, then the problems
};

// Opens the catalogue read-only and checks every table against the layout, the indexes the
// program opens and the catalogue's invariants: favourite rows exactly for favorit 1, "Yes"
// flags exactly for entries with their detail rows, systems, kinds and ranges from their lists,
// detail and game-link rows that name an existing entry. withDigest also reads every BLOB value
// into each table's digest.
CheckReport checkCatalogue(const std::filesystem::path& file, const std::string& password,
                           bool withDigest = true);

}  // namespace quill::catalogue
