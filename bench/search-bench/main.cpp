// The search engine over a synthetic catalogue: a two-word search through the four entry tables
// with the window live (the result list, progress bar and event serving of the real widgets
// view), next to the engine's raw walk of the same records and fields and SQLite's LIKE scan of
// the same text.
//
//   search-bench [--quick] [--records N]
//
// N is the number of PC-cheat records (default 20000); the walkthrough, console and own-base
// tables get N/4, N/2 and N/10. Each measurement is run three times and the best time printed.
// The search runs once with "whole word" on and once with it off; with it off it must find as
// many entries as SQLite's case-insensitive LIKE does (the text is ASCII), which is checked.
#include <QApplication>
#include <QCoreApplication>
#include <QProgressBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/search/SearchResultList.h"
#include "app/search/SearchSource.h"
#include "app/search/SearchWalk.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace {

using Clock = std::chrono::steady_clock;

// The rows are generated once and kept in memory, so that the engine and SQLite are filled from
// the same strings.
struct Row {
  std::string title, text, devel, system;
};

struct TableSpec {
  const char* name;
  int fieldCount;
  // These positions are zero-based field numbers. CreateTable gives the field at each one its name
  // and type, and Fill writes by the same numbers, so both must use one specification.
  int idPosition;
  int systemPosition;  // -1: none
  int ownPosition;     // -1: none
  // The field searched besides the title: 1 is the memo Text, 2 is Devel. The SQLite scan derives
  // its column from the same number.
  int searchedPosition;
  int share;  // records = N / share
};

// The order is shared by the generated rows, the open tables, the search sources and the list of
// collections, which are all indexed alike. With N = 20000 the shares give 20000, 5000, 10000 and
// 2000 records.
const TableSpec kTables[] = {
    {"cheat", 20, 19, -1, -1, 2, 1},
    {"walk", 20, 19, -1, -1, 2, 4},
    {"konsole", 24, 23, 14, -1, 2, 2},
    {"own", 18, 17, 13, 15, 1, 10},
};

// Several words contain "age" without being it, such as "barrage", "voyage" and "village", so a
// search for whole words and one for parts find different numbers of entries. The words are plain
// lower-case ASCII, which the capitalising in Words depends on.
const char* const kWords[] = {
    "age",    "empires", "barrage", "kings",  "dragon", "quest",   "war",     "shadow", "racer",  "legend",
    "dark",   "storm",   "castle",  "heroes", "city",   "space",   "rally",   "tycoon", "ninja",  "pirates",
    "voyage", "sage",    "stage",   "rise",   "fall",   "island",  "knight",  "star",   "battle", "forest",
    "iron",   "blood",   "golden",  "lost",   "empire", "village", "manager", "soccer", "tennis", "golf"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
const char* const kDevels[] = {"Ensemble", "Blue Fang", "Mad Catz", "Pellitor Games", "Kelvaro", "Dunmoss Soft"};
const char* const kSystems[] = {"Wii", "XBox", "XBox 360", "Gamecube", "Playstation 2", "Sega"};

std::string Words(std::mt19937& rng, int count, bool capital) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += ' ';
    std::string w = kWords[rng() % kWordCount];
    if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    s += w;
  }
  return s;
}

// The fixed seed gives the same rows each time the program runs. Titles get 2 to 4 words, texts 60
// to 119.
std::vector<Row> MakeRows(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Row> rows(static_cast<size_t>(count));
  for (Row& r : rows) {
    r.title = Words(rng, 2 + static_cast<int>(rng() % 3), true);
    r.devel = std::string(kDevels[rng() % 6]) + " " + Words(rng, 1, true);
    r.text = Words(rng, 60 + static_cast<int>(rng() % 60), false);
    r.system = kSystems[rng() % 6];
  }
  return rows;
}

