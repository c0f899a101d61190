// Tests of the starter catalogue's text format: the reader on small fixtures and malformed
// input, the fixed table layouts, and the real data/ folder with the shape the shipped
// catalogue must have.

#include "cli/catalogue/CatalogueText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <cctype>
#include <set>

namespace qc = quill::catalogue;
using qc::Collection;

namespace {

// Gives one problem per line for the failure messages; an empty list gives an empty string.
std::string problemsText(const std::vector<qc::Problem>& problems) {
  std::string out;
  for (const auto& p : problems) out += p.text() + "\n";
  return out;
}

// A temporary data folder with one small bitmap, one text file and one file that is no bitmap.
class TempFolder {
 public:
  // The data folder lies one level below the temporary root, so that a file can sit outside it and
  // still be removed with the rest. The folders are made before the writes, since opening a stream
  // does not create directories.
  TempFolder() {
    std::string pattern = testing::TempDir() + "/catalogue_text_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const char* made = mkdtemp(buf.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    root_ = made;
    path_ = root_ / "data";
    std::filesystem::create_directories(path_ / "pictures");
    std::filesystem::create_directories(path_ / "files");
    // 2 signature bytes and 60 zero bytes make the 62 that the reader test expects back.
    write("pictures/tiny.bmp", std::string("BM") + std::string(60, '\0'));
    write("files/notes.txt", "stored file\n");
    // Carries a bitmap's extension but another format's signature, so a reader that judged by the
    // name alone would accept it.
    write("pictures/fake.bmp", "GIF89a");
    // Resolves to the root, next to the data folder: a real bitmap that is refused for its place
    // and not for its content.
    write("../outside.bmp", std::string("BM") + std::string(60, '\0'));
    // The link's target is relative to the link's own folder, so two steps up lead to the root.
    // The path pictures/link.bmp looks harmless as text; only resolving the link shows that it
    // leaves the folder.
    std::filesystem::create_symlink("../../outside.bmp", path_ / "pictures/link.bmp");
  }
  ~TempFolder() {
    std::error_code ec;
    // Starts at the root so that the outside file goes too. The error code version keeps the
    // destructor from throwing.
    std::filesystem::remove_all(root_, ec);
  }
  void write(const std::string& rel, const std::string& content) const {
    // Binary mode keeps the bytes as given, line ends included. A failed write is not reported
    // here.
    std::ofstream(path_ / rel, std::ios::binary) << content;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  // root_ is what gets removed; path_, the folder below it, is what the tests hand to the reader
  // as the data folder.
  std::filesystem::path root_;
  std::filesystem::path path_;
};

// ---------------------------------------------------------------------------------------------
// Reader, main path

TEST(CatalogueTextReader, ParsesEntriesWithBlocksAttachmentsAndDerivedRows) {
  TempFolder dir;
  // The fixture ends its lines with CR LF, has a comment before the first record and spells keys
  // in different cases. The first title contains a colon itself, so only the first colon of a line
  // may separate key and value.
  const std::string text =
      "# a comment before the first record\r\n"
      "---\r\n"
      "Titel: Alpha: The Game\r\n"
      "Devel: Someone\r\n"
      "year: 1999\r\n"
      "ADate: 2006-05-01\r\n"
      "UDate: 2007-02-01\r\n"
      "flag: 1\r\n"
      "seite: 42\r\n"
      "System: Gamecube\r\n"
      "art: Cheat\r\n"
      "favorit: 1\r\n"
      "rate: 4\r\n"
      "wieoft: 7\r\n"
      "Noteflag: Yes\r\n"
      "Fileflag: Yes\r\n"
      "Graphicflag: Yes\r\n"
      "Picture: pictures/tiny.bmp\r\n"
      "File: files/notes.txt\r\n"
      "  What the file holds.\r\n"
      "Gamelink: http://www.example.org/a\r\n"
      "Note: one line note\r\n"
      "Text:\r\n"
      "  first line\r\n"
      "\r\n"
      "    indented more\r\n"
      "\r\n"
      "\r\n"
      "---\r\n"
      "titel: Beta\r\n"
      "ADate: 2007-03-01\r\n"
      "flag: 0\r\n"
      "system: Wii\r\n"
      "Art: Tip\r\n"
      "Text: short text\r\n";
  std::vector<qc::Problem> problems;
  auto entries = qc::parseEntries(Collection::Konsole, "konsole.txt", text, dir.path(), problems);
  // Stops the test before entries[0] and entries[1] are used, and prints the problems that explain
  // a short list.
  ASSERT_TRUE(problems.empty()) << problemsText(problems);
  ASSERT_EQ(entries.size(), 2u);

  const qc::Entry& a = entries[0];
  EXPECT_EQ(a.id, 1);
  EXPECT_EQ(a.line, 2);
  EXPECT_EQ(a.titel, "Alpha: The Game");
  // Two blanks of indentation belong to the format and are taken off, so a line with four keeps
  // two. The empty line inside the block stays, those at its end are dropped.
  EXPECT_EQ(a.text, "first line\n\n  indented more");
  EXPECT_EQ(a.note, "one line note");
  EXPECT_EQ(a.year, 1999);
  EXPECT_EQ(a.adate, (qc::Date{2006, 5, 1}));
  ASSERT_TRUE(a.udate.has_value());
  EXPECT_EQ(a.udate->text(), "2007-02-01");
  EXPECT_FALSE(a.edate.has_value());
  EXPECT_EQ(a.flag, 1);
  EXPECT_EQ(a.seite, "42");
  EXPECT_EQ(a.rate, 4);
  EXPECT_EQ(a.wieoft, 7);
  // The record does not give this key, so the value is a default.
  EXPECT_EQ(a.fileflag1, "No");
  ASSERT_TRUE(a.picture.has_value());
  EXPECT_EQ(a.picture->name, "tiny.bmp");
  EXPECT_EQ(a.picture->bytes.size(), 62u);
  ASSERT_EQ(a.files.size(), 1u);
  EXPECT_EQ(a.files[0].name, "notes.txt");
  EXPECT_EQ(a.files[0].bytes, "stored file\n");
  // The indented block below a File line becomes the description of that file.
  EXPECT_EQ(a.files[0].description, "What the file holds.");

  const qc::Entry& b = entries[1];
  // Identifiers follow the order of the records and are not read from the text.
  EXPECT_EQ(b.id, 2);
  EXPECT_EQ(b.titel, "Beta");  // keys match without regard to case
  EXPECT_EQ(b.system, "Wii");
  EXPECT_EQ(b.text, "short text");
  EXPECT_EQ(b.noteflag, "No");
  EXPECT_EQ(b.favorit, 0);

  // Favourites and game links have no text file of their own; they are derived from the entries.
  // The catalogue is therefore put together by hand here, and only the first entry, with favorit
  // 1, may give a favourite row.
  qc::Catalogue cat;
  cat.konsole = entries;
  auto favs = cat.favourites(Collection::Konsole);
  ASSERT_EQ(favs.size(), 1u);
  EXPECT_EQ(favs[0].id, 1);
  EXPECT_EQ(favs[0].titel, "Alpha: The Game");
  EXPECT_EQ(favs[0].system, "Gamecube");
  auto links = cat.gameLinks();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].id, 1);
  // The row names its collection by number, and Konsole is 3.
  EXPECT_EQ(links[0].tabelle, 3);
  EXPECT_EQ(links[0].url, "http://www.example.org/a");
}

