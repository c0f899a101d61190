// CatalogueText: reader of the starter catalogue's text files (see CatalogueText.h).
#include "cli/catalogue/CatalogueText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/tables/ETblCollation.h"

namespace quill::catalogue {

namespace {

using FT = FieldType;

// Folds only A to Z, independent of the locale, so the bytes of a UTF-8 umlaut must match exactly.
// Record keys, table names and column names are compared this way; the values tested by yesNo()
// and choice() are case-sensitive.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char ch) {
      return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Strips blanks and tabs only; splitRecords() removes a carriage return itself. The result is a
// view into the caller's characters, so it must not outlive them.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Builds the columns in order, and that order is what fieldPosition() reports. The konsole variant
// puts System in the middle and three more columns before id, so later positions shift: id is at
// 19 without konsole and at 23 with it. Code that serves both layouts should look columns up by
// name.
std::vector<FieldDef> entryFields(bool konsole) {
  std::vector<FieldDef> f = {
      {"Titel", FT::String, kTitleSize},   {"Text", FT::Memo, 0},
      {"Devel", FT::String, kDevelSize},   {"Devurl", FT::String, kUrlSize},
      {"year", FT::SmallInt, 0},           {"ADate", FT::Date, 0},
      {"AponDate", FT::Float, 0},          {"UDate", FT::Date, 0},
      {"UponDate", FT::Float, 0},          {"EDate", FT::Date, 0},
      {"flag", FT::Integer, 0},            {"seite", FT::String, kSeiteSize},
      {"Noteflag", FT::String, kFlagSize}, {"Fileflag", FT::String, kFlagSize},
  };
  if (konsole) f.push_back({"System", FT::String, kSystemSize});
  f.insert(f.end(), {{"FileFlag1", FT::String, kFlagSize},
                     {"Graphicflag", FT::String, kFlagSize},
                     {"favorit", FT::Integer, 0},
                     {"rate", FT::Integer, 0},
                     {"wieoft", FT::Integer, 0}});
  if (konsole) {
    f.insert(f.end(), {{"art", FT::String, kArtSize},
                       {"datum", FT::Date, 0},
                       {"datumup", FT::Date, 0}});
  }
  f.push_back({"id", FT::AutoInc, 0});
  return f;
}

// A layout of its own, not a variant of entryFields(): it has no UDate, AponDate, UponDate, flag
// or seite, which matches readEntry() not asking for UDate, flag and seite in the own collection.
// It adds the column own.
std::vector<FieldDef> ownFields() {
  return {{"Titel", FT::String, kTitleSize},   {"Text", FT::Memo, 0},
          {"Devel", FT::String, kDevelSize},   {"Devurl", FT::String, kUrlSize},
          {"year", FT::SmallInt, 0},           {"ADate", FT::Date, 0},
          {"EDate", FT::Date, 0},              {"Noteflag", FT::String, kFlagSize},
          {"Fileflag", FT::String, kFlagSize}, {"FileFlag1", FT::String, kFlagSize},
          {"Graphicflag", FT::String, kFlagSize}, {"favorit", FT::Integer, 0},
          {"rate", FT::Integer, 0},            {"System", FT::String, kSystemSize},
          {"art", FT::String, kArtSize},       {"own", FT::Integer, 0},
          {"wieoft", FT::Integer, 0},          {"id", FT::AutoInc, 0}};
}

std::vector<FieldDef> pictureFields() {
  return {{"ID", FT::Integer, 0},
          {"Graphicname", FT::String, kFileNameSize},
          {"Graphic", FT::Graphic, 0},
          {"Note", FT::Memo, 0}};
}

// Two numbers with different roles: id is a plain integer filled by the writer of the row, while
// ido is the auto-increment column.
std::vector<FieldDef> fileFields() {
  return {{"id", FT::Integer, 0},
          {"ido", FT::AutoInc, 0},
          {"filename", FT::String, kFileNameSize},
          {"File", FT::Blob, 0},
          {"filetext", FT::Memo, 0}};
}

// withSystem has to agree with Catalogue::favourites(), which fills the system for Konsole and Own
// and leaves it empty for the other collections.
std::vector<FieldDef> favouriteFields(bool withSystem) {
  std::vector<FieldDef> f = {{"Titel", FT::String, kTitleSize}, {"ID", FT::Integer, 0}};
  if (withSystem) f.push_back({"System", FT::String, kSystemSize});
  return f;
}

// Tables with the same structure share one builder, so a change in pictureFields() or fileFields()
// reaches four tables at once. The escaped column name in gamelink is UTF-8; a lookup must pass
// the same two bytes for its umlaut, because equalsIgnoreCase() folds ASCII letters only.
std::vector<TableDef> makeTables() {
  return {
      {"cheat", entryFields(false)},
      {"walk", entryFields(false)},
      {"konsole", entryFields(true)},
      {"own", ownFields()},
      {"lager", pictureFields()},
      {"lagerw", pictureFields()},
      {"lagerk", pictureFields()},
      {"lagero", pictureFields()},
      {"lagerf", fileFields()},
      {"lagerwf", fileFields()},
      {"lagerkf", fileFields()},
      {"lagerof", fileFields()},
      {"favorit", favouriteFields(false)},
      {"favoritw", favouriteFields(false)},
      {"favoritc", favouriteFields(true)},
      {"favorito", favouriteFields(true)},
      {"urlman",
       {{"Titel", FT::String, kTitleSize},
        {"url", FT::String, kUrlSize},
        {"art", FT::String, kArtSize},
        {"Text", FT::Memo, 0},
        {"email", FT::String, kEmailSize},
        {"date", FT::Date, 0},
        {"Graphicflag", FT::Integer, 0},
        {"Graphic", FT::Graphic, 0},
        {"id", FT::AutoInc, 0}}},
      {"gamelink",
       {{"id", FT::Integer, 0},
        {"tabelle", FT::Integer, 0},
        {"url", FT::String, kUrlSize},
        {"satzz\xC3\xA4hler", FT::AutoInc, 0}}},
      {"options",
       {{"ID", FT::Integer, 0},
        {"fontname", FT::String, kFontNameSize},
        {"fontcolor", FT::Integer, 0},
        {"color", FT::Integer, 0}}},
      {"update",
       {{"ID", FT::Integer, 0},
        {"Issue", FT::String, kIssueSize},
        {"OK", FT::String, kUpdateOkSize}}},
  };
}

// ---------------------------------------------------------------------------------------------
// Records: "---", then "Key: value" lines, each optionally followed by a block indented by two
// blanks.

struct RawField {
  std::string key;
  std::string value;
  // Lines below the key without their two leading blanks. Blank lines inside the block are kept as
  // empty strings, those at its end are dropped by splitRecords().
  std::vector<std::string> block;
  // Line of the key, counted from 1. Block lines carry no number of their own, so a complaint
  // about an unwanted block names line + 1.
  int line = 0;
  // Set by FieldReader::all() and read by finish() to find unknown keys.
  bool used = false;
};

struct RawRecord {
  // Line of the opening "---", or of the first key when that separator is missing. Problems that
  // concern a whole record are reported here.
  int line = 0;
  std::vector<RawField> fields;
};

bool isKeyChar(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

// Splits the text in one pass without knowing which keys are valid; FieldReader judges those
// later. A malformed line is reported and parsing goes on, so one run can list many problems.
std::vector<RawRecord> splitRecords(std::string_view file, std::string_view text,
                                    std::vector<Problem>& problems) {
  std::vector<RawRecord> records;
  // Points into the fields vector of the last record, which may move when a field is added. It is
  // therefore cleared before a line that could add a field or record, and set again after the
  // push_back.
  RawField* blockOwner = nullptr;  // field whose block is still open
  int lineNo = 0;
  // Editors on Windows may put a byte-order mark in front of the first line.
  std::size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  auto report = [&](int line, std::string msg) {
    problems.push_back({std::string(file), line, std::move(msg)});
  };
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a last line without a newline, end is text.size() and pos lands one past it, which ends
    // the loop. A final newline leaves pos equal to the size, so it adds no empty extra line.
    pos = end + 1;
    ++lineNo;
    // The files are read in binary mode, so the carriage return of a Windows line end is still
    // present here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // The line is still parsed after this report, so its key does not turn up as missing too.
    // Later length checks can ignore text that fails to convert, because it has been reported
    // here.
    if (!utf8ToWindows1252(line)) {
      report(lineNo, "text is not UTF-8 or holds a character that Windows-1252 lacks");
    }
    // A blank line does not close the block, so a text may contain empty paragraphs. Whether it
    // was inside the block or after its end is not known yet; the loop at the end removes the
    // trailing ones.
    if (trim(line).empty()) {
      if (blockOwner) blockOwner->block.emplace_back();
      continue;
    }
    if (line.front() == '\t') {
      report(lineNo, "line starts with a tab; indent block lines by two blanks");
      continue;
    }
    if (line.front() == ' ') {
      if (line.size() < 2 || line[1] != ' ') {
        report(lineNo, "block lines are indented by two blanks");
      } else if (!blockOwner) {
        report(lineNo, "indented line does not follow a key");
      } else {
        // Only two blanks are cut off, so deeper indentation stays part of the text. A "#" or
        // "---" inside a block is text as well, since those are recognised only on lines without
        // indentation.
        blockOwner->block.emplace_back(line.substr(2));
      }
      continue;
    }
    // A line that starts in the first column ends the block, even when it is a comment. An
    // indented line after such a comment is reported as not following a key.
    blockOwner = nullptr;
    if (line.front() == '#') continue;
    if (trim(line) == "---") {
      records.push_back({lineNo, {}});
      continue;
    }
    // The split is at the first colon, so a value may contain more of them, as web addresses do.
    std::size_t colon = line.find(':');
    std::string_view key = colon == std::string_view::npos ? line : line.substr(0, colon);
    // No blank is allowed between key and colon: "Titel : x" gives the key "Titel " and fails this
    // test.
    if (colon == std::string_view::npos || key.empty() ||
        !std::all_of(key.begin(), key.end(), isKeyChar)) {
      report(lineNo, "expected \"Key: value\", a comment or \"---\"");
      continue;
    }
    if (records.empty()) {
      report(lineNo, "text before the first record; a record starts with \"---\"");
      // The record is opened here in place of the missing separator, so the fields are still
      // checked and the following lines do not repeat the complaint.
      records.push_back({lineNo, {}});
    }
    RawField field;
    field.key = std::string(key);
    field.value = std::string(trim(line.substr(colon + 1)));
    field.line = lineNo;
    records.back().fields.push_back(std::move(field));
    blockOwner = &records.back().fields.back();
  }
  for (auto& rec : records) {
    for (auto& f : rec.fields) {
      while (!f.block.empty() && trim(f.block.back()).empty()) f.block.pop_back();
    }
  }
  return records;
}

// Puts the newline between lines and none after the last, so a one-line block gives the same text
// as a one-line value.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string listText(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) {
    if (!out.empty()) out += ", ";
    out += '"' + s + '"';
  }
  return out;
}