// Positions without a role become integer fields named after their number, which brings the record
// to its full width: "cheat" has f3 to f18 between Devel and id. A position of -1 equals no i, so
// that field is simply not created.
void CreateTable(const TableSpec& t) {
  TZovuDevir d;
  d.SetDatabaseName("bench");
  d.SetTableName(t.name);
  for (int i = 0; i < t.fieldCount; ++i) {
    if (i == 0) d.FieldDefs().Add("Titel", ftString, 80);
    else if (i == 1) d.FieldDefs().Add("Text", ftMemo);
    else if (i == 2) d.FieldDefs().Add("Devel", ftString, 60);
    else if (i == t.idPosition) d.FieldDefs().Add("id", ftAutoInc);
    else if (i == t.systemPosition) d.FieldDefs().Add("System", ftString, 30);
    else if (i == t.ownPosition) d.FieldDefs().Add("own", ftInteger);
    else d.FieldDefs().Add("f" + std::to_string(i), ftInteger);
  }
  d.IndexDefs().Add("@titel", "Titel", 0);
  d.CreateTable();
}

void OpenTable(TZovuDevir& d, const char* name) {
  d.SetDatabaseName("bench");
  d.SetTableName(name);
  d.SetIndexFieldNames("Titel");
  d.Open();
}

void Fill(const TableSpec& t, const std::vector<Row>& rows) {
  TZovuDevir d;
  OpenTable(d, t.name);
  // The id and the numbered filler fields are left unset. Every record is posted by itself.
  for (const Row& r : rows) {
    d.Append();
    d.Fields()[0]->SetAsString(r.title);
    d.Fields()[1]->SetAsString(r.text);
    d.Fields()[2]->SetAsString(r.devel);
    if (t.systemPosition >= 0) d.Fields()[t.systemPosition]->SetAsString(r.system);
    if (t.ownPosition >= 0) d.Fields()[t.ownPosition]->SetAsInteger(1);
    d.Post();
  }
  d.Close();
}

// Keeps the shortest time, so runs of 12, 10 and 11 ms give 10. The work is called several times,
// so it must reset its own counters at the start, or they would add up over the runs.
double Best(int runs, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (ms < best) best = ms;
  }
  return best;
}

// The widgets view, counting how often it lets the window's events run.
class CountingView : public quill::TSearchWidgetsView {
 public:
  using TSearchWidgetsView::TSearchWidgetsView;
  // Counts first and then does the real work, so the measured search still pays for serving the
  // events.
  void ServeEvents() override {
    ++serves;
    TSearchWidgetsView::ServeEvents();
  }
  int serves = 0;
};

