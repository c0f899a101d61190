// quillrun-catalogue: the starter catalogue and a synthetic one built by the program, then opened
// through the table manager: tables, fixed field positions, identifiers, indexes and stored
// values; --check on sound and broken catalogues; the same seed giving the same content; the
// password taken from the settings file or the environment; a failed build leaving the target.

#include "cli/catalogue/CatalogueText.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "cli/catalogue/Synthetic.h"
#include "engine/platform/PlatformFaults.h"
#include "engine/storage/ETblFileManage.h"
#include "engine/tables/ETblDataManager.h"

namespace qc = quill::catalogue;

namespace {

// Both directory macros come from the build and must expand to string literals, because the paths
// are formed by joining adjacent literals at compile time.
const std::string kProgram = QUILL_BINARY_DIR "/bin/quillrun-catalogue";
const std::string kData = QUILL_SOURCE_DIR "/data";
// Used both for the program, through the environment, and for opening its result in this process.
// It is distinctive enough to be searched for in the program's output, where it must not appear.
const std::string kPassword = "builder-test-pw-4711";

// contentDigest hashes the tables in this order. Both sides of a comparison use the same list, so
// reordering it changes the digests but not the outcome of a test.
const char* const kTables[] = {"cheat",   "walk",     "konsole",  "own",      "lager",   "lagerw",  "lagerk",
                               "lagero",  "lagerf",   "lagerwf",  "lagerkf",  "lagerof", "favorit", "favoritw",
                               "favoritc", "favorito", "urlman",  "gamelink", "options", "update"};

struct ProgramRun {
  // Stays -1 when the pipe cannot be opened or the program ends by a signal, so a crash never
  // passes for one of the expected exit codes 0, 1 or 2.
  int status = -1;
  std::string output;  // stdout and stderr
};

// Runs the program with the arguments; password "" leaves QUILLRUN_DB_PASSWORD unset.
ProgramRun runProgram(const std::string& args, const std::string& password = kPassword) {
  // The variable is changed in this process because the child inherits its environment. Two calls
  // must therefore not run at the same time.
  if (password.empty()) {
    unsetenv("QUILLRUN_DB_PASSWORD");
  } else {
    setenv("QUILLRUN_DB_PASSWORD", password.c_str(), 1);
  }
  ProgramRun r;
  // A shell parses this line and args goes in unquoted, so paths and values in it must hold no
  // blanks or shell characters. Error output is merged into the pipe so that tests see messages
  // from both streams.
  FILE* p = popen((kProgram + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // The loop above has drained the pipe to its end, so the child cannot be stuck on a full pipe
  // while pclose waits for it. The raw wait status has to be decoded before it can be compared
  // with an exit code.
  int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Keeps the password from reaching a later child or code in this process. A value the variable
  // had before the call is not restored.
  unsetenv("QUILLRUN_DB_PASSWORD");
  return r;
}

// Owns a new, uniquely named directory and removes it with all its content at the end of the
// scope. Declare it before objects that keep files open in it, so that they are destroyed first.
class TempDir {
 public:
  TempDir() {
    std::string pattern = testing::TempDir() + "/catalogue_builder_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs a writable, zero-terminated
    // buffer rather than the string itself.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
  }
  ~TempDir() {
    // The overload with an error code reports a failed removal through ec, which is ignored here;
    // a destructor must not throw.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Only forms the path; nothing is created, so a test can name a file that must not come into
  // being.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Lists the direct children, directories included. Comparing the whole set finds a leftover file
  // whatever its name is.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(path_)) out.insert(e.path().filename().string());
    return out;
  }

 private:
  std::filesystem::path path_;
};

// A catalogue container opened through the store registry, closed again at the end.
class Catalogue {
 public:
  // A failed open does not raise here but shows as a null store. Call opened() before table(); the
  // password tests use the same answer to see that a wrong password is refused.
  Catalogue(const std::string& file, const std::string& password, bool readOnly = true) : file_(file) {
    bool ro = readOnly;
    store_ = TPFSManager::Instance().GetPFSHandle(file, password, false, ro, pfsESFS);
  }
  // The table managers were given the store pointer, so they must be destroyed before the store is
  // closed. CloseStore is reached after a failed open too.
  ~Catalogue() {
    tables_.clear();
    TPFSManager::Instance().CloseStore(file_, false);
  }
  bool opened() const { return store_ != nullptr; }
  // Opens a table on first use and keeps its manager, so repeated calls give the same object. The
  // reference stays valid until the Catalogue ends, even when more tables are opened, because the
  // map holds pointers.
  TEasyDataManager& table(const std::string& name) {
    auto& t = tables_[name];
    if (!t) {
      t = std::make_unique<TEasyDataManager>(store_, name);
      TTableOpenParams p;
      if (t->OpenTable(p) != 0) throw std::runtime_error("cannot open " + name);
    }
    return *t;
  }
  TAbstractPlainFileSystem* store() const { return store_; }

 private:
  // Kept because the registry closes a store by its file name, not by the pointer.
  std::string file_;
  // Borrowed from the registry: it is given back through CloseStore and must not be deleted here.
  TAbstractPlainFileSystem* store_ = nullptr;
  std::map<std::string, std::unique_ptr<TEasyDataManager>> tables_;
};

int32_t fieldNo(TEasyDataManager& dm, const std::string& name) { return dm.InternalGetFieldNo(name); }

// Answers "<null>" for a null field, so that null and an empty string differ in comparisons. Other
// values are read up to their zero byte and come back as Windows-1252, not UTF-8.
std::string text(TEasyDataManager& dm, const std::vector<uint8_t>& rec, const std::string& field) {
  int32_t f = fieldNo(dm, field);
  if (dm.IsFieldNull(rec.data(), f)) return "<null>";
  return reinterpret_cast<const char*>(dm.FieldData(rec.data(), f));
}
// Does not look at the null map, so a test that cares about null has to ask IsFieldNull itself.
int32_t integer(TEasyDataManager& dm, const std::vector<uint8_t>& rec, const std::string& field) {
  return tblformat::GetI32(dm.FieldData(rec.data(), fieldNo(dm, field)));
}
// Record numbers start at 0 while the engine's identifiers start at 1: record 0 carries identifier
// 1.
std::vector<uint8_t> record(TEasyDataManager& dm, int32_t n) {
  std::vector<uint8_t> rec(std::size_t(dm.RecordSize()));
  dm.ReadRecord(n, rec.data());
  return rec;
}

// Position of a field as a dataset shows it: the stored fields, then the declared identifier.
int datasetPosition(TEasyDataManager& dm, const std::string& field) {
  // Names are compared exactly, including case. The loop sees stored fields only; an
  // auto-increment identifier is kept apart from them and is handled below.
  for (int32_t i = 0; i < dm.FieldCount(); ++i) {
    if (dm.Field(i).Name == field) return i;
  }
  if (dm.Header().IDFieldMode == tblformat::kIDFieldModeAutoInc && dm.Header().IDFieldName == field) {
    // The identifier follows the stored fields: cheat has 19 of them at positions 0 to 18, so its
    // id is shown at 19.
    return dm.FieldCount();
  }
  return -1;
}

// FNV-1a over every table's records (data, identifier, null map) and BLOB values in record order.
std::uint64_t contentDigest(const std::string& file, const std::string& password) {
  Catalogue c(file, password);
  // 0 stands for a container that did not open. A caller must rule it out first, since two failed
  // opens would otherwise compare as equal content.
  if (!c.opened()) return 0;
  std::uint64_t h = 14695981039346656037ull;
  auto add = [&](const void* p, std::size_t n) {
    // The unsigned product wraps modulo 2^64, as the hash requires. Each step depends on the one
    // before, so the same rows in another order give another digest.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  };
  for (const char* name : kTables) {
    TEasyDataManager& dm = c.table(name);
    // Mixing in the name ties the records to their table; identical rows moved to another table
    // change the digest.
    add(name, std::strlen(name));
    for (int32_t n = 0; n < dm.RecordCount(); ++n) {
      auto rec = record(dm, n);
      // Covers the field data, the 4 bytes of the identifier and the null map. Whatever the record
      // buffer holds after them stays out of the comparison.
      add(rec.data(), std::size_t(dm.DataSize() + 4 + dm.NullMapSize()));
      for (int32_t f = 0; f < dm.FieldCount(); ++f) {
        if (!tblformat::IsBlobType(dm.Field(f).Type)) continue;
        std::string v;
        dm.ReadBLOBValue(v, f, n);
        // The length goes in before the bytes so that the borders between values count: "ab" then
        // "c" must not hash like "a" then "bc".
        std::uint64_t len = v.size();
        add(&len, sizeof len);
        add(v.data(), v.size());
      }
    }
  }
  return h;
}

// A memo as stored: each line in Windows-1252, the lines joined with CR LF.
std::string storedMemo(const std::string& utf8) {
  std::string out;
  std::size_t pos = 0;
  // For "a\nb" the first pass finds the break at 1, appends "a" and CR LF and moves to 2; the
  // second finds none, appends "b" and returns. A break at the very end leaves a closing CR LF.
  // Text that Windows-1252 cannot hold makes value() throw.
  while (true) {
    std::size_t end = utf8.find('\n', pos);
    out += qc::utf8ToWindows1252(utf8.substr(pos, end == std::string::npos ? std::string::npos : end - pos)).value();
    if (end == std::string::npos) return out;
    out += "\r\n";
    pos = end + 1;
  }
}

// The starter catalogue, built once for the tests that only read it.
class StarterCatalogue : public testing::Test {
 protected:
  // Only records the outcome. Each test asserts build_.status first, so a failed build is reported
  // with the program's output instead of as a series of odd follow-up errors.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    file_ = dir_->file("quillrun.edb");
    build_ = runProgram("--data " + kData + " --out " + file_);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Static because googletest makes a new fixture object for each test. A pointer lets the
  // directory be created and removed with the suite rather than at program start and exit.
  static TempDir* dir_;
  static std::string file_;
  static ProgramRun build_;
};
TempDir* StarterCatalogue::dir_ = nullptr;
std::string StarterCatalogue::file_;
ProgramRun StarterCatalogue::build_;

TEST_F(StarterCatalogue, BuildsEveryTableWithTheFixedPositionsAndEngineIds) {
  ASSERT_EQ(build_.status, 0) << build_.output;
  EXPECT_EQ(build_.output.find(kPassword), std::string::npos);
  // The directory held nothing before the build, so any second name is something the build left.
  EXPECT_EQ(dir_->names(), std::set<std::string>{"quillrun.edb"}) << "temporary files left behind";

  Catalogue c(file_, kPassword);
  ASSERT_TRUE(c.opened());
  for (const char* name : kTables) {
    EXPECT_TRUE(c.store()->FileExists(std::string(name) + ".dat")) << name;
    EXPECT_NO_THROW(c.table(name)) << name;
  }
  EXPECT_TRUE(c.store()->FileExists("cheat.bdf"));
  EXPECT_TRUE(c.store()->FileExists("cheat.bif"));

  struct Case {
    const char* table;
    int fields;  // as a dataset shows them, identifier included
    std::vector<std::pair<std::string, int>> positions;
  };
  // The last field name of gamelink is written with the single Windows-1252 byte E4, the form used
  // inside the container; the text layouts spell the same name in UTF-8.
  const Case cases[] = {
      {"cheat", 20, {{"Titel", 0}, {"Text", 1}, {"id", 19}}},
      {"walk", 20, {{"Titel", 0}, {"Text", 1}, {"id", 19}}},
      {"konsole", 24, {{"Titel", 0}, {"Text", 1}, {"System", 14}, {"id", 23}}},
      {"own", 18, {{"Titel", 0}, {"Text", 1}, {"System", 13}, {"own", 15}, {"id", 17}}},
      {"gamelink", 4, {{"url", 2}, {"satzz\xE4hler", 3}}},
      {"urlman", 9, {{"Titel", 0}, {"id", 8}}},
  };
  for (const Case& k : cases) {
    TEasyDataManager& dm = c.table(k.table);
    EXPECT_EQ(dm.Header().IDFieldMode, tblformat::kIDFieldModeAutoInc) << k.table;
    // FieldCount leaves out the identifier, hence the 1: cheat has 19 stored fields and shows 20.
    EXPECT_EQ(dm.FieldCount() + 1, k.fields) << k.table;
    for (const auto& [field, pos] : k.positions) EXPECT_EQ(datasetPosition(dm, field), pos) << k.table << "." << field;
    // The engine numbered the rows 1, 2, 3, ... in insertion order, and the next one follows.
    for (int32_t n = 0; n < dm.RecordCount(); ++n) ASSERT_EQ(dm.GetRecordID(record(dm, n).data()), n + 1) << k.table;
    // The highest identifier equals the row count only while the numbering has no gaps; an empty
    // table must answer 0.
    EXPECT_EQ(dm.LastID(), dm.RecordCount()) << k.table;
  }
  // The file rows are keyed by their own auto-increment ido.
  EXPECT_EQ(c.table("lagerf").Header().IDFieldName, "ido");
  EXPECT_EQ(c.table("lagerf").Header().IDFieldMode, tblformat::kIDFieldModeAutoInc);
}

TEST_F(StarterCatalogue, HasEveryIndexTheProgramOpens) {
  ASSERT_EQ(build_.status, 0) << build_.output;
  Catalogue c(file_, kPassword);
  ASSERT_TRUE(c.opened());
  // name, field; every one ascending and case-sensitive so that it also serves an order by field.
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"cheat", "Titel", "Titel"},  {"walk", "Titel", "Titel"},     {"konsole", "Titel", "Titel"},
      {"own", "Titel", "Titel"},    {"urlman", "@titel", "Titel"},  {"favorit", "@titel", "Titel"},
      {"favoritw", "@titel", "Titel"}, {"favoritc", "@titel", "Titel"}, {"favorito", "@titel", "Titel"},
      {"lager", "@ID", "ID"},       {"lagerw", "@id", "ID"},        {"lagerk", "@ID", "ID"},
      {"lagero", "@ID", "ID"},      {"lagerf", "@id", "id"},        {"lagerwf", "@ID", "id"},
      {"lagerkf", "@ID", "id"},     {"lagerof", "@ID", "id"},       {"update", "@ID", "ID"},
  };
  for (const auto& [table, index, field] : cases) {
    // The build counter is read right after the first opening of the table, before other calls
    // could add to it.
    TEasyDataManager& dm = c.table(table);
    // The index file was saved current: opening sorts nothing.
    EXPECT_EQ(dm.Stats().IndexBuilds, 0) << table;
    const int32_t want = dm.InternalGetFieldNo(field);
    int32_t found = -1;
    for (int32_t i = 0; i < dm.IndexCount() && found < 0; ++i) {
      const auto& def = dm.IndexDef(i);
      // Two ways to match. "Titel" accepts an index of any name whose first field is the title,
      // since the entry tables call theirs "@Titel"; the other rows of the table demand exactly
      // the given index name.
      bool byName = std::string(index) == "Titel" ? !def.FieldNumbers.empty() && def.FieldNumbers[0] == want
                                                   : dm.FindIndex(index) == i;
      if (byName) found = i;
    }
    // Has to stop the test here: found is still -1 when nothing matched and would be used as an
    // index number below.
    ASSERT_GE(found, 0) << table << " has no index " << index;
    const auto& def = dm.IndexDef(found);
    EXPECT_EQ(def.FieldNumbers.at(0), want) << table << " " << index;
    // Direction is kept twice, as a bit for each field and as a flag for the whole index, and both
    // must say ascending. Case sensitivity is checked in the same double way.
    EXPECT_TRUE(def.AscendingBit(0) && !def.Descending) << table << " " << index;
    EXPECT_TRUE(!def.CaseBit(0) && !def.CaseInsensitive) << table << " " << index;
    // The order must hold as many positions as the table has rows; a shorter one would hide rows
    // from a reader that follows the index.
    EXPECT_EQ(dm.IndexOrder(found).size(), std::size_t(dm.RecordCount())) << table;
  }
  // The entry tables keep their automatic identifier index as well.
  EXPECT_GE(c.table("cheat").FindIndex("@id"), 0);
}

TEST_F(StarterCatalogue, StoresTheTextCatalogueValueForValue) {
  ASSERT_EQ(build_.status, 0) << build_.output;
  // The expected values are read from the data folder again, so editing the catalogue's texts
  // needs no change here.
  qc::ReadResult read = qc::readCatalogue(kData);
  ASSERT_TRUE(read.ok());
  Catalogue c(file_, kPassword);
  ASSERT_TRUE(c.opened());
  // Distance between two day counts: dayNumber() starts at the end of 1899, the engine's date
  // fields count 1 January of year 1 as day 1. Day 39083 is thus stored as 39083 + 693594 =
  // 732677.
  constexpr int32_t kDateDelta = 693594;
  for (qc::Collection col : {qc::Collection::Cheat, qc::Collection::Walk, qc::Collection::Konsole, qc::Collection::Own}) {
    const auto& entries = read.catalogue.entries(col);
    const std::string tn(qc::collectionTable(col));
    TEasyDataManager& dm = c.table(tn);
    // Equal counts are a precondition of the loop, which pairs entry i with record i and would
    // otherwise read past the last row.
    ASSERT_EQ(dm.RecordCount(), int32_t(entries.size())) << tn;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const qc::Entry& e = entries[i];
      auto rec = record(dm, int32_t(i));
      SCOPED_TRACE(tn + " " + e.titel);
      EXPECT_EQ(text(dm, rec, "Titel"), *qc::utf8ToWindows1252(e.titel));
      EXPECT_EQ(integer(dm, rec, "ADate"), e.adate.dayNumber() + kDateDelta);
      EXPECT_EQ(integer(dm, rec, "favorit"), e.favorit);
      EXPECT_EQ(text(dm, rec, "Graphicflag"), e.graphicflag);
      EXPECT_EQ(dm.IsFieldNull(rec.data(), fieldNo(dm, "EDate")), !e.edate.has_value());
      if (col != qc::Collection::Own) {
        // This field is a floating-point date that keeps the 1899 count, so the offset used for
        // ADate must not be added.
        EXPECT_EQ(tblformat::GetF64(dm.FieldData(rec.data(), fieldNo(dm, "AponDate"))), e.adate.dayNumber());
        EXPECT_EQ(dm.IsFieldNull(rec.data(), fieldNo(dm, "UponDate")), !e.udate.has_value());
      } else {
        EXPECT_EQ(integer(dm, rec, "own"), 1);
      }
      if (col == qc::Collection::Konsole) {
        EXPECT_EQ(text(dm, rec, "System"), e.system);
      }
      std::string memo;
      dm.ReadBLOBValue(memo, fieldNo(dm, "Text"), int32_t(i));
      EXPECT_EQ(memo, storedMemo(e.text));
    }
  }
  // Favourite rows carry the entry's id and title; the console ones its system too.
  TEasyDataManager& fav = c.table("favoritc");
  auto favs = read.catalogue.favourites(qc::Collection::Konsole);
  ASSERT_EQ(fav.RecordCount(), int32_t(favs.size()));
  for (std::size_t i = 0; i < favs.size(); ++i) {
    auto rec = record(fav, int32_t(i));
    EXPECT_EQ(integer(fav, rec, "ID"), favs[i].id);
    EXPECT_EQ(text(fav, rec, "System"), favs[i].system);
  }
  EXPECT_EQ(c.table("gamelink").RecordCount(), int32_t(read.catalogue.gameLinks().size()));
  // Colours keep their 32-bit pattern.
  TEasyDataManager& opt = c.table("options");
  for (std::size_t i = 0; i < read.catalogue.options.size(); ++i) {
    auto rec = record(opt, int32_t(i));
    // The field is a signed 32-bit integer, so 0x80000008 reads back as -2147483640; the cast
    // restores the unsigned value 2147483656.
    EXPECT_EQ(uint32_t(integer(opt, rec, "fontcolor")), read.catalogue.options[i].fontcolor);
  }
}

TEST_F(StarterCatalogue, CheckPassesAndListsTablesAndIndexes) {
  ASSERT_EQ(build_.status, 0) << build_.output;
  ProgramRun check = runProgram("--check " + file_);
  EXPECT_EQ(check.status, 0) << check.output;
  const qc::ReadResult read = qc::readCatalogue(kData);
  // With 180 entries this looks for "cheat: 180 records; indexes @id, @Titel", so the order in
  // which the report names the indexes is part of the expectation.
  EXPECT_NE(check.output.find("cheat: " + std::to_string(read.catalogue.cheat.size()) + " records; indexes @id, @Titel"),
            std::string::npos)
      << check.output;
  for (const char* t : kTables) EXPECT_NE(check.output.find(std::string(t) + ": "), std::string::npos) << t;
  EXPECT_NE(check.output.find("no problems"), std::string::npos);
  EXPECT_EQ(check.output.find(kPassword), std::string::npos);

  // A password that does not open the container counts as a failed check, status 1, not as a wrong
  // command line, which gives 2.
  ProgramRun wrong = runProgram("--check " + file_, "not-the-password");
  EXPECT_EQ(wrong.status, 1) << wrong.output;
}

// ---------------------------------------------------------------------------------------------
// Broken invariants

TEST(CatalogueCheck, FailsWhenARowThatAFlagNeedsIsGone) {
  struct Case {
    const char* table;
    const char* expected;  // in the report
  };
  // Each case builds a catalogue of its own, so the report shows the damage of that case alone.
  for (const Case& k : {Case{"favorit", "favourite row exists"}, Case{"lager", "but the entry has no"},
                        Case{"lagerkf", "Fileflag is \"Yes\""}}) {
    SCOPED_TRACE(k.table);
    TempDir dir;
    const std::string file = dir.file("q.edb");
    ASSERT_EQ(runProgram("--data " + kData + " --out " + file).status, 0);
    {
      // Opened for writing. The inner block ends before the check starts, so the store is closed
      // in this process by the time the program opens the file.
      Catalogue c(file, kPassword, false);
      ASSERT_TRUE(c.opened());
      TEasyDataManager& dm = c.table(k.table);
      ASSERT_GT(dm.RecordCount(), 0);
      // Drop the last row (the entry it belongs to then lacks its only file or picture row).
      const int32_t last = dm.RecordCount() - 1;
      // Both calls address the row by the same number, and the BLOB part is removed while the row
      // still exists.
      if (dm.BlobFieldCount() > 0) dm.aaDeleteBLOBRecord(last);
      dm.aaDeleteRecord(last);
      dm.CloseTable();
    }
    ProgramRun check = runProgram("--check " + file);
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_NE(check.output.find(k.expected), std::string::npos) << check.output;
  }
}

TEST(CatalogueCheck, FailsOnAWrongLayoutAndAMissingIndex) {
  TempDir dir;
  const std::string file = dir.file("q.edb");
  ASSERT_EQ(runProgram("--data " + kData + " --out " + file).status, 0);
  {
    // The own table made anew: System moved, id a plain integer, no title index.
    Catalogue c(file, kPassword, false);
    ASSERT_TRUE(c.opened());
    // A separate manager is used because table() would open the existing table, while this one is
    // to be deleted and created under the same name.
    TEasyDataManager dm(c.store(), "own");
    dm.DeleteTable();
    dm.CreateTable({{"Titel", tblformat::ftString, 100, false},
                    {"Text", tblformat::ftMemo, 0, false},
                    {"System", tblformat::ftString, 20, false},
                    {"art", tblformat::ftString, 12, false},
                    {"id", tblformat::ftInteger, 0, false}},
                   {}, TTableCreateParams{});
  }
  ProgramRun check = runProgram("--check " + file);
  EXPECT_EQ(check.status, 1) << check.output;
  // One run must report all of these instead of stopping at the first. The plain id now counts as
  // a stored field, which makes five. The favourites were not touched, but the new table is empty,
  // so record 0 of favorito refers to an entry that is gone.
  for (const char* expected : {"own: 5 stored fields, expected 17", "field \"System\" at position 2, expected 13",
                               "not the auto-increment field \"id\"", "index \"@Titel\" is missing",
                               "favorito record 0 (id 1): favourite of ID"}) {
    EXPECT_NE(check.output.find(expected), std::string::npos) << expected << "\n" << check.output;
  }
}

// ---------------------------------------------------------------------------------------------
// Synthetic catalogues

TEST(SyntheticCatalogue, SameSeedGivesTheSameContentAndPassesTheCheck) {
  TempDir dir;
  const std::string a = dir.file("a.edb"), b = dir.file("b.edb"), other = dir.file("c.edb");
  ASSERT_EQ(runProgram("--synthetic small --seed 11 --out " + a).status, 0);
  ASSERT_EQ(runProgram("--synthetic small --seed 11 --out " + b).status, 0);
  ASSERT_EQ(runProgram("--synthetic small --seed 12 --out " + other).status, 0);

  // Compares stored content, not file bytes, so the test claims nothing about how the container
  // arranges it.
  const std::uint64_t da = contentDigest(a, kPassword);
  ASSERT_NE(da, 0u);
  EXPECT_EQ(da, contentDigest(b, kPassword));
  EXPECT_NE(da, contentDigest(other, kPassword));

  ProgramRun check = runProgram("--check " + a);
  EXPECT_EQ(check.status, 0) << check.output;

  // A few thousand entries, with every collection, picture, file, favourite and game-link table used.
  Catalogue c(a, kPassword);
  ASSERT_TRUE(c.opened());
  int32_t entries = 0;
  for (const char* t : {"cheat", "walk", "konsole", "own"}) entries += c.table(t).RecordCount();
  EXPECT_GE(entries, 2000);
  for (const char* t : {"lager", "lagerk", "lagerf", "favorit", "favoritc", "gamelink", "urlman"}) {
    EXPECT_GT(c.table(t).RecordCount(), 0) << t;
  }
  // Console entries use every system.
  TEasyDataManager& k = c.table("konsole");
  std::set<std::string> systems;
  for (int32_t n = 0; n < k.RecordCount(); ++n) systems.insert(text(k, record(k, n), "System"));
  EXPECT_EQ(systems.size(), 17u);
}

TEST(SyntheticCatalogue, RejectsBadArguments) {
  TempDir dir;
  const std::string out = " --out " + dir.file("x.edb");
  // In order: unknown size, negative seed, digits followed by a letter, no seed, two sources at
  // once, a password on the command line, no target. Adding std::string() makes the last kinds the
  // same type as the others, which the braced list needs.
  for (const std::string& args : {"--synthetic huge --seed 1" + out, "--synthetic small --seed -3" + out,
                                 "--synthetic small --seed 1x" + out, "--synthetic small" + out,
                                 "--data d --synthetic small --seed 1" + out, "--password secret --check x.edb" + std::string(),
                                 "--synthetic small --seed 1" + std::string()}) {
    EXPECT_EQ(runProgram(args).status, 2) << args;
  }
  // Wrong arguments must be refused before a file is created.
  EXPECT_EQ(dir.names(), std::set<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Password and replacing the target

TEST(CataloguePassword, ComesFromTheSettingsFileUnlessTheEnvironmentSetsIt) {
  TempDir dir;
  const std::string ini = dir.file("quillrun.ini");
  // The first section holds a decoy under the same key, so the reader has to respect sections. The
  // quoted value contains characters that often start a comment or separate a key. The temporary
  // stream closes with the statement, so the file is complete before the program runs.
  std::ofstream(ini) << "[sites]\npassword=not-this-one\n\n[database]\npassword=\"from ini;=x\"\n";
  const std::string fromIni = dir.file("ini.edb"), fromEnv = dir.file("env.edb");

  ProgramRun r = runProgram("--synthetic small --seed 1 --ini " + ini + " --out " + fromIni, "");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("from ini"), std::string::npos);
  // Each Catalogue here ends with its statement and closes the store, so the next line opens the
  // file afresh with the other password.
  EXPECT_TRUE(Catalogue(fromIni, "from ini;=x").opened());
  EXPECT_FALSE(Catalogue(fromIni, "not-this-one").opened());
  EXPECT_EQ(runProgram("--check " + fromIni + " --ini " + ini, "").status, 0);

  ASSERT_EQ(runProgram("--synthetic small --seed 1 --ini " + ini + " --out " + fromEnv, "env-wins").status, 0);
  EXPECT_TRUE(Catalogue(fromEnv, "env-wins").opened());
  EXPECT_FALSE(Catalogue(fromEnv, "from ini;=x").opened());

  // Neither source, or a password the container refuses (over 32 characters): nothing is built
  // and nothing is left behind.
  const auto before = dir.names();
  const std::string none = dir.file("none.edb");
  EXPECT_EQ(runProgram("--synthetic small --seed 1 --out " + none, "").status, 1);
  // 33 characters, one more than the container takes.
  ProgramRun tooLong = runProgram("--synthetic small --seed 1 --out " + none, std::string(33, 'p'));
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_EQ(tooLong.output.find(std::string(33, 'p')), std::string::npos);
  EXPECT_EQ(dir.names(), before);
}

TEST(CatalogueTarget, AFailedBuildLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string out = dir.file("quillrun.edb");
  // This text is no container, so the build must also cope with a target it could not open.
  std::ofstream(out) << "the old catalogue";
  std::filesystem::create_directory(dir.file("data"));  // a data folder without its files
  ProgramRun r = runProgram("--data " + dir.file("data") + " --out " + out);
  EXPECT_EQ(r.status, 1) << r.output;
  std::ifstream in(out);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "the old catalogue");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"data", "quillrun.edb"}));

  // A successful build replaces it whole.
  ASSERT_EQ(runProgram("--data " + kData + " --out " + out).status, 0);
  EXPECT_TRUE(Catalogue(out, kPassword).opened());
  EXPECT_EQ(dir.names(), (std::set<std::string>{"data", "quillrun.edb"}));
}