// Typed access to the fields of one record. Every getter marks its key used; finish() reports
// the keys nobody asked for.
class FieldReader {
 public:
  // Keeps a view of the file name and references to the record and the problem list; all three
  // must outlive the reader. The parse functions create one reader per record inside their loop.
  FieldReader(std::string_view file, RawRecord& rec, std::vector<Problem>& problems)
      : file_(file), rec_(rec), problems_(problems) {}

  void report(int line, std::string msg) {
    problems_.push_back({std::string(file_), line, std::move(msg)});
  }
  int recordLine() const { return rec_.line; }

  // All fields with this key (case-insensitive), marked used.
  std::vector<RawField*> all(std::string_view key) {
    // The pointers stay valid because no field is added to the record after splitRecords() has
    // returned.
    std::vector<RawField*> out;
    for (auto& f : rec_.fields) {
      if (equalsIgnoreCase(f.key, key)) {
        f.used = true;
        out.push_back(&f);
      }
    }
    return out;
  }

  // The single field with this key, or null; a repeated key is a problem.
  RawField* one(std::string_view key, bool required) {
    auto found = all(key);
    // The first occurrence wins and the report names the line of the second. Further repeats add
    // no report of their own.
    if (found.size() > 1) report(found[1]->line, "key " + std::string(key) + " given twice");
    if (found.empty()) {
      if (required) report(rec_.line, "missing key " + std::string(key));
      return nullptr;
    }
    return found.front();
  }