TEST(CatalogueTextReader, ParsesLinksOptionsAndUpdates) {
  TempFolder dir;
  std::vector<qc::Problem> problems;
  auto links = qc::parseLinks("urlman.txt",
                              "---\nTitel: Home\nurl: http://www.quillrun.example/\nart: Cheats\n"
                              "date: 2007-01-15\nGraphicflag: 1\nGraphic: pictures/tiny.bmp\n"
                              "Text:\n  about\n---\nTitel: Other\nart: Other\ndate: 2007-02-01\n",
                              dir.path(), problems);
  // Colours are accepted in hexadecimal and in decimal; 16777215 is 0x00FFFFFF.
  auto options = qc::parseOptions(
      "options.txt", "---\nID: 14\nfontname: Verdana\nfontcolor: 0x80000008\ncolor: 16777215\n",
      problems);
  // A byte-order mark before the first line is accepted.
  auto updates =
      qc::parseUpdates("update.txt", "\xEF\xBB\xBF---\nID: 1\nIssue: First\nOK: OK\n", problems);
  // The three parsers append to the same list, so one check covers them all.
  ASSERT_TRUE(problems.empty()) << problemsText(problems);

  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].graphicflag, 1);
  ASSERT_TRUE(links[0].graphic.has_value());
  EXPECT_EQ(links[0].text, "about");
  // The second link leaves out url and Graphicflag, which are optional here and become an empty
  // string and 0.
  EXPECT_EQ(links[1].id, 2);
  EXPECT_EQ(links[1].url, "");
  EXPECT_EQ(links[1].graphicflag, 0);

  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].id, 14);
  EXPECT_EQ(options[0].fontcolor, 0x80000008u);
  EXPECT_EQ(options[0].color, 0x00FFFFFFu);

  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].issue, "First");
}

TEST(CatalogueTextReader, MissingFilesAreEachReported) {
  TempFolder dir;
  auto result = qc::readCatalogue(dir.path());
  // Collecting names in a set lets a file have more than one problem. The comparison then demands
  // that all seven are named, so reading must go on after the first missing file.
  std::set<std::string> files;
  for (const auto& p : result.problems) files.insert(p.file);
  EXPECT_EQ(files, (std::set<std::string>{"cheat.txt", "walk.txt", "konsole.txt", "own.txt",
                                          "urlman.txt", "options.txt", "update.txt"}));
}

// ---------------------------------------------------------------------------------------------
// Reader, malformed input: each case must give its message at its line.

enum class Kind { Cheat, Konsole, Own, Links, Options, Updates };

// name serves only the failure trace. line is the line, counted from 1, at which the problem must
// be reported, and message need only be a part of the reported text.
struct BadCase {
  const char* name;
  Kind kind;
  std::string text;
  int line;
  const char* message;
};

const std::string kCheatHead = "---\nTitel: T\nADate: 2007-01-01\n";  // lines 1-3

// The parsed values are thrown away, as only the problems matter here. The folder goes to the
// parsers that can load pictures or files.
std::vector<qc::Problem> parseCase(const BadCase& c, const std::filesystem::path& dir) {
  std::vector<qc::Problem> problems;
  switch (c.kind) {
    case Kind::Cheat: qc::parseEntries(Collection::Cheat, "f.txt", c.text, dir, problems); break;
    case Kind::Konsole:
      qc::parseEntries(Collection::Konsole, "f.txt", c.text, dir, problems);
      break;
    case Kind::Own: qc::parseEntries(Collection::Own, "f.txt", c.text, dir, problems); break;
    case Kind::Links: qc::parseLinks("f.txt", c.text, dir, problems); break;
    case Kind::Options: qc::parseOptions("f.txt", c.text, problems); break;
    case Kind::Updates: qc::parseUpdates("f.txt", c.text, problems); break;
  }
  return problems;
}