// A build whose writes fail partway (the tables flushed by the amount written, the orders sorted
// at close) raises, leaves the old target as it was and no temporary file behind; a build
// without a fault afterwards succeeds.
TEST(CatalogueTarget, AWriteFaultDuringTheBuildLeavesTheOldFile) {
  TempDir dir;
  const std::string out = dir.file("quillrun.edb");
  // Builds in this process, because the injected faults act only here and not in a child. Size and
  // seed are the same each time, so a write number found in one run fits the next.
  auto build = [&] {
    qc::CatalogueWriter w(out, kPassword);
    qc::writeSynthetic(qc::SyntheticScale::Small, 3, w);
    // Reached only when all writing before it succeeded. After a fault the writer is destroyed
    // uncommitted, and that has to leave the target alone.
    w.Commit();
  };
  int64_t writes = 0;
  {
    // A fault set for write INT64_MAX is never reached; it only counts the writes to files
    // matching the name. The count is read while the scope still stands.
    platform::TScopedFault count({platform::foWrite, INT64_MAX, platform::TFaultKind::Fail, false, "quillrun.edb"});
    build();
    writes = platform::TFaults::Counted();
  }
  // Keeps the four chosen positions apart: with 11 writes they are 1, 3, 7 and 10.
  ASSERT_GT(writes, 10);
  std::filesystem::remove(out);
  for (int64_t nth : {int64_t(1), writes / 3, writes * 2 / 3, writes - 1}) {
    for (platform::TFaultKind kind : {platform::TFaultKind::Fail, platform::TFaultKind::Short}) {
      std::ofstream(out) << "the old catalogue";
      {
        // The fault is armed around build() alone, so the file operations that inspect the result
        // run undisturbed.
        platform::TScopedFault fault({platform::foWrite, nth, kind, false, "quillrun.edb"});
        EXPECT_ANY_THROW(build()) << "write " << nth;
      }
      std::ifstream in(out);
      std::string content((std::istreambuf_iterator<char>(in)), {});
      EXPECT_EQ(content, "the old catalogue") << "write " << nth;
      EXPECT_EQ(dir.names(), (std::set<std::string>{"quillrun.edb"})) << "write " << nth;
    }
  }
  // Shows that the failed rounds leave nothing behind that blocks a later build.
  build();
  EXPECT_TRUE(Catalogue(out, kPassword).opened());
}

}  // namespace