  // A one-line text value.
  std::string text(std::string_view key, int size, bool required) {
    RawField* f = one(key, required);
    if (!f) return {};
    noBlock(*f);
    // A key that is absent and a key with an empty value are different cases: one() reports the
    // first, this line the second. For an optional key both give an empty string without a report.
    if (required && f->value.empty()) report(f->line, std::string(key) + " is empty");
    checkSize(*f, f->value, size);
    return f->value;
  }

  // A text that is either the value or the indented block below the key.
  std::string memo(std::string_view key, bool required) {
    RawField* f = one(key, required);
    if (!f) return {};
    if (!f->value.empty() && !f->block.empty()) {
      report(f->line, std::string(key) + " has both a value and a block; use one of them");
    }
    // When both forms are given, the block is used, after the report above.
    std::string out = f->block.empty() ? f->value : joinLines(f->block);
    if (required && trim(out).empty()) report(f->line, std::string(key) + " is empty");
    return out;
  }

  // fallback is returned as it is, without a range test, so it can lie outside lo to hi and mean
  // "not given": year accepts 1980 to 2011 and falls back to 0. An optional key that is present
  // but empty is still reported.
  int integer(std::string_view key, int lo, int hi, int fallback, bool required) {
    RawField* f = one(key, required);
    if (!f) return fallback;
    noBlock(*f);
    int v = 0;
    const char* b = f->value.data();
    const char* e = b + f->value.size();
    auto [p, ec] = std::from_chars(b, e, v);
    // from_chars skips no blanks, accepts no plus sign and signals overflow through ec. It stops
    // at the first character it cannot use, so for "12x" it reads 12 and leaves p at the x;
    // comparing p with e rejects that.
    if (f->value.empty() || ec != std::errc() || p != e || v < lo || v > hi) {
      report(f->line, std::string(key) + " must be a whole number from " + std::to_string(lo) +
                          " to " + std::to_string(hi) + ", not '" + f->value + "'");
      return fallback;
    }
    return v;
  }

  // An absent key counts as "No", and so does a wrong value after its report. Callers therefore
  // get one of exactly two strings, which checkFlag() relies on.
  std::string yesNo(std::string_view key) {
    RawField* f = one(key, false);
    if (!f) return "No";
    noBlock(*f);
    if (f->value != "Yes" && f->value != "No") {
      report(f->line, std::string(key) + " must be Yes or No, not '" + f->value + "'");
      return "No";
    }
    return f->value;
  }

