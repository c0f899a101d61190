// The SQLite-side worker of quillrun-bench, built twice: against plain SQLite
// (quillrun-bench-sqlite) and against SQLCipher (quillrun-bench-sqlcipher, QUILL_PEER_SQLCIPHER).
//
//   <peer> --load --dump FILE --db FILE           build the database from the dump
//   <peer> --db FILE <parameters of BenchParams>  run the operations, print results and maxrss
//
// Loading and measuring are separate runs so that the peak memory reported is that of the
// operations, not of holding the dump. The SQLCipher key is a raw 256-bit key taken from the
// environment (QUILLRUN_BENCH_KEY, 64 hex digits), so no key derivation runs; it never appears
// on the command line.
//
// Settings, chosen to match the engine's: 4 KiB pages on both (SQLCipher's page MAC stays on), a
// page cache of 32 MiB (the engine's decrypted-page cache), synchronous = FULL with each posting
// statement its own transaction (the engine commits, synced, after each post), LIKE case-sensitive
// and the title column ordered by the engine's collation (so that both sides give the same rows in
// the same order).
// Each table holds its memo and BLOB columns last, so that reading the other columns never walks
// a memo's overflow pages. Statements mirror the ones the catalogue program gives the engine;
// work the program does record by record (search, locate, posting) is done statement by
// statement, each in its own automatic transaction.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "engine/tables/ETblCollation.h"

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
    exec("PRAGMA cipher_page_size = 4096");
#endif
    exec("PRAGMA page_size = 4096");
    exec("PRAGMA cache_size = -32768");
    // One synced commit per unit of work, as the engine's database commit after each post: every
    // statement is its own transaction with the rollback journal, synced in full.
    exec("PRAGMA synchronous = FULL");
    exec("PRAGMA case_sensitive_like = ON");
    // Titles sort as the engine's indexes sort them.
    if (sqlite3_create_collation(db_, "QUILL", SQLITE_UTF8, nullptr, &collate) != SQLITE_OK) fail("collation");
  }
  static int collate(void*, int na, const void* a, int nb, const void* b) {
    return collation::Compare(std::string_view(static_cast<const char*>(a), static_cast<size_t>(na)),
                              std::string_view(static_cast<const char*>(b), static_cast<size_t>(nb)));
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
  int columns() { return sqlite3_column_count(st_); }
  // The result column of that name (ignoring case), -1 when there is none.
  int column(const char* name) {
    for (int i = 0; i < columns(); ++i)
      if (sqlite3_stricmp(sqlite3_column_name(st_, i), name) == 0) return i;
    return -1;
  }
  // Reads the column's value as its type has it; answers the bytes of a text or binary value.
  size_t value(int i) {
    switch (sqlite3_column_type(st_, i)) {
      case SQLITE_TEXT:
        (void)sqlite3_column_text(st_, i);
        return static_cast<size_t>(sqlite3_column_bytes(st_, i));
      case SQLITE_BLOB:
        (void)sqlite3_column_blob(st_, i);
        return static_cast<size_t>(sqlite3_column_bytes(st_, i));
      case SQLITE_INTEGER: (void)sqlite3_column_int64(st_, i); return 0;
      case SQLITE_FLOAT: (void)sqlite3_column_double(st_, i); return 0;
      default: return 0;
    }
  }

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
    // Memo and BLOB columns last; the insert names the columns in the dump's order.
    std::vector<size_t> order;
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].large == (pass == 1)) order.push_back(i);
    std::string create = "CREATE TABLE " + quoted(t.name) + " (";
    std::string insert = "INSERT INTO " + quoted(t.name) + " (", values;
    for (size_t k = 0; k < order.size(); ++k) {
      const qb::DumpField& f = t.fields[order[k]];
      static const char* const types[] = {"INTEGER", "REAL", "TEXT", "BLOB"};
      create += (k ? ", " : "") + quoted(f.name) + " " + types[static_cast<int>(f.kind)];
      if (f.autoInc) create += " PRIMARY KEY";
      if (f.kind == qb::ValueKind::Text && !f.large) create += " COLLATE QUILL";
      const qb::DumpField& g = t.fields[k];
      insert += (k ? ", " : "") + quoted(g.name);
      values += k ? ", ?" : "?";
    }
    db.exec(create + ")");
    Stmt ins(db, insert + ") VALUES (" + values + ")");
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