TEST(CatalogueTextReader, MalformedInputGivesFileLineAndReason) {
  TempFolder dir;
  const std::string t = "Text: x\n";
  const std::string k = kCheatHead + "flag: 0\nart: Cheat\n";  // konsole head, lines 1-5
  const std::vector<BadCase> cases = {
      {"unknown key", Kind::Cheat, kCheatHead + "flag: 0\nColour: red\n" + t, 5,
       "unknown key Colour"},
      {"missing title", Kind::Cheat, "---\nADate: 2007-01-01\nflag: 0\n" + t, 1,
       "missing key Titel"},
      {"key twice", Kind::Cheat, kCheatHead + "flag: 0\nrate: 1\nrate: 2\n" + t, 6,
       "key rate given twice"},
      {"no such day", Kind::Cheat, "---\nTitel: T\nADate: 2007-02-29\nflag: 0\n" + t, 3,
       "ADate must be a date"},
      {"rating too high", Kind::Cheat, kCheatHead + "flag: 0\nrate: 6\n" + t, 5,
       "rate must be a whole number from 0 to 5"},
      {"flag out of range", Kind::Cheat, kCheatHead + "flag: 3\n" + t, 4,
       "flag must be a whole number from 0 to 2"},
      {"yes spelt wrong", Kind::Cheat, kCheatHead + "flag: 0\nNoteflag: yes\n" + t, 5,
       "Noteflag must be Yes or No"},
      {"note flag without note", Kind::Cheat, kCheatHead + "flag: 0\nNoteflag: Yes\n" + t, 1,
       "Noteflag is Yes but the entry has no Note"},
      {"note without note flag", Kind::Cheat, kCheatHead + "flag: 0\nNote: n\n" + t, 1,
       "Noteflag is No but the entry has a Note"},
      {"file without file flag", Kind::Cheat,
       kCheatHead + "flag: 0\nFile: files/notes.txt\n" + t, 1,
       "Fileflag is No but the entry has a File"},
      {"picture flag without picture", Kind::Cheat,
       kCheatHead + "flag: 0\nGraphicflag: Yes\n" + t, 1,
       "Graphicflag is Yes but the entry has no Picture"},
      {"user entry with page", Kind::Cheat, kCheatHead + "flag: 0\nseite: 12\n" + t, 1,
       "seite must be empty"},
      {"shipped entry without page", Kind::Cheat, kCheatHead + "flag: 2\n" + t, 1,
       "seite is missing"},
      {"page name with slash", Kind::Cheat, kCheatHead + "flag: 1\nseite: a/b\n" + t, 1,
       "may hold only letters"},
      {"page used twice", Kind::Cheat,
       kCheatHead + "flag: 1\nseite: 7\n" + t + "---\nTitel: U\nADate: 2007-01-01\nflag: 1\n"
                                                "seite: 7\n" + t,
       7, "seite '7' is used by the entry at line 1"},
      {"same title twice", Kind::Cheat, kCheatHead + "flag: 0\n" + t + kCheatHead + "flag: 0\n" + t,
       6, "the entry at line 1 has the same Titel"},
      {"update before added", Kind::Cheat,
       kCheatHead + "flag: 1\nseite: 1\nUDate: 2006-12-31\n" + t, 1,
       "UDate 2006-12-31 lies before ADate 2007-01-01"},
      {"title too long", Kind::Cheat,
       "---\nTitel: " + std::string(101, 'x') + "\nADate: 2007-01-01\nflag: 0\n" + t, 2,
       "Titel is longer than 100 characters"},
      {"character outside Windows-1252", Kind::Cheat,
       "---\nTitel: Caf\xC4\x80\nADate: 2007-01-01\nflag: 0\n" + t, 2,
       "holds a character that Windows-1252 lacks"},
      {"broken UTF-8", Kind::Cheat, "---\nTitel: Caf\xC3\nADate: 2007-01-01\nflag: 0\n" + t, 2,
       "text is not UTF-8"},
      {"text before the first record", Kind::Cheat, "Titel: T\n---\n", 1,
       "text before the first record"},
      {"indented line without key", Kind::Cheat, "---\n  loose\n", 2,
       "indented line does not follow a key"},
      {"tab indentation", Kind::Cheat, kCheatHead + "flag: 0\nText:\n\tx\n", 6,
       "line starts with a tab"},
      {"one-blank indentation", Kind::Cheat, kCheatHead + "flag: 0\nText:\n x\n", 6,
       "indented by two blanks"},
      {"not a key line", Kind::Cheat, "---\nno colon here\n", 2, "expected \"Key: value\""},
      {"value and block", Kind::Cheat, kCheatHead + "flag: 0\nText: a\n  b\n", 5,
       "Text has both a value and a block"},
      {"block under a one-line key", Kind::Cheat, "---\nTitel: T\n  more\nADate: 2007-01-01\n"
                                                  "flag: 0\n" + t,
       3, "Titel takes a one-line value, not a block"},
      {"empty text", Kind::Cheat, kCheatHead + "flag: 0\nText:\n", 5, "Text is empty"},
      {"picture outside the folder", Kind::Cheat,
       kCheatHead + "flag: 0\nGraphicflag: Yes\nPicture: ../x.bmp\n" + t, 6,
       "must be relative to the data folder and stay inside it"},
      {"picture with absolute path", Kind::Cheat,
       kCheatHead + "flag: 0\nGraphicflag: Yes\nPicture: /etc/passwd\n" + t, 6,
       "must be relative to the data folder"},
      {"picture linked from outside the folder", Kind::Cheat,
       kCheatHead + "flag: 0\nGraphicflag: Yes\nPicture: pictures/link.bmp\n" + t, 6,
       "must be relative to the data folder and stay inside it"},
      {"picture not found", Kind::Cheat,
       kCheatHead + "flag: 0\nGraphicflag: Yes\nPicture: pictures/none.bmp\n" + t, 6,
       "file 'pictures/none.bmp' not found"},
      {"picture is no bitmap", Kind::Cheat,
       kCheatHead + "flag: 0\nGraphicflag: Yes\nPicture: pictures/fake.bmp\n" + t, 6,
       "is not a bitmap"},
      {"console system unknown", Kind::Konsole, k + "System: Walk\n" + t, 6,
       "System 'Walk' is not a console system"},
      {"kind unknown", Kind::Konsole, kCheatHead + "flag: 0\nSystem: Wii\nart: Trick\n" + t, 6,
       "art 'Trick' is not a kind of entry"},
      {"console entry without system", Kind::Konsole, k + t, 1, "missing key System"},
      {"own entry with origin", Kind::Own,
       "---\nTitel: T\nADate: 2007-01-01\nSystem: Walk\nart: Tip\nflag: 1\n" + t, 6,
       "unknown key flag"},
      {"own system unknown", Kind::Own,
       "---\nTitel: T\nADate: 2007-01-01\nSystem: Amiga\nart: Tip\n" + t, 4,
       "is not a system of the own base"},
      {"link category unknown", Kind::Links, "---\nTitel: L\nart: Cheat\ndate: 2007-01-01\n", 3,
       "art 'Cheat' is not a link category"},
      {"link logo flag without logo", Kind::Links,
       "---\nTitel: L\nart: Pics\ndate: 2007-01-01\nGraphicflag: 1\n", 1,
       "Graphicflag is 1 but the link has no Graphic"},
      {"link without date", Kind::Links, "---\nTitel: L\nart: Pics\n", 1, "missing key date"},
      {"colour beyond the system colours", Kind::Options,
       "---\nID: 1\nfontname: Arial\nfontcolor: 0x80000040\ncolor: 0\n", 4,
       "fontcolor must be a colour"},
      {"colour not a number", Kind::Options,
       "---\nID: 1\nfontname: Arial\nfontcolor: red\ncolor: 0\n", 4,
       "fontcolor must be a colour"},
      {"option row twice", Kind::Options,
       "---\nID: 2\nfontname: A\nfontcolor: 0\ncolor: 0\n"
       "---\nID: 2\nfontname: B\nfontcolor: 0\ncolor: 0\n",
       6, "ID 2 is used by the row at line 1"},
      {"update without issue", Kind::Updates, "---\nID: 1\nOK: OK\n", 1, "missing key Issue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto problems = parseCase(c, dir.path());
    bool found = false;
    // One mistake may cause further problems, so the wanted one only has to be among them. File,
    // line and message must match in the same problem.
    for (const auto& p : problems) {
      if (p.file == "f.txt" && p.line == c.line &&
          p.message.find(c.message) != std::string::npos) {
        found = true;
      }
    }
    EXPECT_TRUE(found) << "expected line " << c.line << ": " << c.message << "\ngot:\n"
                       << problemsText(problems);
  }
}

// ---------------------------------------------------------------------------------------------
// Values

TEST(CatalogueTextValues, DatesAreCalendarDatesCountedFrom1899) {
  struct Case {
    const char* text;
    int dayNumber;  // 0: rejected
  };
  // The two neighbours around the leap day of 2008 differ by 1, and 2000 and 1900 check the
  // century rule from both sides. The last day of 1979 exists but is refused, because accepted
  // dates begin with 1980. Month and day need two digits and hyphens between them.
  const Case cases[] = {
      {"2007-01-01", 39083}, {"1980-01-01", 29221}, {"2008-02-29", 39507},
      {"2008-03-01", 39508}, {"2000-02-29", 36585}, {"2099-12-31", 73050},
      {"2007-02-29", 0},     {"1900-02-29", 0},     {"1979-12-31", 0},
      {"2007-13-01", 0},     {"2007-04-31", 0},     {"2007-1-01", 0},
      {"2007/01/01", 0},     {"2007-01-0x", 0},     {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = qc::parseDate(c.text);
    if (c.dayNumber == 0) {
      EXPECT_FALSE(d.has_value());
    } else {
      ASSERT_TRUE(d.has_value());
      EXPECT_EQ(d->dayNumber(), c.dayNumber);
      // A date must print exactly as it was read.
      EXPECT_EQ(d->text(), c.text);
    }
  }
}

TEST(CatalogueTextValues, Utf8ToWindows1252) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // One bad character refuses the whole string; there is no partial result. Example: C3 B6 decodes
  // to (3 << 6) | 0x36 = 0xF6, which is the same byte in Windows-1252, while the euro sign U+20AC
  // has to be mapped to 0x80. When adding cases, note that a hex escape swallows any hex digits
  // that follow it.
  const Case cases[] = {
      {"Die V\xC3\xB6lker", std::string("Die V\xF6lker")},
      {"\xC3\x9F\xC3\xA9", std::string("\xDF\xE9")},
      {"\xE2\x82\xAC 5", std::string("\x80 5")},         // euro sign
      {"it\xE2\x80\x99s", std::string("it\x92s")},        // right single quote
      {"\xC5\xB8", std::string("\x9F")},                  // Y with diaeresis
      {"a\tb", std::string("a\tb")},
      {"\xC4\x80", std::nullopt},                         // U+0100
      {"\xC2\x81", std::nullopt},                         // C1 control, no character
      {"\xC0\xAF", std::nullopt},                         // overlong
      {"\xC3", std::nullopt},                             // cut short
      {"\xF0\x9F\x98\x80", std::nullopt},                 // emoji
      {"a\x01", std::nullopt},                            // control character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(qc::utf8ToWindows1252(c.in), c.out);
  }
}

// ---------------------------------------------------------------------------------------------
// Table layouts: the positions the program addresses by number.

TEST(CatalogueTables, FixedFieldPositionsHold) {
  struct Fixed {
    const char* table;
    std::size_t count;
    std::vector<std::pair<const char*, int>> positions;
  };
  // The counts include the identifier, because these layouts list it as a field. The walk row
  // spells its names in other cases on purpose: looking up a position must ignore case.
  const Fixed fixed[] = {
      {"cheat", 20, {{"Titel", 0}, {"Text", 1}, {"id", 19}}},
      {"walk", 20, {{"titel", 0}, {"TEXT", 1}, {"ID", 19}}},
      {"konsole", 24, {{"Titel", 0}, {"Text", 1}, {"System", 14}, {"id", 23}}},
      {"own", 18, {{"Titel", 0}, {"Text", 1}, {"System", 13}, {"own", 15}, {"id", 17}}},
      {"gamelink", 4, {{"id", 0}, {"tabelle", 1}, {"url", 2}, {"satzz\xC3\xA4hler", 3}}},
  };
  for (const auto& f : fixed) {
    SCOPED_TRACE(f.table);
    const qc::TableDef* t = qc::findTable(f.table);
    // Has to end the test for an unknown table, since the pointer is used right below.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fields.size(), f.count);
    for (const auto& [name, pos] : f.positions) EXPECT_EQ(t->fieldPosition(name), pos) << name;
  }

  // konsole holds every non-key field of cheat, plus its own five.
  std::set<std::string> cheatFields, konsoleFields;
  for (const auto& f : qc::findTable("cheat")->fields) cheatFields.insert(std::string(f.name));
  for (const auto& f : qc::findTable("konsole")->fields) konsoleFields.insert(std::string(f.name));
  // erase answers 1 for a name that was there and 0 otherwise, so each of these must exist. Taking
  // the four away leaves 24 - 4 = 20 names, which must be exactly those of cheat, the identifier
  // included.
  for (const char* extra : {"System", "art", "datum", "datumup"}) {
    EXPECT_TRUE(konsoleFields.erase(extra)) << extra;
  }
  EXPECT_EQ(konsoleFields, cheatFields);

  // Every table of the catalogue is laid out, each field name once.
  std::set<std::string> names;
  for (const auto& t : qc::catalogueTables()) {
    names.insert(std::string(t.name));
    std::set<std::string> seen;
    for (const auto& f : t.fields) {
      // insert reports false in second for a name already seen, which is how a repeated field
      // shows up.
      EXPECT_TRUE(seen.insert(std::string(f.name)).second) << t.name << "." << f.name;
      // Checks both directions at once: a string field needs a size above 0, and any other type
      // must have 0.
      EXPECT_EQ(f.size > 0, f.type == qc::FieldType::String) << t.name << "." << f.name;
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"cheat", "walk", "konsole", "own", "lager", "lagerw",
                                          "lagerk", "lagero", "lagerf", "lagerwf", "lagerkf",
                                          "lagerof", "favorit", "favoritw", "favoritc",
                                          "favorito", "urlman", "gamelink", "options",
                                          "update"}));
}