  // An optional key with an empty value is treated like an absent one. A malformed date gives
  // nullopt as well, so callers with a required date use value_or().
  std::optional<Date> date(std::string_view key, bool required) {
    RawField* f = one(key, required);
    if (!f) return std::nullopt;
    noBlock(*f);
    if (f->value.empty()) {
      if (required) report(f->line, std::string(key) + " is empty");
      return std::nullopt;
    }
    auto d = parseDate(f->value);
    if (!d) {
      report(f->line, std::string(key) + " must be a date YYYY-MM-DD from 1980 to 2099, not '" +
                          f->value + "'");
    }
    return d;
  }

  // Accepts decimal or hexadecimal: "255" and "0xFF" both give 0x000000FF, which is red because
  // red is the lowest byte. A bare "0x" is too short for the prefix test, is then read as decimal,
  // stops at the x and is rejected.
  std::uint32_t colour(std::string_view key) {
    RawField* f = one(key, true);
    if (!f) return 0;
    noBlock(*f);
    std::string_view v = f->value;
    int base = 10;
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
      v.remove_prefix(2);
      base = 16;
    }
    std::uint32_t c = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), c, base);
    // Plain colours are 0x00BBGGRR; system colours 0x80000000 plus an index up to 30.
    bool valid = !v.empty() && ec == std::errc() && p == v.data() + v.size() &&
                 (c <= 0x00FFFFFFu || (c >= 0x80000000u && c <= 0x8000001Eu));
    if (!valid) {
      report(f->line, std::string(key) +
                          " must be a colour 0x00BBGGRR or a system colour 0x80000000 to "
                          "0x8000001E, not '" + f->value + "'");
      return 0;
    }
    return c;
  }

  // The comparison is exact, including case. A value outside the list is reported but still
  // returned, so the result is not certain to be one of the items.
  std::string choice(std::string_view key, const std::vector<std::string>& items,
                     std::string_view what) {
    RawField* f = one(key, true);
    if (!f) return {};
    noBlock(*f);
    if (std::find(items.begin(), items.end(), f->value) == items.end()) {
      report(f->line, std::string(key) + " '" + f->value + "' is not " + std::string(what) +
                          " (one of " + listText(items) + ")");
    }
    return f->value;
  }

  // Loads the file a field names. Pictures must be bitmaps.
  std::optional<Attachment> attachment(RawField& f, const std::filesystem::path& folder,
                                       bool picture) {
    Attachment a;
    a.path = f.value;
    a.line = f.line;
    std::filesystem::path rel(f.value);
    // A Windows path such as "C:a.bmp" counts as relative yet has a root name, hence the separate
    // test. Backslashes are refused because they separate folders on Windows only, and the
    // catalogue should read the same on other platforms.
    bool inside = !f.value.empty() && rel.is_relative() && !rel.has_root_name() &&
                  f.value.find('\\') == std::string::npos;
    for (const auto& part : rel) {
      // Any ".." is refused, even in "a/../b.bmp", which would end up inside the folder again.
      if (part == "..") inside = false;
    }
    if (!inside) {
      report(f.line, f.key + " path '" + f.value +
                         "' must be relative to the data folder and stay inside it");
      return std::nullopt;
    }
    std::filesystem::path full = folder / rel;
    std::error_code ec;
    // A link inside the folder must not lead out of it either.
    auto base = std::filesystem::weakly_canonical(folder, ec);
    auto target = std::filesystem::weakly_canonical(full, ec);
    // Compares whole path components, not characters: for the base /data and the target /data2/x
    // the second component differs, although "/data" is a string prefix of the target. The base is
    // contained when mismatch() runs through it to its end.
    auto baseEnd = std::mismatch(base.begin(), base.end(), target.begin(), target.end()).first;
    if (!ec && baseEnd != base.end()) {
      report(f.line, f.key + " path '" + f.value +
                         "' must be relative to the data folder and stay inside it");
      return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(full, ec)) {
      report(f.line, f.key + " file '" + f.value + "' not found");
      return std::nullopt;
    }
    std::ifstream in(full, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in.good() && !in.eof()) {
      report(f.line, f.key + " file '" + f.value + "' cannot be read");
      return std::nullopt;
    }
    a.bytes = content.str();
    // Only the last component is kept, so "pics/map.bmp" gets the name "map.bmp".
    a.name = rel.filename().string();
    // compare() also copes with contents shorter than two bytes, which then count as no bitmap.
    // This and the name check below report the problem but still return the attachment.
    if (picture && a.bytes.compare(0, 2, "BM") != 0) {
      report(f.line, f.key + " file '" + f.value + "' is not a bitmap (BMP) file");
    }
    auto name1252 = utf8ToWindows1252(a.name);
    if (!name1252 || static_cast<int>(name1252->size()) > kFileNameSize) {
      report(f.line, f.key + " file name '" + a.name + "' is not a Windows-1252 name of at most " +
                         std::to_string(kFileNameSize) + " characters");
    }
    return a;
  }

  // Reports the keys no getter asked for.
  void finish() {
    for (const auto& f : rec_.fields) {
      if (!f.used) report(f.line, "unknown key " + f.key);
    }
  }

 private:
  void noBlock(const RawField& f) {
    if (!f.block.empty()) report(f.line + 1, f.key + " takes a one-line value, not a block");
  }
  void checkSize(const RawField& f, const std::string& value, int size) {
    // The limit is counted in Windows-1252 bytes, one per character: an umlaut counts once
    // although it takes two bytes in UTF-8.
    auto converted = utf8ToWindows1252(value);
    if (converted && static_cast<int>(converted->size()) > size) {
      report(f.line, f.key + " is longer than " + std::to_string(size) + " characters");
    }
  }

  std::string_view file_;
  RawRecord& rec_;
  std::vector<Problem>& problems_;
};

