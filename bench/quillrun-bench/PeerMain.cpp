// The SQLite-side worker of quillrun-bench, built twice: against plain SQLite
// (quillrun-bench-sqlite) and against SQLCipher (quillrun-bench-sqlcipher, QUILL_PEER_SQLCIPHER).
//
//   <peer> --load --dump FILE --db FILE           build the database from the dump
//   <peer> --db FILE <parameters of BenchParams>  run the operations, print results and maxrss
//
// Loading and measuring are separate runs so that the peak memory reported is that of the
// operations, not of holding the dump. The SQLCipher key is a raw 256-bit key taken from the
// environment (QUILLRUN_BENCH_KEY, 64 hex digits), so no key derivation runs; it never appears
// on the command line. Statements mirror the ones the catalogue program gives this engine; work
// the program does record by record (search, locate, posting) is done statement by statement,
// each in its own automatic transaction with the library's default durability.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCommon.h"

namespace qb = quill::bench;

#ifdef QUILL_PEER_SQLCIPHER
#define PEER_NAME "SQLCipher"
#else
#define PEER_NAME "SQLite"
#endif

namespace {

class Db {
 public:
  explicit Db(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) fail("open");
#ifdef QUILL_PEER_SQLCIPHER
    const char* key = std::getenv("QUILLRUN_BENCH_KEY");
    if (!key || std::strlen(key) != 64) throw std::runtime_error("QUILLRUN_BENCH_KEY must hold 64 hex digits");
    exec(std::string("PRAGMA key = \"x'") + key + "'\"");
#endif
  }
  ~Db() { sqlite3_close(db_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "error";
      sqlite3_free(err);
      throw std::runtime_error(msg + " in: " + sql.substr(0, 80));
    }
  }
  [[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db_)); }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class Stmt {
 public:
  Stmt(Db& db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st_, nullptr) != SQLITE_OK) db.fail("prepare");
  }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool step() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db_.fail("step");
    return false;
  }
  void reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  void bindInt(int i, long long v) { sqlite3_bind_int64(st_, i, v); }
  void bindReal(int i, double v) { sqlite3_bind_double(st_, i, v); }
  void bindText(int i, const std::string& v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void bindBlob(int i, const std::string& v) {
    sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  std::string text(int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, i))) : std::string();
  }
  long long integer(int i) { return sqlite3_column_int64(st_, i); }

 private:
  Db& db_;
  sqlite3_stmt* st_ = nullptr;
};

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Text for the inside of an SQL string literal.
std::string doubledQuotes(std::string s) {
  for (size_t at = 0; (at = s.find('\'', at)) != std::string::npos; at += 2) s.insert(at, 1, '\'');
  return s;
}

// ---- loading ----

void load(const std::string& dumpPath, const std::string& dbPath) {
  const std::vector<qb::DumpTable> tables = qb::readDump(dumpPath);
  std::filesystem::remove(dbPath);
  Db db(dbPath);
  db.exec("BEGIN");
  for (const qb::DumpTable& t : tables) {
    std::string create = "CREATE TABLE " + quoted(t.name) + " (";
    std::string insert = "INSERT INTO " + quoted(t.name) + " VALUES (";
    for (size_t i = 0; i < t.fields.size(); ++i) {
      const qb::DumpField& f = t.fields[i];
      static const char* const types[] = {"INTEGER", "REAL", "TEXT", "BLOB"};
      create += (i ? ", " : "") + quoted(f.name) + " " + types[static_cast<int>(f.kind)];
      if (f.autoInc) create += " PRIMARY KEY";
      insert += i ? ", ?" : "?";
    }
    db.exec(create + ")");
    Stmt ins(db, insert + ")");
    for (const auto& row : t.rows) {
      for (size_t i = 0; i < row.size(); ++i) {
        const qb::DumpValue& v = row[i];
        const int at = static_cast<int>(i) + 1;
        if (v.null) continue;
        switch (t.fields[i].kind) {
          case qb::ValueKind::Integer: ins.bindInt(at, v.integer); break;
          case qb::ValueKind::Real: ins.bindReal(at, v.real); break;
          case qb::ValueKind::Text: ins.bindText(at, v.bytes); break;
          case qb::ValueKind::Blob: ins.bindBlob(at, v.bytes); break;
        }
      }
      ins.step();
      ins.reset();
    }
    if (!t.indexField.empty())
      db.exec("CREATE INDEX " + quoted(t.name + "_" + t.indexField) + " ON " + quoted(t.name) + " (" +
              quoted(t.indexField) + ")");
  }
  db.exec("COMMIT");
}

