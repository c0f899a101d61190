// CatalogueBuilder: writing and checking a catalogue database (see CatalogueBuilder.h).
#include "cli/catalogue/CatalogueBuilder.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "engine/platform/PlatformFile.h"
#include "engine/storage/ESFSHugeFile.h"
#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblCollation.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblTableFormat.h"

namespace quill::catalogue {

namespace {

// Day number of 30 December 1899 when 1 January of year 1 is day 1: stored date fields count so.
constexpr int32_t kDateDelta = 693594;

// Folds only the ASCII letters A to Z, so names that differ in the case of an accented letter
// count as different. It compares byte by byte, so both names must be in the same code page; the
// callers below convert the wanted name with storedName() first.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Text that cannot be converted stops the build with an error instead of being stored altered. The
// what argument only names the place in that message, for instance "cheat.Titel".
std::string to1252(std::string_view utf8, std::string_view what) {
  auto s = utf8ToWindows1252(utf8);
  if (!s) throw std::runtime_error(std::string(what) + ": text is not Windows-1252");
  return *s;
}

// Windows-1252 back to UTF-8, for reports.
std::string toUtf8(std::string_view s) {
  std::string out;
  // Three bytes are enough because Windows-1252 has no character above U+FFFF. Byte 0xE4 is U+00E4
  // and becomes C3 A4; byte 0x80 is U+20AC and becomes E2 82 AC.
  for (unsigned char c : s) {
    const char32_t cp = collation::ToUnicode(c);
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Memo text: each line converted, the lines joined with CR LF.
std::string memoText(std::string_view utf8, std::string_view what) {
  std::string out;
  // Leaves room for one added CR per 32 bytes. This is only an estimate, and the string grows if
  // the lines are shorter.
  out.reserve(utf8.size() + utf8.size() / 32);
  std::size_t pos = 0;
  // The loop leaves after the piece that has no line feed behind it, so a final line feed is kept:
  // "a\nb\n" gives "a", CR LF, "b", CR LF and an empty last line. Empty input gives an empty
  // result, which Row::blob() then leaves NULL.
  while (true) {
    std::size_t end = utf8.find('\n', pos);
    std::string_view line = utf8.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // Without this, input that already has CR LF line ends would come out with two CRs per line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += to1252(line, what);
    if (end == std::string_view::npos) break;
    out += "\r\n";
    pos = end + 1;
  }
  return out;
}

// The columns follow the numeric values of Collection, which start at 1; the gamelink table stores
// the same numbers in "tabelle". Neither argument is checked, so kind must be 0 to 3 and c one of
// the four collections.
std::string_view entryTableOf(Collection c, int kind) {
  // kind 0 entry, 1 picture and note, 2 files, 3 favourites
  static constexpr std::string_view kNames[4][4] = {{"cheat", "walk", "konsole", "own"},
                                                    {"lager", "lagerw", "lagerk", "lagero"},
                                                    {"lagerf", "lagerwf", "lagerkf", "lagerof"},
                                                    {"favorit", "favoritw", "favoritc", "favorito"}};
  return kNames[kind][static_cast<int>(c) - 1];
}

// FNV-1a, 64 bits.
struct Digest {
  // The state carries on from one add() to the next, so the result depends on the order of the
  // calls but not on how the bytes are split between them.
  std::uint64_t h = 14695981039346656037ull;
  void add(const void* p, std::size_t n) {
    auto b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  // The length goes in before the bytes because values of varying size follow one another: without
  // it "ab" then "c" would hash the same as "a" then "bc". It is hashed as it lies in memory, so
  // the digest depends on the byte order of the machine.
  void addSized(const std::string& s) {
    std::uint64_t n = s.size();
    add(&n, sizeof n);
    add(s.data(), s.size());
  }
};

std::string hex64(std::uint64_t v) {
  // Sixteen digits and the terminating zero. Leading zeros are kept, so every digest prints at the
  // same width.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// The writer creates its indexes from this list and checkLayout() demands the same ones, so a
// change here also changes which existing catalogues pass the check. Table names must match the
// definitions exactly, case included, or the entry is passed over by both.
const std::vector<IndexPlan>& catalogueIndexes() {
  // Named like the per-field automatic indexes ("@" + field), so that a damaged index file that
  // is replaced by automatic indexes gives these back.
  static const std::vector<IndexPlan> plan = {
      {"cheat", "@Titel", "Titel"},  {"walk", "@Titel", "Titel"},     {"konsole", "@Titel", "Titel"},
      {"own", "@Titel", "Titel"},    {"urlman", "@titel", "Titel"},   {"favorit", "@titel", "Titel"},
      {"favoritw", "@titel", "Titel"}, {"favoritc", "@titel", "Titel"}, {"favorito", "@titel", "Titel"},
      {"lager", "@ID", "ID"},        {"lagerw", "@id", "ID"},         {"lagerk", "@ID", "ID"},
      {"lagero", "@ID", "ID"},       {"lagerf", "@id", "id"},         {"lagerwf", "@ID", "id"},
      {"lagerkf", "@ID", "id"},      {"lagerof", "@ID", "id"},        {"update", "@ID", "ID"},
      {"options", "@ID", "ID"},
  };
  return plan;
}

// The result becomes the CompressionMode of the table when the writer creates it: 1 for the four
// entry tables, 0 for the rest. The name is compared exactly.
int tableCompression(std::string_view table) {
  for (std::string_view t : {"cheat", "walk", "konsole", "own"}) {
    if (t == table) return 1;
  }
  return 0;
}

// The table definitions hold UTF-8 while the engine stores names in Windows-1252, so a name must
// pass through here before it is given to the engine or compared with a name from it. The "ä" of
// "satzzähler", two bytes in UTF-8, is one byte in the stored name.
std::string storedName(std::string_view utf8Name) { return to1252(utf8Name, "field name"); }

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// When a table written in bulk goes to its files. Every flush also rewrites the table's whole
// BLOB index, so flushing by the clock (the manager's own rule for interactive changes) made a
// build cost more than linear in its size; flushing by the amount written keeps the number of
// flushes proportional to the data and the memory held by the write-behind log bounded.
struct FlushPacing {
  static constexpr std::int64_t kBytes = 64 << 20;
  static constexpr std::int32_t kRecords = 20000;
  std::int64_t bytes = 0;
  std::int32_t records = 0;
  // Whichever limit is reached first triggers the flush, and both counts start again. With 4096
  // bytes per record the 67,108,864 bytes are reached after 16,384 records; with 1024 bytes per
  // record the 20,000 records come first. Whatever is written after the last flush is left to the
  // closing of the table.
  void appended(TEasyDataManager& dm, std::int64_t written) {
    bytes += written;
    ++records;
    if (bytes >= kBytes || records >= kRecords) {
      dm.FlushBuffers();
      bytes = 0;
      records = 0;
    }
  }
};

}  // namespace

// Row keeps references to the manager and the pacing of its table, so a Table must stay where it
// is while a Row is in use; the writer therefore holds its tables through unique_ptr. The
// definition is only pointed to and has to outlive the writer.
struct CatalogueWriter::Table {
  const TableDef* def = nullptr;
  std::unique_ptr<TEasyDataManager> dm;
  FlushPacing pacing;
  std::map<std::string, int32_t> fieldNo;  // lower-case UTF-8 name -> manager field (-1 identifier)
  std::string name() const { return std::string(def->name); }
};

namespace {

// One new record of a table: typed setters by field name, BLOB values written after the append.
class Row {
 public:
  // A Row stands for one record: the constructor prepares an empty record buffer, the setters fill
  // fields and clear their NULL marks, and append() stores it. A field no setter touches stays as
  // InitRecordBuffer() left it. The table must be open, since the buffer takes its size from it.
  Row(TEasyDataManager& dm, const std::string& table, FlushPacing& pacing)
      : dm_(dm), table_(table), pacing_(pacing) {
    buf_.resize(std::size_t(dm.RecordSize()));
    dm.InitRecordBuffer(buf_.data());
  }
  // Reads the identifier out of the buffer, so it gives the new record's number only after
  // append() has handed the buffer to the engine.
  int32_t id() const { return dm_.GetRecordID(buf_.data()); }

  void text(std::string_view field, std::string_view utf8) {
    int32_t f = no(field);
    std::string s = to1252(utf8, what(field));
    const TFieldInfo& info = dm_.Field(f);
    // The stored size includes one byte for a terminating zero, so a field of Size 41 takes 40
    // characters. The length is measured after the conversion, where each character is one byte.
    // The test has to come before the copy, which would otherwise run into the next field.
    if (int32_t(s.size()) > info.Size - 1) {
      throw std::runtime_error(what(field) + ": text of " + std::to_string(s.size()) +
                               " characters does not fit the field (" + std::to_string(info.Size - 1) + ")");
    }
    if (s.empty()) return;  // an empty text stays NULL
    // Only the characters are copied. The end of the text relies on the bytes behind it still
    // being zero from the fresh buffer, so a text field should be set no more than once per Row.
    std::memcpy(dm_.FieldData(buf_.data(), f), s.data(), s.size());
    dm_.SetFieldNull(buf_.data(), f, false);
  }
  // Zero is stored as a value and is not the same as NULL; a caller that wants NULL must leave the
  // call out. The same holds for smallint() and number().
  void integer(std::string_view field, int32_t v) {
    int32_t f = no(field);
    tblformat::PutI32(dm_.FieldData(buf_.data(), f), v);
    dm_.SetFieldNull(buf_.data(), f, false);
  }
  void smallint(std::string_view field, int16_t v) {
    int32_t f = no(field);
    uint8_t* p = dm_.FieldData(buf_.data(), f);
    // The low byte comes first. Going through uint16_t keeps the bit pattern of negative values:
    // -2 is 0xFFFE and is stored as FE FF.
    p[0] = uint8_t(uint16_t(v));
    p[1] = uint8_t(uint16_t(v) >> 8);
    dm_.SetFieldNull(buf_.data(), f, false);
  }
  void number(std::string_view field, double v) {
    int32_t f = no(field);
    tblformat::PutF64(dm_.FieldData(buf_.data(), f), v);
    dm_.SetFieldNull(buf_.data(), f, false);
  }
  void date(std::string_view field, const Date& d) {
    int32_t f = no(field);
    // Date::dayNumber() counts from 30 December 1899, the stored field from the year 1. For 1
    // January 2000 that is 36526 + 693594 = 730120.
    tblformat::PutI32(dm_.FieldData(buf_.data(), f), d.dayNumber() + kDateDelta);
    dm_.SetFieldNull(buf_.data(), f, false);
  }
  void memo(std::string_view field, std::string_view utf8) { blob(field, memoText(utf8, what(field))); }
  // The value is only kept here, because writing it needs the record number, which exists once
  // append() has added the record. The bytes are stored as given; text has to come through memo(),
  // which converts it and its line ends.
  void blob(std::string_view field, std::string bytes) {
    if (bytes.empty()) return;
    int32_t f = no(field);
    dm_.SetFieldNull(buf_.data(), f, false);  // a BLOB field is NULL exactly when empty
    blobs_.emplace_back(f, std::move(bytes));
  }

  // Adds the record, then its BLOB values, and returns the identifier the engine assigned. The
  // kept BLOB values are not cleared afterwards, so a Row is appended once and then dropped.
  int32_t append() {
    // Depends on the table having BLOB fields, not on this row having values for them, so that
    // every record gets its BLOB record and both stay in step by number.
    if (dm_.BlobFieldCount() > 0) dm_.aaAddBLOBRecord();
    dm_.AppendRecord(buf_.data());
    // Records are numbered from 0 and the new one is the last, so the number is the count less
    // one.
    int32_t recNo = dm_.RecordCount() - 1;
    std::int64_t written = dm_.RecordSize();
    for (auto& [f, bytes] : blobs_) {
      dm_.WriteBLOBValue(bytes, f, recNo);
      written += std::int64_t(bytes.size());
    }
    const int32_t answer = id();
    // Comes after the BLOB values are written, so that a flush never falls between a record and
    // its values.
    pacing_.appended(dm_, written);
    return answer;
  }

 private:
  int32_t no(std::string_view field) {
    // A negative number stands for the identifier field, which the engine fills in itself. Trying
    // to set it is a mistake in the calling code and not in the data, hence the logic_error.
    int32_t f = dm_.InternalGetFieldNo(storedName(field));
    if (f < 0) throw std::logic_error(what(field) + " is the identifier and is assigned by the engine");
    return f;
  }
  std::string what(std::string_view field) const { return table_ + "." + std::string(field); }

  TEasyDataManager& dm_;
  std::string table_;
  FlushPacing& pacing_;
  std::vector<uint8_t> buf_;
  std::vector<std::pair<int32_t, std::string>> blobs_;
};

}  // namespace

// Builds under a temporary name next to the target, with every table created and opened at once;
// the target itself is not touched before Commit(). A constructor that throws gets no destructor
// call, so each failure after the file may exist calls discard() itself.
CatalogueWriter::CatalogueWriter(std::filesystem::path target, std::string password)
    : target_(std::move(target)), password_(std::move(password)) {
  if (password_.empty()) throw std::runtime_error("the database password is empty");
  std::filesystem::path dir = target_.has_parent_path() ? target_.parent_path() : std::filesystem::path(".");
  // For the target "data/base.db" and process 4711 this is "data/.base.db.building-4711". The same
  // folder means the same file system, which the rename in Commit() needs. The process number
  // keeps two processes apart, but two writers for one target within a process would share the
  // name.
  temp_ = dir / ("." + target_.filename().string() + ".building-" + std::to_string(getpid()));
  std::error_code ec;
  std::filesystem::remove(temp_, ec);
  TPFSManager& pfs = TPFSManager::Instance();
  if (!pfs.CreateDatabaseFile(temp_.string(), password_, dfmNormal, false)) {
    std::string why = pfs.LastFailure();
    discard();  // a refused creation may still have left the file behind
    throw std::runtime_error("cannot create \"" + temp_.string() + "\": " + why);
  }
  bool readOnly = false;
  store_ = pfs.GetPFSHandle(temp_.string(), password_, false, readOnly, pfsESFS);
  // A store that opened read-only is of no use here and counts as a failure too.
  if (!store_ || readOnly) {
    std::string why = pfs.LastFailure();
    discard();
    throw std::runtime_error("cannot open \"" + temp_.string() + "\" for writing: " + why);
  }
  try {
    for (const TableDef& def : catalogueTables()) {
      auto t = std::make_unique<Table>();
      t->def = &def;
      std::string tname = storedName(def.name);
      t->dm = std::make_unique<TEasyDataManager>(store_, tname);
      std::vector<TTableFieldDef> fields;
      for (const FieldDef& f : def.fields) {
        fields.push_back({storedName(f.name), static_cast<int>(f.type), f.size, false});
      }
      std::vector<TTableIndexDef> indexes;
      for (const IndexPlan& p : catalogueIndexes()) {
        if (p.table == def.name) indexes.push_back({std::string(p.name), storedName(p.field), "", "", 0});
      }
      TTableCreateParams params;
      params.CompressionMode = tableCompression(def.name);
      t->dm->CreateTable(fields, indexes, params);
      TTableOpenParams open;
      if (t->dm->OpenTable(open) != 0) throw std::runtime_error("cannot open the new table " + tname);
      t->dm->SetAutoFlush(false);  // flushed by FlushPacing
      t->dm->SetIndexesDeferred(true);  // orders sorted once, when the table closes
      // Only a table that was created and opened gets into the list. If an earlier step throws,
      // the manager of the unfinished table is destroyed while the stack unwinds, before discard()
      // closes the store beneath it.
      tables_.push_back(std::move(t));
    }
  } catch (...) {
    discard();
    throw;
  }
}

CatalogueWriter::~CatalogueWriter() {
  // A writer dropped without a successful Commit() removes its temporary file.
  if (!committed_) discard();
}

// Can be called at any stage and more than once: no tables, no store and no file are all accepted,
// so the destructor may follow a failed Commit() that has already discarded. The tables are closed
// before the store they live in, and the store before its files are deleted. Errors are swallowed,
// because this runs in the destructor and while another exception is being handled.
void CatalogueWriter::discard() {
  for (auto& t : tables_) {
    try {
      if (t->dm && t->dm->Active()) t->dm->CloseTable();
    } catch (...) {
      // The file is deleted anyway.
    }
  }
  tables_.clear();
  if (store_) {
    TPFSManager::Instance().CloseStore(temp_.string(), false);
    store_ = nullptr;
  }
  std::error_code ec;
  std::filesystem::remove(temp_, ec);
  std::filesystem::remove(temp_.string() + "1", ec);  // a second part, had the stream spilled
  // The rollback journal a failed write leaves for recovery: the file it would recover is gone.
  std::filesystem::remove(TESFSHugeFile::JournalPathOf(temp_.string()), ec);
}

// The name must match exactly. After Commit() or discard() the list is empty, so every later
// attempt to add a row ends in the logic_error.
CatalogueWriter::Table& CatalogueWriter::table(std::string_view name) {
  for (auto& t : tables_) {
    if (t->def->name == name) return *t;
  }
  throw std::logic_error("unknown catalogue table " + std::string(name));
}

// The entry goes first because its detail rows need the identifier the engine gives it. Nothing is
// undone when a later step throws: rows already appended stay in the tables, so the caller should
// then drop the writer and not commit it.
int32_t CatalogueWriter::AddEntry(const Entry& e) {
  const Collection c = e.collection;
  const bool own = c == Collection::Own;
  const bool konsole = c == Collection::Konsole;
  Table& t = table(entryTableOf(c, 0));
  Row r(*t.dm, t.name(), t.pacing);
  r.text("Titel", e.titel);
  r.memo("Text", e.text);
  r.text("Devel", e.devel);
  r.text("Devurl", e.devurl);
  // Year 0 means that none is known, and the field stays NULL.
  if (e.year != 0) r.smallint("year", int16_t(e.year));
  r.date("ADate", e.adate);
  if (e.edate) r.date("EDate", *e.edate);
  if (!own) {
    // The same day is stored twice in two countings: ADate holds it counted from the year 1,
    // AponDate as the plain day number. For 1 January 2000 these are 730120 and 36526. UDate and
    // UponDate are paired in the same way, and both stay NULL without an update date.
    r.number("AponDate", e.adate.dayNumber());
    if (e.udate) {
      r.date("UDate", *e.udate);
      r.number("UponDate", e.udate->dayNumber());
    }
    r.integer("flag", e.flag);
    r.text("seite", e.seite);
  }
  // The flags are stored as the entry carries them and are not derived from the rows written
  // below. If they disagree with the note, picture or files actually present, the check in
  // Commit() rejects the whole catalogue.
  r.text("Noteflag", e.noteflag);
  r.text("Fileflag", e.fileflag);
  r.text("FileFlag1", e.fileflag1);
  r.text("Graphicflag", e.graphicflag);
  r.integer("favorit", e.favorit);
  r.integer("rate", e.rate);
  r.integer("wieoft", e.wieoft);
  if (konsole || own) {
    r.text("System", e.system);
    r.text("art", e.art);
  }
  if (konsole) {
    r.date("datum", e.adate);
    if (e.udate) r.date("datumup", *e.udate);
  }
  // The check expects the constant 1 in every row of this table.
  if (own) r.integer("own", 1);
  const int32_t id = r.append();
  // The identifier cannot be chosen, only compared, so entries with expected ids must be added in
  // the order in which the engine will number them. An id of 0 means that the caller expects
  // nothing in particular.
  if (e.id != 0 && e.id != id) {
    throw std::runtime_error(t.name() + " \"" + e.titel + "\": the engine gave id " + std::to_string(id) +
                             ", the catalogue expects " + std::to_string(e.id));
  }

  // Picture and note share one row, and the check reports a second row for the same entry. An
  // entry with neither gets no row; if just one is there, the other field stays NULL.
  if (e.picture || !e.note.empty()) {
    Table& p = table(entryTableOf(c, 1));
    Row pr(*p.dm, p.name(), p.pacing);
    pr.integer("ID", id);
    if (e.picture) {
      pr.text("Graphicname", e.picture->name);
      pr.blob("Graphic", e.picture->bytes);
    }
    pr.memo("Note", e.note);
    pr.append();
  }
  for (const Attachment& a : e.files) {
    Table& f = table(entryTableOf(c, 2));
    Row fr(*f.dm, f.name(), f.pacing);
    // This is the entry's identifier, so it repeats when an entry has several files. The row's own
    // identifier is assigned by the engine.
    fr.integer("id", id);
    fr.text("filename", a.name);
    fr.blob("File", a.bytes);
    fr.memo("filetext", a.description);
    fr.append();
  }
  // The check wants a favourite row exactly when favorit is 1. The row repeats the title, and for
  // Konsole and Own the system.
  if (e.favorit == 1) {
    Table& f = table(entryTableOf(c, 3));
    Row fr(*f.dm, f.name(), f.pacing);
    fr.text("Titel", e.titel);
    fr.integer("ID", id);
    if (konsole || own) fr.text("System", e.system);
    fr.append();
  }
  for (const std::string& url : e.gamelinks) {
    Table& g = table("gamelink");
    Row gr(*g.dm, g.name(), g.pacing);
    gr.integer("id", id);
    // Identifiers are unique only within one collection, so a link needs the collection's number,
    // 1 to 4, beside the id to find its entry.
    gr.integer("tabelle", static_cast<int32_t>(c));
    gr.text("url", url);
    gr.append();
  }
  return id;
}

// Empty texts and a missing picture leave their fields NULL. The graphicflag is stored as given,
// and checkCatalogue() tests the layout of this table but not its values.
void CatalogueWriter::AddLink(const Link& l) {
  Table& t = table("urlman");
  Row r(*t.dm, t.name(), t.pacing);
  r.text("Titel", l.titel);
  r.text("url", l.url);
  r.text("art", l.art);
  r.memo("Text", l.text);
  r.text("email", l.email);
  r.date("date", l.date);
  r.integer("Graphicflag", l.graphicflag);
  if (l.graphic) r.blob("Graphic", l.graphic->bytes);
  r.append();
}

// ID is an ordinary field here, set by the caller. The check requires rows 1, 13, 14, 25 and 26,
// so a catalogue without them cannot be committed.
void CatalogueWriter::AddOption(const OptionRow& o) {
  Table& t = table("options");
  Row r(*t.dm, t.name(), t.pacing);
  r.integer("ID", o.id);
  r.text("fontname", o.fontname);
  r.integer("fontcolor", static_cast<int32_t>(o.fontcolor));  // the 32-bit pattern is kept
  r.integer("color", static_cast<int32_t>(o.color));
  r.append();
}

void CatalogueWriter::AddUpdate(const UpdateRow& u) {
  Table& t = table("update");
  Row r(*t.dm, t.name(), t.pacing);
  r.integer("ID", u.id);
  r.text("Issue", u.issue);
  r.text("OK", u.ok);
  r.append();
}

// Closes the tables and the store, checks the finished file, syncs it and only then gives it the
// target's name. Any failure discards the temporary file and leaves the writer unusable. The test
// for a second call stands outside the try block, so it throws without discarding anything.
void CatalogueWriter::Commit() {
  if (committed_) throw std::logic_error("CatalogueWriter.Commit - already committed");
  try {
    // The sorting of the indexes was put off until now, so much of the work, and possibly an
    // error, falls on this step.
    for (auto& t : tables_) t->dm->CloseTable();
    tables_.clear();
    // The store is closed first so that the check below opens the file anew and judges what was
    // really written.
    TPFSManager::Instance().CloseStore(temp_.string(), false);
    store_ = nullptr;
    // The rename moves a single file. A catalogue that had spilled into a second part would arrive
    // incomplete, so it is refused.
    if (std::filesystem::exists(temp_.string() + "1")) {
      throw std::runtime_error("the catalogue outgrew one part file");
    }
    CheckReport report = checkCatalogue(temp_, password_, false);
    if (!report.ok()) {
      std::string all = "the new catalogue fails its check:";
      for (const auto& p : report.problems) all += "\n  " + p;
      throw std::runtime_error(all);
    }
    // The new file is on disk before its name replaces the old one, and the replacement is on disk
    // before the build reports success.
    {
      platform::TOpenOptions options;
      auto file = platform::TPlatformFile::Open(temp_.string(), options);
      if (!file || !file->Sync()) throw std::runtime_error("the new catalogue cannot be synced");
    }
    // Within one folder the rename replaces an old catalogue in one step, so a reader finds either
    // the old file or the new one. If the folder sync after it fails, the call still throws,
    // although the new file already bears the target's name.
    std::filesystem::rename(temp_, target_);
    if (!platform::SyncFolder(target_.parent_path().empty() ? std::string(".") : target_.parent_path().string()))
      throw std::runtime_error("the folder of the new catalogue cannot be synced");
    committed_ = true;
  } catch (...) {
    discard();
    throw;
  }
}

// Adds everything but does not commit; that is left to the caller. Entries go in the order of
// their lists, which matters for those that state an expected id.
void writeCatalogue(const Catalogue& c, CatalogueWriter& w) {
  for (Collection col : {Collection::Cheat, Collection::Walk, Collection::Konsole, Collection::Own}) {
    for (const Entry& e : c.entries(col)) w.AddEntry(e);
  }
  for (const Link& l : c.links) w.AddLink(l);
  for (const OptionRow& o : c.options) w.AddOption(o);
  for (const UpdateRow& u : c.updates) w.AddUpdate(u);
}

// ---------------------------------------------------------------------------------------------
// Checking

namespace {

constexpr std::size_t kMaxProblems = 200;

// Keeps a badly damaged catalogue from filling the report: texts beyond the limit are only
// counted. It appends to the report's own list, which must outlive it.
class Problems {
 public:
  explicit Problems(std::vector<std::string>& out) : out_(out) {}
  // The closing line is added only on destruction, so the object has to be gone before the report
  // is returned. With 250 problems the list ends up with 200 texts and "... and 50 more problems".
  ~Problems() {
    if (dropped_ > 0) out_.push_back("... and " + std::to_string(dropped_) + " more problems");
  }
  void add(std::string text) {
    if (out_.size() < kMaxProblems) {
      out_.push_back(std::move(text));
    } else {
      ++dropped_;
    }
  }

 private:
  std::vector<std::string>& out_;
  std::size_t dropped_ = 0;
};

// Field access over records of an open table, by name.
class Reader {
 public:
  // One buffer serves all records: read() overwrites it, and the accessors speak of the record
  // read last. The table must already be open, because the buffer takes its size from it.
  explicit Reader(TEasyDataManager& dm) : dm_(dm), buf_(std::size_t(dm.RecordSize())) {}
  void read(int32_t recNo) {
    recNo_ = recNo;
    dm_.ReadRecord(recNo, buf_.data());
  }
  int32_t recNo() const { return recNo_; }
  int32_t id() const { return dm_.GetRecordID(buf_.data()); }
  const std::vector<uint8_t>& buffer() const { return buf_; }
  // Looks through the stored fields only, so an auto-increment identifier is not found here and
  // has to be read with id(). The negative answer for a missing field can be passed on to text(),
  // integer() and blobSize(), which treat it as empty, but not to isNull().
  int32_t field(std::string_view name) const {
    std::string stored = storedName(name);
    for (int32_t i = 0; i < dm_.FieldCount(); ++i) {
      if (sameName(dm_.Field(i).Name, stored)) return i;
    }
    return -2;
  }
  bool isNull(int32_t f) const { return dm_.IsFieldNull(buf_.data(), f); }
  std::string text(int32_t f) const {
    if (f < 0 || isNull(f)) return {};
    const char* p = reinterpret_cast<const char*>(dm_.FieldData(buf_.data(), f));
    // The field's size bounds the search for the terminating zero, so a damaged field without one
    // is not read past its end.
    return toUtf8(std::string(p, strnlen(p, std::size_t(dm_.Field(f).Size))));
  }
  // NULL and a missing field both give nullopt. The checks replace it by a number outside the
  // allowed range, such as -1, so that an empty field is reported like a wrong value.
  std::optional<int32_t> integer(int32_t f) const {
    if (f < 0 || isNull(f)) return std::nullopt;
    return tblformat::GetI32(dm_.FieldData(buf_.data(), f));
  }
  int32_t blobSize(int32_t f) const { return f < 0 ? 0 : dm_.BLOBSize(f, recNo_); }

 private:
  TEasyDataManager& dm_;
  std::vector<uint8_t> buf_;
  int32_t recNo_ = -1;
};

struct EntryFacts {
  // These four are set by detail rows found later; the texts and the number below come from the
  // entry row itself. The two sides are compared once all tables have been read.
  bool note = false, file = false, graphic = false, favourite = false;
  std::string noteflag, fileflag, graphicflag;
  int32_t favorit = 0;
};

// The fixed positions as a dataset sees them: the stored fields in order, then the identifier.
struct FixedPosition {
  std::string_view table;
  std::string_view field;
  int position;
};
// Counted from 0. Thus "gamelink" has three stored fields, 0 to 2, and its identifier follows at
// 3; "id" at 19 in "cheat" means 19 stored fields before it. Adding, removing or moving a field in
// one of these tables shifts the numbers.
constexpr FixedPosition kFixedPositions[] = {
    {"cheat", "Titel", 0},   {"cheat", "Text", 1},    {"cheat", "id", 19},      {"walk", "Titel", 0},
    {"walk", "Text", 1},     {"walk", "id", 19},      {"konsole", "Titel", 0},  {"konsole", "Text", 1},
    {"konsole", "System", 14}, {"konsole", "id", 23}, {"own", "Titel", 0},      {"own", "Text", 1},
    {"own", "System", 13},   {"own", "own", 15},      {"own", "id", 17},        {"gamelink", "url", 2},
    {"gamelink", "satzzähler", 3},
};

int datasetPosition(TEasyDataManager& dm, std::string_view field) {
  std::string stored = storedName(field);
  for (int32_t i = 0; i < dm.FieldCount(); ++i) {
    if (sameName(dm.Field(i).Name, stored)) return i;
  }
  // The identifier is not among the stored fields, so its place is the one right behind them. An
  // implicit identifier has no declared field and gives -1.
  if (dm.Header().IDFieldMode == tblformat::kIDFieldModeAutoInc && sameName(dm.Header().IDFieldName, stored)) {
    return dm.FieldCount();
  }
  return -1;
}

// Compares an open table with its definition in four steps: stored fields, identifier, fixed
// positions and indexes. Differences are collected and not thrown, so one run shows them all.
void checkLayout(TEasyDataManager& dm, const TableDef& def, Problems& problems) {
  const std::string tn(def.name);
  std::vector<const FieldDef*> stored;
  const FieldDef* identifier = nullptr;
  for (const FieldDef& f : def.fields) {
    // Only the first auto-increment field becomes the identifier. A further one is an ordinary
    // stored field and is expected below as a plain integer.
    if (f.type == FieldType::AutoInc && !identifier) {
      identifier = &f;
    } else {
      stored.push_back(&f);
    }
  }
  if (dm.FieldCount() != int32_t(stored.size())) {
    problems.add(tn + ": " + std::to_string(dm.FieldCount()) + " stored fields, expected " +
                 std::to_string(stored.size()));
  }
  // Runs over the part both lists have in common, so a wrong count does not stop the comparison. A
  // field missing near the start makes the fields after it show up as differences as well.
  for (std::size_t i = 0; i < stored.size() && i < std::size_t(dm.FieldCount()); ++i) {
    const TFieldInfo& fi = dm.Field(int32_t(i));
    const FieldDef& fd = *stored[i];
    int type = fd.type == FieldType::AutoInc ? tblformat::ftInteger : static_cast<int>(fd.type);
    // Unlike in sameName(), upper and lower case matter here. The size is compared with the one
    // the engine derives from type and declared size, not with the declared size itself.
    if (fi.Name != storedName(fd.name) || fi.Type != type || fi.Size != tblformat::StoredFieldSize(type, fd.size)) {
      problems.add(tn + ": field " + std::to_string(i) + " is \"" + toUtf8(fi.Name) + "\" of type " +
                   std::to_string(fi.Type) + ", expected \"" + std::string(fd.name) + "\" of type " +
                   std::to_string(type));
    }
  }
  const auto& h = dm.Header();
  if (identifier) {
    if (h.IDFieldMode != tblformat::kIDFieldModeAutoInc || h.IDFieldName != storedName(identifier->name)) {
      problems.add(tn + ": the identifier is not the auto-increment field \"" + std::string(identifier->name) + "\"");
    }
  } else if (h.IDFieldMode != tblformat::kIDFieldModeImplicit) {
    problems.add(tn + ": a declared identifier field where none belongs");
  }
  for (const FixedPosition& p : kFixedPositions) {
    if (p.table != def.name) continue;
    int at = datasetPosition(dm, p.field);
    if (at != p.position) {
      problems.add(tn + ": field \"" + std::string(p.field) + "\" at position " + std::to_string(at) +
                   ", expected " + std::to_string(p.position));
    }
  }
  for (const IndexPlan& plan : catalogueIndexes()) {
    if (plan.table != def.name) continue;
    int32_t i = dm.FindIndex(std::string(plan.name));
    if (i < 0) {
      problems.add(tn + ": index \"" + std::string(plan.name) + "\" is missing");
      continue;
    }
    const tblformat::TIndexHeader& ix = dm.IndexDef(i);
    int32_t want = dm.InternalGetFieldNo(storedName(plan.field));
    // The index header can mark case-insensitivity in three places, and all of them must be clear.
    // Below, only the leading field is compared, so an index with further fields also passes.
    bool caseSensitive = ix.CaseInsensitive == 0 && !ix.CaseBit(0) && (ix.IndexOptions & tblformat::ixCaseInsensitive) == 0;
    if (ix.FieldNumbers.empty() || ix.FieldNumbers[0] != want || !caseSensitive) {
      problems.add(tn + ": index \"" + std::string(plan.name) + "\" is not a case-sensitive index led by \"" +
                   std::string(plan.field) + "\"");
    }
  }
}

bool inList(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

std::string CheckReport::text() const {
  std::string out;
  for (const TableReport& t : tables) {
    if (!t.present) {
      out += t.name + ": missing\n";
      continue;
    }
    out += t.name + ": " + std::to_string(t.records) + " records; indexes";
    for (std::size_t i = 0; i < t.indexes.size(); ++i) out += (i ? ", " : " ") + t.indexes[i];
    // A digest of 0 means that none was computed, and it is left out.
    if (t.digest) out += "; digest " + hex64(t.digest);
    out += "\n";
  }
  // "no problems" is printed only for a file that was really opened.
  if (problems.empty() && opened) {
    out += "no problems\n";
  } else {
    for (const auto& p : problems) out += "problem: " + p + "\n";
  }
  return out;
}

// Opens the file read-only, goes through the tables in the order of their definitions and collects
// problems instead of throwing them. Each table is checked for layout and values, and the entry
// tables also leave facts behind against which the detail rows are matched. An exception while one
// table is read ends only that table's check.
CheckReport checkCatalogue(const std::filesystem::path& file, const std::string& password, bool withDigest) {
  CheckReport report;
  TPFSManager& pfs = TPFSManager::Instance();
  bool readOnly = true;
  if (!std::filesystem::exists(file)) {
    report.problems.push_back("\"" + file.string() + "\" does not exist");
    return report;
  }
  TAbstractPlainFileSystem* store = pfs.GetPFSHandle(file.string(), password, false, readOnly, pfsESFS);
  if (!store) {
    report.problems.push_back("cannot open \"" + file.string() + "\": " + pfs.LastFailure());
    return report;
  }
  report.opened = true;
  {
    Problems problems(report.problems);
    // Facts gathered from the entry tables, checked against their detail tables.
    std::map<Collection, std::map<int32_t, EntryFacts>> entries;
    // The reverse of entryTableOf(): which collection a table belongs to in the given role, or
    // nullopt when it does not have that role.
    auto collectionOf = [](std::string_view t, int kind) -> std::optional<Collection> {
      for (Collection c : {Collection::Cheat, Collection::Walk, Collection::Konsole, Collection::Own}) {
        if (entryTableOf(c, kind) == t) return c;
      }
      return std::nullopt;
    };

    // The order of the definitions matters: a detail row is looked up among the entries at the
    // moment it is read, so each entry table has to come before its picture, file and favourite
    // tables, and all four before "gamelink".
    for (const TableDef& def : catalogueTables()) {
      TableReport tr;
      tr.name = std::string(def.name);
      const std::string tn = tr.name;
      std::string stored = storedName(def.name);
      if (!store->FileExists(stored + ".dat")) {
        problems.add(tn + ": table is missing");
        report.tables.push_back(tr);
        continue;
      }
      TEasyDataManager dm(store, stored);
      try {
        TTableOpenParams open;
        open.ReadOnly = true;
        if (dm.OpenTable(open) != 0) {
          problems.add(tn + ": table cannot be opened (table password)");
          report.tables.push_back(tr);
          continue;
        }
        tr.present = true;
        tr.records = dm.RecordCount();
        for (int32_t i = 0; i < dm.IndexCount(); ++i) tr.indexes.push_back(toUtf8(dm.IndexDef(i).IndexName));
        checkLayout(dm, def, problems);

        Reader r(dm);
        Digest digest;
        auto where = [&](const Reader& rr) { return tn + " record " + std::to_string(rr.recNo()) + " (id " + std::to_string(rr.id()) + ")"; };
        const auto entryOf = collectionOf(def.name, 0);
        const auto pictureOf = collectionOf(def.name, 1);
        const auto filesOf = collectionOf(def.name, 2);
        const auto favouritesOf = collectionOf(def.name, 3);
        std::set<int32_t> seen;  // picture rows and favourites: one per entry
        // Field names are matched without regard to ASCII case, so "ID" and "id" find the same
        // field. Fields this table does not have come out negative, and the branches below use
        // only those belonging to their kind of table.
        const int32_t fTitel = r.field("Titel"), fID = r.field("ID"), fid = r.field("id");
        const int32_t fNote = r.field("Noteflag"), fFile = r.field("Fileflag"), fFile1 = r.field("FileFlag1");
        const int32_t fGraphic = r.field("Graphicflag"), fFavorit = r.field("favorit"), fRate = r.field("rate");
        const int32_t fWieoft = r.field("wieoft"), fFlag = r.field("flag"), fSystem = r.field("System");
        const int32_t fArt = r.field("art"), fOwn = r.field("own"), fTabelle = r.field("tabelle");
        const int32_t fGraphicBlob = r.field("Graphic"), fNoteBlob = r.field("Note");

        for (int32_t n = 0; n < dm.RecordCount(); ++n) {
          r.read(n);
          if (withDigest) {
            const auto& b = r.buffer();
            // Covers the leading part of the record buffer only. The contents of the BLOB fields
            // are read and added separately below, each with its length, so that a change inside a
            // picture or memo changes the digest too.
            digest.add(b.data(), std::size_t(dm.DataSize() + 4 + dm.NullMapSize()));
            for (int32_t f = 0; f < dm.FieldCount(); ++f) {
              if (!tblformat::IsBlobType(dm.Field(f).Type)) continue;
              std::string v;
              dm.ReadBLOBValue(v, f, n);
              digest.addSized(v);
            }
          }
          if (entryOf) {
            EntryFacts facts;
            if (r.text(fTitel).empty()) problems.add(where(r) + ": empty Titel");
            for (int32_t f : {fNote, fFile, fFile1, fGraphic}) {
              std::string v = r.text(f);
              if (v != "Yes" && v != "No") problems.add(where(r) + ": " + toUtf8(dm.Field(f).Name) + " is \"" + v + "\", not Yes or No");
            }
            facts.noteflag = r.text(fNote);
            facts.fileflag = r.text(fFile);
            facts.graphicflag = r.text(fGraphic);
            facts.favorit = r.integer(fFavorit).value_or(-1);
            if (facts.favorit != 0 && facts.favorit != 1) problems.add(where(r) + ": favorit is neither 0 nor 1");
            int32_t rate = r.integer(fRate).value_or(-1);
            if (rate < 0 || rate > 5) problems.add(where(r) + ": rate outside 0 to 5");
            if (r.integer(fWieoft).value_or(-1) < 0) problems.add(where(r) + ": wieoft is empty or negative");
            if (*entryOf != Collection::Own) {
              int32_t flag = r.integer(fFlag).value_or(-1);
              if (flag < 0 || flag > 2) problems.add(where(r) + ": flag outside 0 to 2");
            }
            if (*entryOf == Collection::Konsole || *entryOf == Collection::Own) {
              std::string sys = r.text(fSystem);
              const auto& list = *entryOf == Collection::Konsole ? consoleSystems() : ownSystems();
              if (!inList(list, sys)) problems.add(where(r) + ": System \"" + sys + "\" is not in the list");
              std::string art = r.text(fArt);
              if (!inList(entryKinds(), art)) problems.add(where(r) + ": art \"" + art + "\" is not a kind of entry");
            }
            // A NULL field gives nullopt, which is unequal to 1 and so is reported as well.
            if (*entryOf == Collection::Own && r.integer(fOwn) != 1) problems.add(where(r) + ": own is not 1");
            entries[*entryOf][r.id()] = facts;
          } else if (pictureOf) {
            // An empty ID becomes 0 and is then reported as belonging to no entry, unless an entry
            // with the identifier 0 exists.
            int32_t id = r.integer(fID).value_or(0);
            auto& map = entries[*pictureOf];
            auto it = map.find(id);
            if (it == map.end()) {
              problems.add(where(r) + ": picture-and-note row of ID " + std::to_string(id) + ", which is no entry");
            } else {
              if (!seen.insert(id).second) problems.add(where(r) + ": a second picture-and-note row for ID " + std::to_string(id));
              // The row alone does not count: a picture or note is present only if its BLOB has
              // bytes. The results are combined with "or", so a second row cannot clear what the
              // first one set.
              it->second.graphic |= r.blobSize(fGraphicBlob) > 0;
              it->second.note |= r.blobSize(fNoteBlob) > 0;
            }
          } else if (filesOf) {
            int32_t id = r.integer(fid).value_or(0);
            auto& map = entries[*filesOf];
            auto it = map.find(id);
            if (it == map.end()) {
              problems.add(where(r) + ": file row of id " + std::to_string(id) + ", which is no entry");
            } else {
              // An entry may have several file rows, so there is no test for repeats here, and a
              // row counts even when its stored file is empty.
              it->second.file = true;
            }
            if (r.id() <= 0) problems.add(where(r) + ": ido is not above 0");
          } else if (favouritesOf) {
            int32_t id = r.integer(fID).value_or(0);
            auto& map = entries[*favouritesOf];
            auto it = map.find(id);
            if (it == map.end()) {
              problems.add(where(r) + ": favourite of ID " + std::to_string(id) + ", which is no entry");
            } else {
              if (!seen.insert(id).second) problems.add(where(r) + ": a second favourite row for ID " + std::to_string(id));
              it->second.favourite = true;
            }
          } else if (def.name == "gamelink") {
            int32_t tabelle = r.integer(fTabelle).value_or(0);
            int32_t id = r.integer(fid).value_or(0);
            // The range is tested before the number is turned into a Collection and used to look
            // up the entries.
            if (tabelle < 1 || tabelle > 4) {
              problems.add(where(r) + ": tabelle outside 1 to 4");
            } else if (!entries[static_cast<Collection>(tabelle)].count(id)) {
              problems.add(where(r) + ": game link of id " + std::to_string(id) + ", which is no entry of its collection");
            }
          } else if (def.name == "options") {
            seen.insert(r.integer(fID).value_or(0));
          }
        }
        if (def.name == "options") {
          for (int32_t row : {1, 13, 14, 25, 26}) {
            if (!seen.count(row)) problems.add("options: row " + std::to_string(row) + " is missing");
          }
        }
        // Set only after all records were read, so a table whose reading broke off shows no
        // digest.
        if (withDigest) tr.digest = digest.h;
        dm.CloseTable();
      } catch (const std::exception& ex) {
        problems.add(tn + ": " + ex.what());
      }
      report.tables.push_back(tr);
    }

    // Flags against detail rows, favourites against favorit.
    for (auto& [c, map] : entries) {
      const std::string tn(entryTableOf(c, 0));
      for (auto& [key, f] : map) {
        // A plain copy for the lambda: clang before 16 cannot capture a structured binding.
        const auto id = key;
        auto flagCheck = [&](const std::string& flag, bool has, const char* name, const char* what) {
          // Works in both directions: "Yes" without a detail row and a detail row without "Yes"
          // are both reported. Any other text, the empty one included, counts as not "Yes".
          if ((flag == "Yes") != has) {
            problems.add(tn + " id " + std::to_string(id) + ": " + name + " is \"" + flag + "\" but the entry " +
                         (has ? "has " : "has no ") + what);
          }
        };
        flagCheck(f.noteflag, f.note, "Noteflag", "note");
        flagCheck(f.graphicflag, f.graphic, "Graphicflag", "picture");
        flagCheck(f.fileflag, f.file, "Fileflag", "stored file");
        if ((f.favorit == 1) != f.favourite) {
          problems.add(tn + " id " + std::to_string(id) + ": favorit is " + std::to_string(f.favorit) + " but " +
                       (f.favourite ? "a" : "no") + " favourite row exists");
        }
      }
    }
  }
  // Stands after the inner block, when the table managers using the store are gone and the count
  // of dropped problems has been added to the report.
  pfs.CloseStore(file.string(), false);
  return report;
}

}  // namespace quill::catalogue