// Walks the statement, reading the title (column 0 of the result); the titles fold into the
// digest in order when ordered, else without order.
void walkTitles(Db& db, const std::string& sql, qb::Check& c, bool ordered) {
  Stmt st(db, sql);
  const int title = st.column("Titel");
  while (st.step()) {
    const std::string t = st.text(title);
    c.addBytes(t.size());
    ordered ? c.fold(t) : c.foldUnordered(t);
    ++c.rows;
  }
}

// Walks the statement reading every column, as a shell shows the rows: the bytes of every text
// and binary value count; the title (when selected) folds into the digest.
void walkRows(Db& db, const std::string& sql, qb::Check& c, bool ordered) {
  Stmt st(db, sql);
  const int title = st.column("Titel");
  const int n = st.columns();
  while (st.step()) {
    for (int i = 0; i < n; ++i) c.addBytes(st.value(i));
    const std::string key = title >= 0 ? st.text(title) : std::to_string(st.integer(0));
    ordered ? c.fold(key) : c.foldUnordered(key);
    ++c.rows;
  }
}

qb::Check coldStart(const std::string& dbPath) {
  Db db(dbPath);
  for (const char* t : kOpenedTables) {
    Stmt st(db, std::string("Select * from ") + t);
    st.step();
  }
  qb::Check c;
  for (const char* t : kBrowseTables) {
    Stmt st(db, std::string("Select * from ") + t + " order by titel");
    const int title = st.column("Titel");
    for (int i = 0; i < 50 && st.step(); ++i) {
      const std::string s = st.text(title);
      c.addBytes(s.size());
      c.fold(s);
      ++c.rows;
    }
  }
  return c;
}

long long count(Db& db, const std::string& sql) {
  Stmt st(db, sql);
  return st.step() ? st.integer(0) : 0;
}

// Posting: each run inserts entries with memo text, edits and posts each, then deletes them, so
// the table ends as it began. Every statement is its own transaction, as a program posting record
// by record has it. The three steps are timed apart; medians over the runs. The checks are read
// back after each step, outside the timing: the inserted and the edited rows with their texts,
// and how many rows the deletes removed.
struct Posting {
  double insertMs = 0, editMs = 0, deleteMs = 0;
  qb::Check inserted, edited, deleted;
};

qb::Check readBack(Db& db, const std::vector<long long>& ids) {
  Stmt back(db, "Select Titel, Text from cheat where id = ?");
  qb::Check c;
  for (long long id : ids) {
    back.bindInt(1, id);
    if (back.step()) {
      ++c.rows;
      c.addBytes(back.text(1).size());
      c.fold(back.text(0));
      c.fold(back.text(1));
    }
    back.reset();
  }
  return c;
}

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
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < p.modifyCount; ++i) {
      ins.bindText(1, "Bench Entry " + std::to_string(i));
      ins.bindText(2, qb::memoText(i, 0));
      ins.step();
      ins.reset();
      added.push_back(sqlite3_last_insert_rowid(db.handle()));
    }
    const auto t1 = std::chrono::steady_clock::now();
    out.inserted = readBack(db, added);
    const auto t2 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < added.size(); ++i) {
      upd.bindText(1, qb::memoText(static_cast<int>(i), 1));
      upd.bindInt(2, added[i]);
      upd.step();
      upd.reset();
    }
    const auto t3 = std::chrono::steady_clock::now();
    out.edited = readBack(db, added);
    const long long before = count(db, "Select count(*) from cheat");
    const auto t4 = std::chrono::steady_clock::now();
    for (long long id : added) {
      del.bindInt(1, id);
      del.step();
      del.reset();
    }
    const auto t5 = std::chrono::steady_clock::now();
    out.deleted = qb::Check{before - count(db, "Select count(*) from cheat"), 0, 0};
    out.deleted.bytes = readBack(db, added).rows;  // rows still found: 0
    insertT.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    editT.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    deleteT.push_back(std::chrono::duration<double, std::milli>(t5 - t4).count());
  }
  out.insertMs = qb::median(insertT);
  out.editMs = qb::median(editT);
  out.deleteMs = qb::median(deleteT);
  return out;
}