// ---------------------------------------------------------------------------------------------
// The real starter catalogue

class StarterCatalogue : public testing::Test {
 protected:
  // Reads the real folder once for the whole suite. Problems do not stop it; ReadsWithoutProblems
  // reports them, while the other tests look at what was read. googletest allows only one fixture
  // class per suite name in a program, so this file cannot be linked with another that also
  // defines a StarterCatalogue fixture.
  static void SetUpTestSuite() {
    result_ = new qc::ReadResult(qc::readCatalogue(QUILL_SOURCE_DIR "/data"));
  }
  static void TearDownTestSuite() {
    delete result_;
    result_ = nullptr;
  }
  // Usable only between set-up and tear-down of the suite, as result_ is null outside them.
  static const qc::Catalogue& cat() { return result_->catalogue; }
  // The pointers refer to entries inside result_ and stay valid until the suite ends.
  static std::vector<const qc::Entry*> allEntries() {
    std::vector<const qc::Entry*> out;
    for (Collection c : {Collection::Cheat, Collection::Walk, Collection::Konsole,
                         Collection::Own}) {
      // The loop variable has to be a reference; a copy would leave pointers to an object that is
      // gone after each pass.
      for (const auto& e : cat().entries(c)) out.push_back(&e);
    }
    return out;
  }
  static qc::ReadResult* result_;
};
qc::ReadResult* StarterCatalogue::result_ = nullptr;