// True for an empty name too; whether seite may be empty depends on flag and is decided in
// readEntry().
bool validPageName(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char ch) {
    return isKeyChar(ch) || ch == '-' || ch == '_';
  });
}

// Reports a contradiction in both directions: "Yes" without the thing and "No" with it.
void checkFlag(FieldReader& r, const Entry& e, std::string_view flagName,
               const std::string& flag, bool present, std::string_view detail) {
  if ((flag == "Yes") != present) {
    r.report(e.line, std::string(flagName) + " is " + flag + " but the entry has " +
                         (present ? "a " : "no ") + std::string(detail));
  }
}

// Reads one record in three steps: fetch the fields, let finish() report leftovers, then compare
// fields with each other. It returns an entry in any case; faults appear in the problem list, and
// the id is assigned by parseEntries().
Entry readEntry(Collection c, FieldReader& r, const std::filesystem::path& folder) {
  const bool own = c == Collection::Own;
  const bool konsole = c == Collection::Konsole;
  Entry e;
  e.collection = c;
  e.line = r.recordLine();
  e.titel = r.text("Titel", kTitleSize, true);
  e.text = r.memo("Text", true);
  e.devel = r.text("Devel", kDevelSize, false);
  e.devurl = r.text("Devurl", kUrlSize, false);
  e.year = r.integer("year", 1980, 2011, 0, false);
  e.adate = r.date("ADate", true).value_or(Date{});
  e.edate = r.date("EDate", false);
  // Keys that do not belong to a collection are simply not asked for, so UDate, flag or seite in
  // the own file ends up as an unknown key in finish(). The same holds for System and art in the
  // cheat and walk files.
  if (!own) {
    e.udate = r.date("UDate", false);
    e.flag = r.integer("flag", 0, 2, 0, true);
    e.seite = r.text("seite", kSeiteSize, false);
  }
  e.noteflag = r.yesNo("Noteflag");
  e.fileflag = r.yesNo("Fileflag");
  e.fileflag1 = r.yesNo("FileFlag1");
  e.graphicflag = r.yesNo("Graphicflag");
  e.favorit = r.integer("favorit", 0, 1, 0, false);
  e.rate = r.integer("rate", 0, 5, 0, false);
  e.wieoft = r.integer("wieoft", 0, 1000000, 0, false);
  if (konsole || own) {
    e.system = r.choice("System", konsole ? consoleSystems() : ownSystems(),
                        konsole ? "a console system" : "a system of the own base");
    e.art = r.choice("art", entryKinds(), "a kind of entry");
  }
  e.note = r.memo("Note", false);
  if (RawField* pic = r.one("Picture", false)) {
    if (!pic->block.empty()) r.report(pic->line + 1, "Picture takes a path, not a block");
    e.picture = r.attachment(*pic, folder, true);
  }
  // File and Gamelink may be repeated, so they go through all() instead of one(). For File the
  // value is the path and the block below it becomes the description.
  for (RawField* f : r.all("File")) {
    // A file that could not be loaded is left out of e.files; attachment() has already reported
    // it.
    if (auto a = r.attachment(*f, folder, false)) {
      a->description = joinLines(f->block);
      e.files.push_back(std::move(*a));
    }
  }
  for (RawField* f : r.all("Gamelink")) {
    if (!f->block.empty()) r.report(f->line + 1, "Gamelink takes an address, not a block");
    auto url = utf8ToWindows1252(f->value);
    if (url && static_cast<int>(url->size()) > kUrlSize) {
      r.report(f->line, "Gamelink is longer than " + std::to_string(kUrlSize) + " characters");
    }
    e.gamelinks.push_back(f->value);
  }
  r.finish();

  // Flags summarise the attachments; a favourite row follows favorit.
  bool hasNote = !trim(e.note).empty();
  checkFlag(r, e, "Noteflag", e.noteflag, hasNote, "Note");
  // A named picture that failed to load was reported already; count it as present.
  bool hasPicture = !r.all("Picture").empty();
  checkFlag(r, e, "Graphicflag", e.graphicflag, hasPicture, "Picture");
  // Counts the File keys instead of e.files, for the same reason as with the picture: a failed
  // load should not cause a second report about the flag.
  bool hasFiles = !r.all("File").empty();
  checkFlag(r, e, "Fileflag", e.fileflag, hasFiles, "File");

  // The dates are compared only when the optional one was given and valid; the same day is
  // allowed.
  if (e.udate && *e.udate < e.adate) {
    r.report(e.line, "UDate " + e.udate->text() + " lies before ADate " + e.adate.text());
  }
  if (e.edate && *e.edate < e.adate) {
    r.report(e.line, "EDate " + e.edate->text() + " lies before ADate " + e.adate.text());
  }
  if (!own) {
    if (e.flag == 0 && !e.seite.empty()) {
      r.report(e.line, "seite must be empty for an entry added by the user (flag 0)");
    }
    if (e.flag != 0 && e.seite.empty()) {
      r.report(e.line, "seite is missing; a shipped entry (flag 1 or 2) needs its online page");
    }
    if (!validPageName(e.seite)) {
      r.report(e.line, "seite '" + e.seite + "' may hold only letters, digits, '-' and '_'");
    }
  }
  return e;
}