// Accepts the three codes that mean success for the calls used here: OK from most of them, ROW and
// DONE from a step. Anything else ends the program with exit code 1.
void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int records = 20000;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) records = 2000;
    else if (!std::strcmp(argv[i], "--records") && i + 1 < argc) records = std::atoi(argv[++i]);
  }
  // With fewer than 10 records the own-base table, which gets a tenth, would be empty. An argument
  // that is no number is read as 0 and raised to 10 here too.
  if (records < 10) records = 10;
  // Has to happen before the QApplication is constructed, because it chooses its platform then. A
  // platform set by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  // Declared before the database, so it is destroyed after it and the files are removed last.
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  TEasyDatabase db;
  // The tables refer to the database by this name, which is why it is named and opened before any
  // table is created.
  db.SetDatabaseName("bench");
  db.SetDatabaseFileName(dir.filePath("quillrun.edb").toStdString());
  db.SetPassword("search-bench-pw");
  db.Open();

  std::vector<std::vector<Row>> data;
  long total = 0;
  for (size_t k = 0; k < 4; ++k) {
    // A seed of its own for each table, 1000 to 1003, keeps the tables from starting with the same
    // rows.
    data.push_back(MakeRows(records / kTables[k].share, 1000u + static_cast<unsigned>(k)));
    CreateTable(kTables[k]);
    Fill(kTables[k], data.back());
    total += static_cast<long>(data.back().size());
  }
  std::printf("records: %ld (cheat %zu, walk %zu, konsole %zu, own %zu)\n", total, data[0].size(), data[1].size(),
              data[2].size(), data[3].size());

  TZovuDevir tables[4];
  for (size_t k = 0; k < 4; ++k) OpenTable(tables[k], kTables[k].name);

  // The engine's raw walk: every record of every table, the title and the searched field read.
  size_t bytes = 0;
  // Reads just the title and the searched field, the same two the SQLite scan tests, to show what
  // fetching the records costs without any matching.
  const double rawMs = Best(3, [&] {
    bytes = 0;
    for (size_t k = 0; k < 4; ++k) {
      TZovuDevir& t = tables[k];
      for (t.First(); !t.Eof(); t.Next())
        bytes += t.Fields()[0]->AsString().size() + t.Fields()[kTables[k].searchedPosition]->AsString().size();
    }
  });
  std::printf("engine raw walk:            %9.1f ms  (%zu bytes of searched text)\n", rawMs, bytes);

  // The search with the window live.
  QWidget window;
  // The widgets are children of the window but live on the stack. Declared after it, they are
  // destroyed first and leave their parent; in the other order the window would try to delete
  // them.
  QTableWidget list(2, 5, &window);
  QProgressBar gauge(&window);
  window.show();
  QString panel0;
  // The callback keeps the latest text for panel 0, which is printed with the result.
  CountingView view({&list, &gauge, nullptr, nullptr, [&](int p, const QString& t) {
                       if (p == 0) panel0 = t;
                     }});
  std::vector<quill::TDataSetSearchSource> sources;
  sources.reserve(4);
  for (size_t k = 0; k < 4; ++k) sources.emplace_back(tables[k]);
  quill::TSearchWalk walk(&view);
  const quill::TSearchCollection order[] = {quill::TSearchCollection::PcCheats, quill::TSearchCollection::PcWalk,
                                            quill::TSearchCollection::Console, quill::TSearchCollection::OwnBase};
  // The walk holds pointers to the elements of sources, so the vector must not change from here
  // on.
  for (size_t k = 0; k < 4; ++k) walk.SetSource(order[k], &sources[k]);

  const QString query = QStringLiteral("age empires");
  // Index 1 is the search with "whole word" on and index 0 the one with it off; only the latter is
  // comparable with LIKE.
  size_t found[2] = {0, 0};
  int serves[2] = {0, 0};
  double searchMs[2];
  for (int whole = 1; whole >= 0; --whole) {
    searchMs[whole] = Best(3, [&] {
      view.serves = 0;
      walk.Search(query, quill::TSearchOptions{false, whole == 1});
    });
    found[whole] = walk.Results().size();
    serves[whole] = view.serves;
    std::printf("search \"%s\", whole word %-3s %9.1f ms  found %zu, events served %d times  [%s]\n",
                query.toLatin1().constData(), whole ? "on" : "off", searchMs[whole], found[whole], serves[whole],
                panel0.toLatin1().constData());
  }

  // The same search without widgets: what the walk and the matcher cost by themselves.
  {
    quill::ISearchView bare;
    quill::TSearchWalk bareWalk(&bare);
    // The same sources are used again, so the difference from the search above is the cost of the
    // view and its events.
    for (size_t k = 0; k < 4; ++k) bareWalk.SetSource(order[k], &sources[k]);
    const double ms = Best(3, [&] { bareWalk.Search(query, quill::TSearchOptions{false, true}); });
    std::printf("search \"%s\", whole word on, no widgets %9.1f ms  found %zu\n", query.toLatin1().constData(), ms,
                bareWalk.Results().size());
  }

  // SQLite: the same rows, the same two words in the same text with LIKE.
  sqlite3* lite = nullptr;
  Check(sqlite3_open(dir.filePath("peer.sqlite").toUtf8().constData(), &lite), lite, "open");
  // Loading is not timed, so it is merely made quick: no journal, and one transaction around all
  // inserts instead of one for each.
  Check(sqlite3_exec(lite, "PRAGMA journal_mode=OFF; BEGIN", nullptr, nullptr, nullptr), lite, "begin");
  for (size_t k = 0; k < 4; ++k) {
    // Table names cannot be bound as parameters, so they are put into the text. They come from the
    // constant table above.
    const std::string create = std::string("CREATE TABLE ") + kTables[k].name +
                               " (id INTEGER PRIMARY KEY, titel TEXT, text TEXT, devel TEXT, system TEXT);"
                               "CREATE INDEX " + kTables[k].name + "_titel ON " + kTables[k].name + " (titel)";
    Check(sqlite3_exec(lite, create.c_str(), nullptr, nullptr, nullptr), lite, "create");
    sqlite3_stmt* ins = nullptr;
    const std::string sql = std::string("INSERT INTO ") + kTables[k].name + " (titel, text, devel, system) VALUES (?,?,?,?)";
    Check(sqlite3_prepare_v2(lite, sql.c_str(), -1, &ins, nullptr), lite, "prepare");
    for (const Row& r : data[k]) {
      // SQLITE_STATIC tells SQLite not to copy the text. That holds because the row stays
      // unchanged in data until the statement has been stepped and reset.
      sqlite3_bind_text(ins, 1, r.title.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 2, r.text.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 3, r.devel.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(ins, 4, r.system.c_str(), -1, SQLITE_STATIC);
      Check(sqlite3_step(ins), lite, "insert");
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
  }
  Check(sqlite3_exec(lite, "COMMIT", nullptr, nullptr, nullptr), lite, "commit");

  std::vector<sqlite3_stmt*> scans;
  for (size_t k = 0; k < 4; ++k) {
    const char* searched = kTables[k].searchedPosition == 1 ? "text" : "devel";
    // The blank between the two columns keeps a match from running from the end of the title into
    // the next field. LIKE ignores case for ASCII, and the OR makes the two words alternatives, as
    // in the search. "%age%" also finds "Barrage", which is why the count belongs to the search
    // with whole words off.
    const std::string sql = std::string("SELECT id, titel, system FROM ") + kTables[k].name + " WHERE (titel || ' ' || " +
                            searched + ") LIKE '%age%' OR (titel || ' ' || " + searched +
                            ") LIKE '%empires%' ORDER BY titel";
    sqlite3_stmt* s = nullptr;
    Check(sqlite3_prepare_v2(lite, sql.c_str(), -1, &s, nullptr), lite, "prepare scan");
    scans.push_back(s);
  }
  size_t liteFound = 0;
  const double liteMs = Best(3, [&] {
    liteFound = 0;
    for (sqlite3_stmt* s : scans) {
      while (sqlite3_step(s) == SQLITE_ROW) ++liteFound;
      // Takes the statement back to its start; the next of the three runs then executes the scan
      // again.
      sqlite3_reset(s);
    }
  });
  // sqlite3_close refuses to close a connection that still has prepared statements, so these are
  // released first.
  for (sqlite3_stmt* s : scans) sqlite3_finalize(s);
  sqlite3_close(lite);
  std::printf("sqlite LIKE scan:           %9.1f ms  found %zu\n", liteMs, liteFound);

  std::printf("ratios: search (whole word on) / raw walk %.2f, search (whole word off) / sqlite %.2f\n",
              searchMs[1] / rawMs, searchMs[0] / liteMs);
  // Differing counts mean the two sides did not do the same work and the ratios say nothing. The
  // program then ends with 2, apart from the 1 used when the setup or SQLite fails.
  const bool agree = liteFound == found[0];
  std::printf("counts agree (whole word off vs sqlite): %s\n", agree ? "yes" : "NO");

  // The tables are closed before the database they belong to.
  for (TZovuDevir& t : tables) t.Close();
  db.Close();
  return agree ? 0 : 2;
}