TEST_F(StarterCatalogue, ReadsWithoutProblems) {
  EXPECT_TRUE(result_->ok()) << problemsText(result_->problems);
}

TEST_F(StarterCatalogue, HasTheRequiredSize) {
  EXPECT_GE(cat().cheat.size(), 180u);
  EXPECT_GE(cat().konsole.size(), 200u);
  EXPECT_GE(cat().own.size(), 10u);
  EXPECT_GE(cat().links.size(), 20u);
  EXPECT_GE(cat().updates.size(), 3u);

  // Forty walkthroughs of several screens (60 lines or more each), a few KB each.
  ASSERT_GE(cat().walk.size(), 40u);
  for (const auto& w : cat().walk) {
    SCOPED_TRACE(w.titel);
    // Line breaks separate lines and none follows the last one, so 59 breaks mean 60 lines.
    auto lines = std::count(w.text.begin(), w.text.end(), '\n') + 1;
    EXPECT_GE(lines, 60);
    // Sizes are counted in bytes of UTF-8, so an umlaut counts as two.
    EXPECT_GE(w.text.size(), 1500u);
    EXPECT_LE(w.text.size(), 10000u);
  }

  // Every console system has at least eight entries.
  for (const auto& system : qc::consoleSystems()) {
    // The system is compared exactly, including case, with the names the reader knows.
    auto n = std::count_if(cat().konsole.begin(), cat().konsole.end(),
                           [&](const qc::Entry& e) { return e.system == system; });
    EXPECT_GE(n, 8) << system;
  }

  // Links in every category; the options rows 1 to 26.
  std::set<std::string> categories;
  for (const auto& l : cat().links) categories.insert(l.art);
  // Equality works both ways: a category without a link fails, and so does one that is not in the
  // list. The two iterators fit together only as long as linkCategories() returns the same
  // container on each call.
  EXPECT_EQ(categories, std::set<std::string>(qc::linkCategories().begin(),
                                              qc::linkCategories().end()));
  std::set<int> optionIds;
  for (const auto& o : cat().options) optionIds.insert(o.id);
  // Rows beyond 26 are allowed; a gap in the range is not.
  for (int id = 1; id <= 26; ++id) EXPECT_TRUE(optionIds.count(id)) << "options row " << id;
}