// ok tells whether the file could be opened, so an empty file gives an empty text with ok set to
// true. Binary mode keeps the bytes unchanged.
std::string readFileText(const std::filesystem::path& p, bool& ok) {
  std::ifstream in(p, std::ios::binary);
  ok = static_cast<bool>(in);
  if (!ok) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int TableDef::fieldPosition(std::string_view fieldName) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (equalsIgnoreCase(fields[i].name, fieldName)) return static_cast<int>(i);
  }
  return -1;
}

// Built on the first call and kept until the program ends, so references and the pointers from
// findTable() stay valid.
const std::vector<TableDef>& catalogueTables() {
  static const std::vector<TableDef> tables = makeTables();
  return tables;
}

const TableDef* findTable(std::string_view name) {
  for (const auto& t : catalogueTables()) {
    if (equalsIgnoreCase(t.name, name)) return &t;
  }
  return nullptr;
}

const std::vector<std::string>& consoleSystems() {
  static const std::vector<std::string> list = {
      "Dreamcast",     "DVD",           "Gameboy Advance", "Gameboy Color", "Gamecube",
      "N-Gage",        "Nintendo DS",   "Nintendo64",      "Playstation 1", "Playstation 2",
      "Playstation 3", "Sega",          "Sony PSP",        "Super Nintendo", "Wii",
      "XBox",          "XBox 360"};
  return list;
}

// Starts as a copy of consoleSystems(), so a system added there is accepted for own entries too.
// The three extra names follow at the end; the list is not sorted as a whole.
const std::vector<std::string>& ownSystems() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> l = consoleSystems();
    l.insert(l.end(), {"Atari", "PC", "Walk"});
    return l;
  }();
  return list;
}

const std::vector<std::string>& entryKinds() {
  static const std::vector<std::string> list = {"Cheat", "Hint", "Tip", "Walkthrough"};
  return list;
}

const std::vector<std::string>& linkCategories() {
  static const std::vector<std::string> list = {"Cheats", "Games", "Downloads", "Music",
                                                "Tips",   "Movie", "Pics",      "Infos",
                                                "Friends", "Other"};
  return list;
}

int Date::dayNumber() const {
  // Days from the civil date (proleptic Gregorian), shifted so that 1899-12-30 is day 0.
  int y = year - (month <= 2 ? 1 : 0);
  // Division in C++ rounds toward zero; subtracting 399 first makes a negative year round down to
  // the right 400-year era.
  int era = (y >= 0 ? y : y - 399) / 400;
  int yoe = y - era * 400;
  int mp = month + (month > 2 ? -3 : 9);
  // Days before the month, counted from March as month 0: April gives (153 + 2) / 5 = 31 and May
  // (306 + 2) / 5 = 61.
  int doy = (153 * mp + 2) / 5 + day - 1;
  int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 is the distance to 1970-01-01. For 2000-03-01 the era is 5
  // and doe is 0, so unixDays is 730485 - 719468 = 11017 and the result is 36586.
  int unixDays = era * 146097 + doe - 719468;
  return unixDays + 25569;  // 1970-01-01 is day 25569
}

std::string Date::text() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

// Accepts exactly the form YYYY-MM-DD without surrounding blanks. The length test comes first
// because the fixed offsets below depend on it.
std::optional<Date> parseDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  auto num = [&](std::size_t at, std::size_t len, int& out) {
    const char* b = t.data() + at;
    auto [p, ec] = std::from_chars(b, b + len, out);
    // from_chars alone would take a minus sign, so the characters must also all be digits.
    return ec == std::errc() && p == b + len && std::all_of(b, b + len, [](char ch) {
             return ch >= '0' && ch <= '9';
           });
  };
  Date d;
  if (!num(0, 4, d.year) || !num(5, 2, d.month) || !num(8, 2, d.day)) return std::nullopt;
  if (d.year < 1980 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1) {
    return std::nullopt;
  }
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The century rule matters within the accepted years: 2000 is a leap year because 400 divides
  // it. 2004-02-29 passes, while 2005-02-29 exceeds the 28 days and is refused.
  bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  int maxDay = kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
  if (d.day > maxDay) return std::nullopt;
  return d;
}