// ---- operations ----

const char* const kEntryTables[] = {"cheat", "walk", "konsole", "own"};
const char* const kBrowseTables[] = {"cheat", "walk", "konsole", "own", "urlman"};
const char* const kOpenedTables[] = {"cheat",   "walk",    "konsole",  "own",      "lager",    "lagerf",
                                     "lagerk",  "lagerkf", "lagerw",   "lagerwf",  "lagero",   "lagerof",
                                     "urlman",  "favorit", "favoritw", "favoritc", "favorito", "options"};

long long walkAll(Db& db, const std::string& sql) {
  Stmt st(db, sql);
  long long n = 0;
  while (st.step())
    ++n;
  return n;
}

long long coldStart(const std::string& dbPath) {
  Db db(dbPath);
  for (const char* t : kOpenedTables) {
    Stmt st(db, std::string("Select * from ") + t);
    st.step();
  }
  long long rows = 0;
  for (const char* t : kBrowseTables) {
    Stmt st(db, std::string("Select * from ") + t + " order by titel");
    for (int i = 0; i < 50 && st.step(); ++i) {
      if (!st.text(0).empty()) ++rows;
    }
  }
  return rows;
}

// Posting: each run inserts entries with memo text, edits and posts each, then deletes them, so
// the table ends as it began. Every statement is its own transaction, as a program posting record
// by record has it. The three steps are timed apart; medians over the runs.
struct Posting {
  double insertMs = 0, editMs = 0, deleteMs = 0;
  long long inserts = 0, edits = 0, deletes = 0;
};

Posting post(Db& db, const qb::BenchParams& p) {
  Posting out;
  std::vector<double> insertT, editT, deleteT;
  for (int r = 0; r < p.runs; ++r) {
    Stmt ins(db, "Insert into cheat (Titel, Text, Devel, ADate, AponDate, flag, Noteflag, Fileflag, FileFlag1, "
                 "Graphicflag, favorit, rate, wieoft) values (?, ?, 'Bench', 39200, 39200, 1, 'No', 'No', 'No', "
                 "'No', 0, 0, 0)");
    Stmt upd(db, "Update cheat set Text = ?, UDate = 39300, UponDate = 39300 where id = ?");
    Stmt del(db, "Delete from cheat where id = ?");
    std::vector<long long> added;
    out.inserts = out.edits = out.deletes = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < p.modifyCount; ++i) {
      ins.bindText(1, "Bench Entry " + std::to_string(i));
      ins.bindText(2, qb::memoText(i, 0));
      ins.step();
      ins.reset();
      added.push_back(sqlite3_last_insert_rowid(db.handle()));
      ++out.inserts;
    }
    const auto t1 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < added.size(); ++i) {
      upd.bindText(1, qb::memoText(static_cast<int>(i), 1));
      upd.bindInt(2, added[i]);
      upd.step();
      upd.reset();
      out.edits += sqlite3_changes(db.handle());
    }
    const auto t2 = std::chrono::steady_clock::now();
    for (long long id : added) {
      del.bindInt(1, id);
      del.step();
      del.reset();
      out.deletes += sqlite3_changes(db.handle());
    }
    const auto t3 = std::chrono::steady_clock::now();
    insertT.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    editT.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    deleteT.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
  }
  out.insertMs = qb::median(insertT);
  out.editMs = qb::median(editT);
  out.deleteMs = qb::median(deleteT);
  return out;
}