TEST_F(StarterCatalogue, UsesEveryKindOfValue) {
  // The own collection is left out because its entries have no flag; the reader reports the key as
  // unknown there.
  for (Collection c : {Collection::Cheat, Collection::Walk, Collection::Konsole}) {
    SCOPED_TRACE(qc::collectionTable(c));
    std::set<int> flags;
    bool updated = false;
    for (const auto& e : cat().entries(c)) {
      flags.insert(e.flag);
      updated = updated || e.udate.has_value();
    }
    // All three origins must occur and nothing else. By the reader's rules 0 is a user's entry,
    // which must have no page, while 1 and 2 need one.
    EXPECT_EQ(flags, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(updated);
  }
  for (Collection c : {Collection::Cheat, Collection::Walk, Collection::Konsole,
                       Collection::Own}) {
    SCOPED_TRACE(qc::collectionTable(c));
    EXPECT_FALSE(cat().favourites(c).empty());
    const auto& es = cat().entries(c);
    EXPECT_TRUE(std::any_of(es.begin(), es.end(), [](auto& e) { return !e.note.empty(); }));
    EXPECT_TRUE(std::any_of(es.begin(), es.end(), [](auto& e) { return e.picture.has_value(); }));
  }
  auto all = allEntries();
  // Takes predicates on pointers, since allEntries hands out pointers. These values need to occur
  // only once in the whole catalogue, not in each collection.
  auto some = [&](auto pred) { return std::any_of(all.begin(), all.end(), pred); };
  EXPECT_TRUE(some([](const qc::Entry* e) { return !e->files.empty(); }));
  EXPECT_TRUE(some([](const qc::Entry* e) { return e->edate.has_value(); }));
  EXPECT_TRUE(some([](const qc::Entry* e) { return e->rate > 0; }));
  EXPECT_TRUE(some([](const qc::Entry* e) { return e->wieoft > 0; }));
  EXPECT_TRUE(some([](const qc::Entry* e) { return !e->devurl.empty(); }));
  EXPECT_FALSE(cat().gameLinks().empty());
  EXPECT_TRUE(std::any_of(cat().links.begin(), cat().links.end(),
                          [](const qc::Link& l) { return l.graphicflag == 1; }));

  // Every picture and stored file stays small.
  for (const qc::Entry* e : all) {
    if (e->picture) {
      // At most 2 KB for a picture and 4 KB for a stored file.
      EXPECT_LE(e->picture->bytes.size(), 2048u) << e->titel;
    }
    for (const auto& f : e->files) EXPECT_LE(f.bytes.size(), 4096u) << e->titel;
  }
}

TEST_F(StarterCatalogue, ExercisesEveryFlagAndDetailPath) {
  // Each collection holds entries with only a note, only a picture, both, stored files and game
  // links, so every branch of the detail strip and of the attachment windows shows real rows.
  for (Collection c : {Collection::Cheat, Collection::Walk, Collection::Konsole,
                       Collection::Own}) {
    SCOPED_TRACE(qc::collectionTable(c));
    const auto& es = cat().entries(c);
    // Searches the current collection only, so a combination found in one collection does not make
    // up for its absence in another.
    auto some = [&](auto pred) { return std::any_of(es.begin(), es.end(), pred); };
    EXPECT_TRUE(some([](const qc::Entry& e) { return !e.note.empty() && !e.picture; }));
    EXPECT_TRUE(some([](const qc::Entry& e) { return e.note.empty() && e.picture; }));
    EXPECT_TRUE(some([](const qc::Entry& e) { return !e.note.empty() && e.picture; }));
    EXPECT_TRUE(some([](const qc::Entry& e) { return !e.files.empty(); }));
    EXPECT_TRUE(some([](const qc::Entry& e) { return !e.gamelinks.empty(); }));
    EXPECT_TRUE(some([](const qc::Entry& e) { return e.edate.has_value(); }));
    // An entry with no note, picture, file or game link, for the case where there is nothing to
    // show.
    EXPECT_TRUE(some([](const qc::Entry& e) {
      return e.note.empty() && !e.picture && e.files.empty() && e.gamelinks.empty();
    }));
    if (c != Collection::Own) {
      // Updated and edited, updated only, neither: the strip's "NoUpdate" and "Noedit" texts.
      EXPECT_TRUE(some([](const qc::Entry& e) { return e.udate && e.edate; }));
      EXPECT_TRUE(some([](const qc::Entry& e) { return e.udate && !e.edate; }));
      EXPECT_TRUE(some([](const qc::Entry& e) { return !e.udate && !e.edate; }));
    }
  }
  auto all = allEntries();
  auto some = [&](auto pred) { return std::any_of(all.begin(), all.end(), pred); };
  // Needs entries with at least two rows, so that lists longer than one are covered and not just
  // the presence of a file or link.
  EXPECT_TRUE(some([](const qc::Entry* e) { return e->files.size() > 1; }));
  EXPECT_TRUE(some([](const qc::Entry* e) { return e->gamelinks.size() > 1; }));
  std::set<int> rates;
  for (const qc::Entry* e : all) rates.insert(e->rate);
  // The set is the full range the reader accepts for rate, 0 to 5, so each value must be used at
  // least once.
  EXPECT_EQ(rates, (std::set<int>{0, 1, 2, 3, 4, 5}));

  // Every kind in the console and own collections; the own base's systems beyond the consoles.
  const std::set<std::string> kinds{"Cheat", "Hint", "Tip", "Walkthrough"};
  for (Collection c : {Collection::Konsole, Collection::Own}) {
    std::set<std::string> seen;
    for (const auto& e : cat().entries(c)) seen.insert(e.art);
    // The sets must be equal, so a kind that no entry uses fails as well as one that is not
    // listed.
    EXPECT_EQ(seen, kinds) << qc::collectionTable(c);
  }
  std::set<std::string> ownSystems;
  for (const auto& e : cat().own) ownSystems.insert(e.system);
  // The own base accepts systems that the console collection refuses: "Walk" is an error for a
  // console entry but must occur here.
  for (const char* system : {"Atari", "PC", "Walk"}) EXPECT_TRUE(ownSystems.count(system)) << system;
  const auto& consoles = qc::consoleSystems();
  // At least one own entry must also use a system from the console list, so that both groups are
  // present.
  EXPECT_TRUE(std::any_of(ownSystems.begin(), ownSystems.end(), [&](const std::string& s) {
    return std::find(consoles.begin(), consoles.end(), s) != consoles.end();
  }));

  // Links with and without a logo, a mail address and notes.
  const auto& ls = cat().links;
  // Each property of a link is wanted in both states, because a test that shows only links with a
  // logo would never reach the path without one.
  auto link = [&](auto pred) { return std::any_of(ls.begin(), ls.end(), pred); };
  EXPECT_TRUE(link([](const qc::Link& l) { return l.graphicflag == 1; }));
  EXPECT_TRUE(link([](const qc::Link& l) { return l.graphicflag == 0; }));
  EXPECT_TRUE(link([](const qc::Link& l) { return !l.email.empty(); }));
  EXPECT_TRUE(link([](const qc::Link& l) { return l.email.empty(); }));
  EXPECT_TRUE(link([](const qc::Link& l) { return l.text.empty(); }));
}

TEST_F(StarterCatalogue, TitlesSpanTheYearList) {
  // Every year the editors offer, 1980 to 2011, is the year of at least one game.
  std::set<int> years;
  // Years outside the range may be in the set, including the value of entries that give none; only
  // the years looked up below count.
  for (const qc::Entry* e : allEntries()) years.insert(e->year);
  for (int year = 1980; year <= 2011; ++year) EXPECT_TRUE(years.count(year)) << year;
}

TEST_F(StarterCatalogue, TitlesExerciseTheFilters) {
  // Returns copies of the titles, so the lists do not depend on the catalogue afterwards.
  auto titles = [](Collection c) {
    std::vector<std::string> out;
    for (const auto& e : cat().entries(c)) out.push_back(e.titel);
    return out;
  };
  auto cheats = titles(Collection::Cheat);
  auto has = [](const std::vector<std::string>& list, auto pred) {
    return std::any_of(list.begin(), list.end(), pred);
  };
  // Searches for a part of a title byte by byte and with regard to case.
  auto containing = [&](const std::string& part) {
    return has(cheats, [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has(cheats, [](const std::string& t) { return t == "Age of Empires"; }));
  EXPECT_TRUE(containing("Barrage"));
  // The apostrophe ends a string in SQL, and the percent sign and underscore are wildcards of
  // LIKE. Titles that contain them give filters real rows on which a missing escape would show.
  EXPECT_TRUE(containing("'"));
  EXPECT_TRUE(containing(":"));
  EXPECT_TRUE(containing("%"));
  EXPECT_TRUE(containing("_"));
  EXPECT_TRUE(has(cheats, [](const std::string& t) {
    // In Windows-1252 each German umlaut is a single byte, so it can be compared directly, whereas
    // UTF-8 needs two. A title that does not convert counts as no match.
    auto cp = qc::utf8ToWindows1252(t);
    return cp && std::any_of(cp->begin(), cp->end(), [](char ch) {
             // char may be signed, in which case the byte E4 would be -28 and never equal 0xE4.
             unsigned char u = static_cast<unsigned char>(ch);
             return u == 0xC4 || u == 0xD6 || u == 0xDC || u == 0xE4 || u == 0xF6 || u == 0xFC;
           });
  }));

  // The same title under different console systems.
  std::map<std::string, std::set<std::string>> systemsByTitle;
  // The systems are kept in a set, so a title listed twice for the same system still counts as one
  // and does not satisfy the check below.
  for (const auto& e : cat().konsole) systemsByTitle[e.titel].insert(e.system);
  EXPECT_TRUE(std::any_of(systemsByTitle.begin(), systemsByTitle.end(),
                          [](const auto& kv) { return kv.second.size() > 1; }));
}

// Host names reserved for examples: example.org, example.com, example.net, their subdomains,
// and any name under the top-level domain .example.
bool reservedHost(const std::string& host) {
  // The size is compared first, because the unsigned subtraction would wrap around for a host
  // shorter than the tail.
  auto endsWith = [&](const std::string& tail) {
    return host.size() >= tail.size() && host.compare(host.size() - tail.size(), tail.size(),
                                                      tail) == 0;
  };
  for (const char* base : {"example.org", "example.com", "example.net"}) {
    // Either the name itself or something ending in a dot and the name. Without the dot, an
    // unrelated host that merely ends in the same letters would pass.
    if (host == base || endsWith(std::string(".") + base)) return true;
  }
  // The ending is 8 characters long, so more than 8 means that something stands before its dot;
  // the bare ending is refused.
  return endsWith(".example") && host.size() > 8;
}

// The host of an http(s) address; empty when the text is no such address.
std::string urlHost(const std::string& url) {
  // Stays empty when neither scheme matches, which leads to an empty host and so to a refusal.
  std::string rest;
  for (const char* scheme : {"http://", "https://"}) {
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the scheme. The two schemes cannot both match, as they differ at the fifth character.
    if (url.rfind(scheme, 0) == 0) rest = url.substr(std::string(scheme).size());
  }
  // The host ends at the first slash, question mark or hash. If there is none, the count is npos
  // and the whole rest is taken.
  std::string host = rest.substr(0, rest.find_first_of("/?#"));
  // Any other character, such as the @ of a user name or the colon of a port, makes the answer
  // empty. The part before an @ can thus not pass itself off as the host.
  bool plain = std::all_of(host.begin(), host.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-';
  });
  return plain ? host : std::string();
}

TEST(ReservedAddresses, HostCheck) {
  for (const char* good : {"http://www.example.org/a", "http://example.com", "https://x.example/",
                           "http://files.example.net/p?q=1"}) {
    EXPECT_TRUE(reservedHost(urlHost(good))) << good;
  }
  // The cases cover a reserved name in the middle of a longer host, one without the separating
  // dot, an ordinary host, another scheme, a user name, and the bare top-level ending.
  for (const char* bad : {"http://www.example.org.evil.com/", "http://notexample.com/",
                          "http://www.quillrun.de/", "ftp://example.org/", "http://a@b.com/",
                          "http://.example"}) {
    EXPECT_FALSE(reservedHost(urlHost(bad))) << bad;
  }
}

TEST_F(StarterCatalogue, AddressesAreReservedOnly) {
  // An address that is malformed or has no known scheme fails as well, since urlHost then gives an
  // empty string, which is not a reserved host.
  auto checkUrl = [&](const std::string& u, const std::string& where) {
    EXPECT_TRUE(reservedHost(urlHost(u))) << where << ": " << u;
  };
  for (const qc::Entry* e : allEntries()) {
    if (!e->devurl.empty()) checkUrl(e->devurl, e->titel);
    for (const auto& g : e->gamelinks) checkUrl(g, e->titel);
  }
  for (const auto& l : cat().links) {
    // Checked without asking whether it is empty: the reader allows a link without url, but the
    // starter catalogue must give one for each link.
    checkUrl(l.url, l.titel);
    if (!l.email.empty()) {
      auto at = l.email.find('@');
      // Must end the test when there is no @, because npos + 1 wraps to 0 and the whole text would
      // then be taken as the host.
      ASSERT_NE(at, std::string::npos) << l.email;
      EXPECT_TRUE(reservedHost(l.email.substr(at + 1))) << l.email;
    }
  }
}

TEST_F(StarterCatalogue, ShippedDatesAreBeforeAddedByUpdatesAndUsers) {
  // Entries shipped with the release were added before it; the monthly updates and the user's
  // own additions follow it, up to the last year the editors offer.
  const qc::Date release{2007, 1, 15};
  const qc::Date last{2011, 12, 31};
  for (const qc::Entry* e : allEntries()) {
    SCOPED_TRACE(e->titel);
    // The collection is asked first, as own entries have no flag in the text and their dates
    // follow neither rule. They are held only to the upper limits below.
    if (e->collection != Collection::Own && e->flag == 1) {
      // Strictly before: a shipped entry added on the release day itself fails, while a monthly or
      // user entry of that day passes the check below.
      EXPECT_LT(e->adate, release);
    }
    if (e->collection != Collection::Own && e->flag != 1) {
      EXPECT_GE(e->adate, release);
    }
    EXPECT_LE(e->adate, last);
    if (e->udate) {
      EXPECT_LE(*e->udate, last);
    }
    if (e->edate) {
      EXPECT_LE(*e->edate, last);
    }
    // Only positive years are compared, so an entry without a year is not judged. A game from 2008
    // in an entry added in 2007 would fail.
    if (e->year > 0) {
      EXPECT_LE(e->year, e->adate.year);
    }
  }
}

}  // namespace
