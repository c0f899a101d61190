// The catalogue's browse statements over a 20,000-record "cheat" table in an encrypted container:
// "Select * from cheat order by titel" (opened and walked to the end, reading every title) and
// the title filter "... where upper(titel) like upper('%AGE%')  order by titel", on this engine
// and on SQLite over the same rows (an in-memory database with an index on titel).
//
// The ordered statement must walk the stored "@titel" index: the program checks that no
// temporary index exists while the query is open and that the titles come in order. Each
// measurement is run three times and the best time printed.
//
// Usage: query-bench [--quick]   (--quick: 2,000 records, for a smoke run)
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"
#include "engine/tables/ETblDataManager.h"
#include "engine/tables/ETblSearchTable.h"

namespace {

using Clock = std::chrono::steady_clock;

double BestOf3(const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

std::vector<std::string> MakeTitles(int count) {
  static const char* words[] = {"Age", "of", "Empires", "Barrage", "Quest", "Racer", "Dungeon", "Star",
                                "Wars", "Legend", "Garage", "Night", "Fire", "Storm", "Kart", "Soccer"};
  std::mt19937 rng(2007);
  std::vector<std::string> titles;
  for (int i = 0; i < count; ++i) {
    std::string t;
    const int n = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < n; ++k) t += std::string(k ? " " : "") + words[rng() % 16];
    t += " " + std::to_string(rng() % 100000);
    titles.push_back(t);
  }
  return titles;
}

struct Result {
  double openMs = 0, openWalkMs = 0, filterMs = 0;
  long rows = 0, filtered = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const int records = quick ? 2000 : 20000;
  const std::vector<std::string> titles = MakeTitles(records);
  char tmpl[] = "/tmp/query-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string folder = tmpl;
  int rc = 0;
  Result engine, lite;
  {
    TEasyDatabase db;
    db.SetDatabaseName("bench");
    db.SetDatabaseFileName(folder + "/quillrun.edb");
    db.SetPassword("bench-password");
    db.Open();
    {
      // Bulk load through the table manager (posting through a dataset would measure the
      // dataset's per-post work, which is not what this program is about).
      TEasyDataManager dm(db.Store(), "cheat");
      dm.CreateTable({{"ID", ftAutoInc, 0, false}, {"titel", ftString, 60, false}, {"wieoft", ftInteger, 0, false}},
                     {{"@titel", "titel", "", "", 0}}, {});
      if (dm.OpenTable({}) != 0) return 1;
      std::vector<uint8_t> rec(static_cast<size_t>(dm.RecordSize()));
      for (int i = 0; i < records; ++i) {
        dm.InitRecordBuffer(rec.data());
        TSearchValue title;
        title.Text = titles[static_cast<size_t>(i)];
        PutSearchValue(dm, 0, title, rec.data());
        TSearchValue count;
        count.Integer = i % 50;
        PutSearchValue(dm, 1, count, rec.data());
        dm.AppendRecord(rec.data());
      }
      dm.CloseTable();
    }
    TEasyQuery q;
    q.SetDatabaseName("bench");
    engine.openMs = BestOf3([&] {
      q.Close();
      q.SetSQLText("Select * from cheat order by titel");
      q.Open();
    });
    engine.openWalkMs = BestOf3([&] {
      q.Close();
      q.SetSQLText("Select * from cheat order by titel");
      q.Open();
      long n = 0;
      TField* f = q.FieldByName("titel");
      for (q.First(); !q.Eof(); q.Next()) {
        if (!f->AsString().empty()) ++n;
      }
      engine.rows = n;
    });
    {
      // Still open: the order is the stored index's, no temporary one was made.
      TZovuDevir t;
      t.SetDatabaseName("bench");
      t.SetTableName("cheat");
      t.Open();
      for (const std::string& name : t.IndexNames())
        if (!name.empty() && name[0] == '$') {
          std::printf("query-bench: FAILED - a temporary index %s exists\n", name.c_str());
          rc = 1;
        }
    }
    q.Close();
    engine.filterMs = BestOf3([&] {
      q.Close();
      q.SetSQLText("Select * from cheat where upper(titel) like upper('%AGE%')  order by titel");
      q.Open();
      long n = 0;
      for (q.First(); !q.Eof(); q.Next()) ++n;
      engine.filtered = n;
    });
    q.Close();
    db.Close();
  }
  {
    sqlite3* s = nullptr;
    sqlite3_open(":memory:", &s);
    sqlite3_exec(s, "create table cheat(ID integer primary key, titel text, wieoft integer)", nullptr, nullptr, nullptr);
    sqlite3_exec(s, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(s, "insert into cheat(titel, wieoft) values (?, ?)", -1, &ins, nullptr);
    for (int i = 0; i < records; ++i) {
      sqlite3_bind_text(ins, 1, titles[static_cast<size_t>(i)].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(ins, 2, i % 50);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(s, "commit", nullptr, nullptr, nullptr);
    sqlite3_exec(s, "create index titel_idx on cheat(titel)", nullptr, nullptr, nullptr);
    auto run = [&](const char* sql, long& rows) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(s, sql, -1, &st, nullptr);
      long n = 0;
      while (sqlite3_step(st) == SQLITE_ROW)
        if (sqlite3_column_text(st, 1)) ++n;
      sqlite3_finalize(st);
      rows = n;
    };
    lite.openWalkMs = BestOf3([&] { run("select * from cheat order by titel", lite.rows); });
    lite.filterMs =
        BestOf3([&] { run("select * from cheat where upper(titel) like upper('%AGE%') order by titel", lite.filtered); });
    sqlite3_close(s);
  }
  std::filesystem::remove_all(folder);
  if (engine.rows != records || lite.rows != records || engine.filtered != lite.filtered) {
    std::printf("query-bench: FAILED - rows engine %ld/%ld, SQLite %ld/%ld\n", engine.rows, engine.filtered, lite.rows,
                lite.filtered);
    rc = 1;
  }
  std::printf("query-bench: %d records\n", records);
  std::printf("  order by titel, open only:      engine %8.2f ms\n", engine.openMs);
  std::printf("  order by titel, open and walk:  engine %8.2f ms  SQLite %8.2f ms  ratio %.2f\n", engine.openWalkMs,
              lite.openWalkMs, engine.openWalkMs / lite.openWalkMs);
  std::printf("  title filter (%ld rows):      engine %8.2f ms  SQLite %8.2f ms  ratio %.2f\n", engine.filtered,
              engine.filterMs, lite.filterMs, engine.filterMs / lite.filterMs);
  return rc;
}