// Runs one operation; a failure reports n/a with its reason (which fails the benchmark run).
void measure(const std::string& name, const qb::BenchParams& p, const std::function<qb::Check()>& op,
             const std::function<void()>& before = {}) {
  if (!p.runs_op(name)) return;
  try {
    qb::Check check;
    const double ms = qb::medianMs(p.runs, op, check, before);
    qb::printResult(name, ms, check);
  } catch (const std::exception& e) {
    qb::printNotAvailable(name, e.what());
  }
}

void run(const qb::BenchParams& p, const std::string& dbPath) {
  measure("cold-start", p, [&] { return coldStart(dbPath); }, [&] { qb::dropFromOsCache(dbPath); });
  measure("warm-start", p, [&] { return coldStart(dbPath); });

  Db db(dbPath);
  measure("browse", p, [&] {
    Stmt st(db, "Select * from cheat order by titel");
    const int title = st.column("Titel"), devel = st.column("Devel");
    qb::Check c;
    while (st.step()) {
      const std::string t = st.text(title), d = st.text(devel);
      c.addBytes(t.size() + d.size());
      c.fold(t);
      ++c.rows;
    }
    return c;
  });

  const std::string pattern = doubledQuotes(p.titleFilter);
  measure("title-filter", p, [&] {
    qb::Check c;
    for (const char* t : kEntryTables)
      walkTitles(db, std::string("Select * from ") + t + " where upper(titel) like upper('%" + pattern +
                         "%') order by titel", c, true);
    return c;
  });

  measure("whats-new", p, [&] {
    qb::Check c;
    for (const char* t : {"cheat", "Walk", "konsole"})
      walkTitles(db, std::string("Select * from ") + t + " where AponDate >= " + std::to_string(p.sinceDay), c, false);
    return c;
  });

  measure("search-engine", p, [&] {
    qb::Check c;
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
        if (text.step()) c.addBytes(text.text(0).size());
        text.reset();
        c.fold(title);
        ++c.rows;
      }
    }
    return c;
  });

  measure("full-text-scan", p, [&] {
    qb::Check c;
    walkTitles(db, "Select * from walk where upper(Text) like upper('%" + doubledQuotes(p.fullTextWord) + "%')", c,
               false);
    return c;
  });

  const std::vector<int> ids = qb::locateIds(p);
  measure("locate", p, [&] {
    // The entry and its master-linked picture-and-note and file rows, as the detail tables follow.
    Stmt entry(db, "Select Text from cheat where id = ?");
    Stmt pic(db, "Select * from lager where ID = ?");
    Stmt files(db, "Select * from lagerf where id = ?");
    qb::Check c;
    for (int id : ids) {
      entry.bindInt(1, id);
      if (entry.step()) {
        const std::string text = entry.text(0);
        c.addBytes(text.size());
        c.foldUnordered(text);
        ++c.rows;
      }
      entry.reset();
      for (Stmt* d : {&pic, &files}) {
        d->bindInt(1, id);
        while (d->step()) {
        }
        d->reset();
      }
    }
    return c;
  });

  if (p.runs_op("insert")) try {
    const Posting posting = post(db, p);
    qb::printResult("insert", posting.insertMs, posting.inserted);
    qb::printResult("edit", posting.editMs, posting.edited);
    qb::printResult("delete", posting.deleteMs, posting.deleted);
  } catch (const std::exception& e) {
    for (const char* op : {"insert", "edit", "delete"}) qb::printNotAvailable(op, e.what());
  }

  measure("statistics", p, [&] {
    // Record counts of three tables and of the console query, then one count per system.
    qb::Check c;
    for (const char* t : {"cheat", "walk", "own", "konsole"}) {
      const long long n = count(db, std::string("Select count(*) from ") + t);
      c.rows += n;
      c.fold(std::to_string(n));
    }
    for (const std::string& system : qb::statisticsSystems()) {
      const long long n = count(db, "Select count(*) from konsole where system = '" + system + "'");
      c.rows += n;
      c.fold(std::to_string(n));
    }
    return c;
  });

  // The rebuild is timed; the rebuilt order is read back through the index outside the timing.
  if (p.runs_op("rebuild-title-index")) try {
    qb::Check check;
    const double ms = qb::medianMs(
        p.runs,
        [&] {
          db.exec("DROP INDEX \"cheat_Titel\"");
          db.exec("CREATE INDEX \"cheat_Titel\" ON cheat (\"Titel\")");
        },
        [&] {
          qb::Check c;
          walkTitles(db, "Select Titel from cheat indexed by \"cheat_Titel\" order by Titel", c, true);
          return c;
        },
        check);
    qb::printResult("rebuild-title-index", ms, check);
  } catch (const std::exception& e) {
    qb::printNotAvailable("rebuild-title-index", e.what());
  }

  // ---- the statements as the program and a shell user send them ----
  measure("sql-browse", p, [&] {
    qb::Check c;
    for (const char* t : {"cheat", "walk"}) walkRows(db, std::string("Select * from ") + t + " order by titel", c, true);
    return c;
  });
  measure("sql-title-filter", p, [&] {
    qb::Check c;
    for (const char* t : {"cheat", "walk"})
      walkRows(db, std::string("Select * from ") + t + " where Upper(titel) like Upper('%" + pattern +
                       "%') order by titel", c, true);
    return c;
  });
  measure("sql-system-filter", p, [&] {
    qb::Check c;
    for (const std::string& s : qb::statisticsSystems())
      walkRows(db, "Select * from konsole where system = '" + doubledQuotes(s) + "' order by titel", c, true);
    return c;
  });
  measure("sql-whats-new", p, [&] {
    qb::Check c;
    const std::string day = std::to_string(p.sinceDay);
    for (const char* t : {"cheat", "Walk", "konsole"})
      walkRows(db, std::string("Select * from ") + t + " where AponDate >= " + day, c, false);
    walkRows(db, "Select * from konsole where AponDate >= " + day + " and system = 'Playstation 2'", c, false);
    for (const char* t : {"cheat", "Walk", "konsole"})
      walkRows(db, std::string("Select * from ") + t + " where UponDate >= " + day, c, false);
    return c;
  });
  measure("sql-filter-conditions", p, [&] {
    qb::Check c;
    for (const std::string& cond : qb::filterConditions())
      walkRows(db, "Select * from cheat where " + cond + " order by titel", c, true);
    return c;
  });
  measure("sql-statistics", p, [&] {
    qb::Check c;
    for (const std::string& sql : qb::statisticsStatements()) {
      const long long n = count(db, sql);
      c.rows += n;
      c.fold(std::to_string(n));
    }
    return c;
  });
  const std::vector<int> few(ids.begin(), ids.begin() + std::min<size_t>(ids.size(), 200));
  measure("sql-lookup-id", p, [&] {
    qb::Check c;
    for (int id : few) {
      walkRows(db, "select * from cheat where id = " + std::to_string(id), c, false);
      walkRows(db, "select * from lager where ID = " + std::to_string(id), c, false);
    }
    return c;
  });
  measure("sql-group-count", p, [&] {
    qb::Check c;
    Stmt st(db, "select system, count(*) from konsole group by system");
    while (st.step()) {
      c.foldUnordered(st.text(0) + "=" + std::to_string(st.integer(1)));
      c.addBytes(st.text(0).size());
      ++c.rows;
    }
    return c;
  });
  measure("sql-text-like", p, [&] {
    qb::Check c;
    walkRows(db, "Select * from walk where Text like '%Dragon%'", c, false);
    walkRows(db, "Select * from walk where Upper(Text) like '%LOST KINGDOM%'", c, false);
    return c;
  });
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