void run(const qb::BenchParams& p, const std::string& dbPath) {
  long long check = 0;
  double ms = qb::medianMs(p.runs, [&] { return coldStart(dbPath); }, check);
  qb::printResult("cold-start", ms, check);

  Db db(dbPath);
  ms = qb::medianMs(p.runs, [&] {
    Stmt st(db, "Select * from cheat order by titel");
    long long n = 0;
    while (st.step()) {
      const std::string title = st.text(0), devel = st.text(2);
      if (!title.empty() || !devel.empty()) ++n;
    }
    return n;
  }, check);
  qb::printResult("browse", ms, check);

  const std::string pattern = doubledQuotes(p.titleFilter);
  ms = qb::medianMs(p.runs, [&] {
    long long n = 0;
    for (const char* t : kEntryTables)
      n += walkAll(db, std::string("Select * from ") + t + " where upper(titel) like upper('%" + pattern +
                           "%') order by titel");
    return n;
  }, check);
  qb::printResult("title-filter", ms, check);

  ms = qb::medianMs(p.runs, [&] {
    long long n = 0;
    for (const char* t : {"cheat", "Walk", "konsole"})
      n += walkAll(db, std::string("Select * from ") + t + " where AponDate >= " + std::to_string(p.sinceDay));
    return n;
  }, check);
  qb::printResult("whats-new", ms, check);

  ms = qb::medianMs(p.runs, [&] {
    long long found = 0, resultBytes = 0;
    for (const char* t : kEntryTables) {
      const bool own = std::strcmp(t, "own") == 0;
      // The searched text: title and the field at position 2 (the own base: title and text).
      Stmt scan(db, own ? "Select Titel, Text, id from own order by Titel"
                        : std::string("Select Titel, Devel, id from ") + t + " order by Titel");
      Stmt text(db, std::string("Select Text from ") + t + " where id = ?");
      while (scan.step()) {
        const std::string title = scan.text(0);
        if (!qb::searchMatches(p.searchQuery, title + " " + scan.text(1), false, true)) continue;
        text.bindInt(1, scan.integer(2));
        // A result row carries the entry's text as well.
        if (text.step()) resultBytes += static_cast<long long>(text.text(0).size());
        text.reset();
        ++found;
      }
    }
    (void)resultBytes;
    return found;
  }, check);
  qb::printResult("search-engine", ms, check);

  ms = qb::medianMs(p.runs, [&] {
    return walkAll(db, "Select * from walk where upper(Text) like upper('%" + doubledQuotes(p.fullTextWord) + "%')");
  }, check);
  qb::printResult("full-text-scan", ms, check);

  const std::vector<int> ids = qb::locateIds(p);
  ms = qb::medianMs(p.runs, [&] {
    // The entry and its master-linked picture-and-note and file rows, as the detail tables follow.
    Stmt entry(db, "Select Text from cheat where id = ?");
    Stmt pic(db, "Select * from lager where ID = ?");
    Stmt files(db, "Select * from lagerf where id = ?");
    long long bytes = 0;
    for (int id : ids) {
      entry.bindInt(1, id);
      if (entry.step()) bytes += static_cast<long long>(entry.text(0).size());
      entry.reset();
      for (Stmt* d : {&pic, &files}) {
        d->bindInt(1, id);
        while (d->step()) {
        }
        d->reset();
      }
    }
    return bytes;
  }, check);
  qb::printResult("locate", ms, check);

  const Posting posting = post(db, p);
  qb::printResult("insert", posting.insertMs, posting.inserts);
  qb::printResult("edit", posting.editMs, posting.edits);
  qb::printResult("delete", posting.deleteMs, posting.deletes);

  ms = qb::medianMs(p.runs, [&] {
    // Record counts of three tables and of the console query, then one count per system.
    long long total = 0;
    for (const char* t : {"cheat", "walk", "own", "konsole"}) {
      Stmt st(db, std::string("Select count(*) from ") + t);
      if (st.step()) total += st.integer(0);
    }
    for (const std::string& system : qb::statisticsSystems()) {
      Stmt st(db, "Select count(*) from konsole where system = '" + system + "'");
      if (st.step()) total += st.integer(0);
    }
    return total;
  }, check);
  qb::printResult("statistics", ms, check);

  ms = qb::medianMs(p.runs, [&] {
    db.exec("DROP INDEX \"cheat_Titel\"");
    db.exec("CREATE INDEX \"cheat_Titel\" ON cheat (\"Titel\")");
    return 1LL;
  }, check);
  qb::printResult("rebuild-title-index", ms, check);

  // The posting figures above carry the library's default durability (a sync per statement);
  // the same work without syncs shows how much of them is waiting for the disk.
  db.exec("PRAGMA synchronous = OFF");
  const Posting unsynced = post(db, p);
  std::printf("info " PEER_NAME " with synchronous = OFF: insert %.2f ms, edit %.2f ms, delete %.2f ms\n",
              unsynced.insertMs, unsynced.editMs, unsynced.deleteMs);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool loading = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--load") loading = true;
    else rest.push_back(a);
  }
  qb::BenchParams p;
  std::string dump, db;
  try {
    if (loading) {
      p.cheatCount = 1;
      if (!p.fromArgs(rest, dump, db) || dump.empty() || db.empty()) {
        std::fprintf(stderr, "usage: %s --load --dump FILE --db FILE\n", argv[0]);
        return 2;
      }
      load(dump, db);
      return 0;
    }
    if (!p.fromArgs(rest, dump, db) || db.empty()) {
      std::fprintf(stderr, "usage: %s --db FILE [benchmark parameters]\n", argv[0]);
      return 2;
    }
    run(p, db);
    qb::printMaxRss();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