// Strict conversion: the first malformed sequence or character without a counterpart makes the
// whole result nullopt, and nothing is replaced by a question mark. The size of the result is the
// number of characters, which the length checks use.
std::optional<std::string> utf8ToWindows1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b0 = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    int len = 0;
    if (b0 < 0x80) {
      cp = b0;
      len = 1;
    } else if ((b0 & 0xE0) == 0xC0) {
      cp = b0 & 0x1F;
      len = 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      cp = b0 & 0x0F;
      len = 3;
    } else if ((b0 & 0xF8) == 0xF0) {
      cp = b0 & 0x07;
      len = 4;
    } else {
      return std::nullopt;
    }
    // Refuses a sequence cut off by the end of the text before its missing bytes would be read.
    if (i + len > s.size()) return std::nullopt;
    for (int k = 1; k < len; ++k) {
      unsigned char b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits. For E2 82 AC, the euro sign, cp goes from 2 to 0x82
      // and then to 0x20AC.
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms are not UTF-8.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len]) return std::nullopt;
    i += len;

    // In these ranges Windows-1252 has the same numbers as Unicode, so the code point is the byte.
    // A tab is the one control character allowed; a line feed is refused, so callers pass single
    // lines.
    if (cp == '\t' || (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    // The other characters of the code page, by its one table; control characters (U+0080 to
    // U+009F among them, though the table holds five of them) are no catalogue text.
    const int b = cp < 0xA0 || cp > 0xFFFF ? -1 : collation::FromUnicode(char16_t(cp));
    if (b < 0) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

std::string_view collectionFile(Collection c) {
  switch (c) {
    case Collection::Cheat: return "cheat.txt";
    case Collection::Walk: return "walk.txt";
    case Collection::Konsole: return "konsole.txt";
    case Collection::Own: return "own.txt";
  }
  return {};
}

std::string_view collectionTable(Collection c) {
  switch (c) {
    case Collection::Cheat: return "cheat";
    case Collection::Walk: return "walk";
    case Collection::Konsole: return "konsole";
    case Collection::Own: return "own";
  }
  return {};
}

// Own leaves the switch and shares the final return, so the function returns a valid reference on
// that path as well.
const std::vector<Entry>& Catalogue::entries(Collection c) const {
  switch (c) {
    case Collection::Cheat: return cheat;
    case Collection::Walk: return walk;
    case Collection::Konsole: return konsole;
    case Collection::Own: break;
  }
  return own;
}

std::vector<Entry>& Catalogue::entries(Collection c) {
  // Reuses the const overload to keep the mapping in one place. Casting const away is permitted
  // here because this overload is called on a non-const object.
  return const_cast<std::vector<Entry>&>(std::as_const(*this).entries(c));
}

// Computed from the entries on each call, so it reflects later changes to them. The ids are those
// given by parseEntries(), which start again at 1 in each collection.
std::vector<Favourite> Catalogue::favourites(Collection c) const {
  std::vector<Favourite> out;
  bool withSystem = c == Collection::Konsole || c == Collection::Own;
  for (const auto& e : entries(c)) {
    if (e.favorit == 1) out.push_back({c, e.id, e.titel, withSystem ? e.system : std::string()});
  }
  return out;
}

// Since ids repeat between collections, a link needs both the id and the number of its collection.
// That number is the enumerator's value, so renumbering Collection would change the rows. They
// come out grouped by collection, in file order.
std::vector<GameLink> Catalogue::gameLinks() const {
  std::vector<GameLink> out;
  for (Collection c : {Collection::Cheat, Collection::Walk, Collection::Konsole, Collection::Own}) {
    for (const auto& e : entries(c)) {
      for (const auto& url : e.gamelinks) out.push_back({e.id, static_cast<int>(c), url});
    }
  }
  return out;
}

std::string Problem::text() const {
  return file + ":" + std::to_string(line) + ": " + message;
}

std::vector<Entry> parseEntries(Collection c, std::string_view fileName, std::string_view text,
                                const std::filesystem::path& folder,
                                std::vector<Problem>& problems) {
  std::vector<Entry> out;
  auto records = splitRecords(fileName, text, problems);
  std::map<std::string, int> seiten;  // page name -> line
  std::map<std::string, int> keys;    // title (and system and kind) -> line
  for (auto& rec : records) {
    FieldReader r(fileName, rec, problems);
    Entry e = readEntry(c, r, folder);
    // Ids follow the order of records in the file, starting at 1. Faulty entries are kept and use
    // up an id too, and inserting a record renumbers those after it.
    e.id = static_cast<int>(out.size()) + 1;
    if (!e.seite.empty()) {
      // emplace() leaves an existing element alone, so a third use of a page still names the line
      // of the first.
      auto [it, fresh] = seiten.emplace(e.seite, e.line);
      if (!fresh) {
        r.report(e.line, "seite '" + e.seite + "' is used by the entry at line " +
                             std::to_string(it->second));
      }
    }
    // The newline cannot occur inside these one-line values, so the joined key is unambiguous. For
    // cheat and walk entries system and art are empty, which leaves the title alone to decide.
    std::string key = e.titel + '\n' + e.system + '\n' + e.art;
    auto [it, fresh] = keys.emplace(key, e.line);
    if (!fresh) {
      r.report(e.line, "the entry at line " + std::to_string(it->second) + " has the same Titel" +
                           (c == Collection::Konsole || c == Collection::Own
                                ? std::string(", System and art")
                                : std::string()));
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<Link> parseLinks(std::string_view fileName, std::string_view text,
                             const std::filesystem::path& folder, std::vector<Problem>& problems) {
  std::vector<Link> out;
  for (auto& rec : splitRecords(fileName, text, problems)) {
    FieldReader r(fileName, rec, problems);
    Link l;
    l.line = rec.line;
    l.id = static_cast<int>(out.size()) + 1;
    l.titel = r.text("Titel", kTitleSize, true);
    l.url = r.text("url", kUrlSize, false);
    l.art = r.choice("art", linkCategories(), "a link category");
    l.email = r.text("email", kEmailSize, false);
    l.date = r.date("date", true).value_or(Date{});
    l.graphicflag = r.integer("Graphicflag", 0, 1, 0, false);
    l.text = r.memo("Text", false);
    RawField* g = r.one("Graphic", false);
    if (g) {
      if (!g->block.empty()) r.report(g->line + 1, "Graphic takes a path, not a block");
      l.graphic = r.attachment(*g, folder, true);
    }
    r.finish();
    // Tests whether the key was given, not whether the picture loaded, so a failed load is not
    // reported a second time as a wrong flag.
    if ((l.graphicflag == 1) != (g != nullptr)) {
      r.report(l.line, "Graphicflag is " + std::to_string(l.graphicflag) + " but the link has " +
                           (g ? "" : "no ") + "Graphic");
    }
    out.push_back(std::move(l));
  }
  return out;
}

std::vector<OptionRow> parseOptions(std::string_view fileName, std::string_view text,
                                    std::vector<Problem>& problems) {
  std::vector<OptionRow> out;
  std::map<int, int> ids;
  for (auto& rec : splitRecords(fileName, text, problems)) {
    FieldReader r(fileName, rec, problems);
    OptionRow o;
    o.line = rec.line;
    o.id = r.integer("ID", 1, 1000000, 0, true);
    o.fontname = r.text("fontname", kFontNameSize, true);
    o.fontcolor = r.colour("fontcolor");
    o.color = r.colour("color");
    r.finish();
    // 0 is the fallback for a missing or invalid ID and has been reported already; leaving it out
    // keeps two such rows from being called duplicates.
    if (o.id > 0) {
      auto [it, fresh] = ids.emplace(o.id, o.line);
      if (!fresh) {
        r.report(o.line, "ID " + std::to_string(o.id) + " is used by the row at line " +
                             std::to_string(it->second));
      }
    }
    out.push_back(std::move(o));
  }
  return out;
}

std::vector<UpdateRow> parseUpdates(std::string_view fileName, std::string_view text,
                                    std::vector<Problem>& problems) {
  std::vector<UpdateRow> out;
  std::map<int, int> ids;
  for (auto& rec : splitRecords(fileName, text, problems)) {
    FieldReader r(fileName, rec, problems);
    UpdateRow u;
    u.line = rec.line;
    u.id = r.integer("ID", 1, 1000000, 0, true);
    u.issue = r.text("Issue", kIssueSize, true);
    u.ok = r.text("OK", kUpdateOkSize, false);
    r.finish();
    // As in parseOptions(), the fallback 0 takes no part in the duplicate test.
    if (u.id > 0) {
      auto [it, fresh] = ids.emplace(u.id, u.line);
      if (!fresh) {
        r.report(u.line, "ID " + std::to_string(u.id) + " is used by the row at line " +
                             std::to_string(it->second));
      }
    }
    out.push_back(std::move(u));
  }
  return out;
}

ReadResult readCatalogue(const std::filesystem::path& folder) {
  ReadResult result;
  auto load = [&](std::string_view name, std::string& text) {
    bool ok = false;
    text = readFileText(folder / name, ok);
    if (!ok) result.problems.push_back({std::string(name), 0, "file not found or unreadable"});
    return ok;
  };
  std::string text;
  for (Collection c : {Collection::Cheat, Collection::Walk, Collection::Konsole, Collection::Own}) {
    if (load(collectionFile(c), text)) {
      // Assigns through the non-const entries(), which returns a reference to the vector inside
      // the result.
      result.catalogue.entries(c) =
          parseEntries(c, collectionFile(c), text, folder, result.problems);
    }
  }
  if (load("urlman.txt", text)) {
    result.catalogue.links = parseLinks("urlman.txt", text, folder, result.problems);
  }
  if (load("options.txt", text)) {
    result.catalogue.options = parseOptions("options.txt", text, result.problems);
  }
  if (load("update.txt", text)) {
    result.catalogue.updates = parseUpdates("update.txt", text, result.problems);
  }
  return result;
}

}  // namespace quill::catalogue
