// EngineSide: the benchmark operations on this engine, done the way the catalogue program does
// them: the main window's table objects (entry tables ordered by title, detail tables following
// their entry through master links), browse queries by SQL text, the search engine walking the
// tables record by record, posting through the table objects.
#include "EngineSide.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <initializer_list>
#include <utility>
#include <memory>
#include <stdexcept>

#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/CatalogueText.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace quill::bench {

namespace {

namespace qc = quill::catalogue;

constexpr const char* kDatabaseName = "quillrun";

void attach(TEasyDataset& d, const std::string& table) {
  d.SetDatabaseName(kDatabaseName);
  if (auto* t = dynamic_cast<TZovuDevir*>(&d)) t->SetTableName(table);
}

std::unique_ptr<TEasyDatabase> openDatabase(const std::string& file, const std::string& password) {
  auto db = std::make_unique<TEasyDatabase>();
  db->SetDatabaseName(kDatabaseName);
  db->SetDatabaseFileName(file);
  db->SetPassword(password);
  db->Open();
  return db;
}

// The main window's dataset objects, opened in the order of the program's start-up.
struct MainWindowData {
  std::unique_ptr<TEasyDatabase> db;
  TZovuDevir cheat, walk, konsole, own, urlman;
  TZovuDevir lager, lagerf, lagerk, lagerkf, lagerw, lagerwf, lagero, lagerof;
  TZovuDevir favorit, favoritw, favoritc, favorito, options;
  TDataSource cheatSource{&cheat}, walkSource{&walk}, konsoleSource{&konsole}, ownSource{&own};
  TEasyQuery cheatsql, walk1, konsole1, ownsql, linksql;

  MainWindowData(const std::string& file, const std::string& password) : db(openDatabase(file, password)) {
    struct Plan {
      TZovuDevir* t;
      const char* name;
      const char* indexFields;  // or null
      const char* indexName;    // or null
      TDataSource* master;
      const char* masterField;
    };
    const Plan plans[] = {
        {&cheat, "cheat", "Titel", nullptr, nullptr, nullptr},
        {&walk, "walk", "Titel", nullptr, nullptr, nullptr},
        {&konsole, "konsole", "Titel", nullptr, nullptr, nullptr},
        {&own, "own", "Titel", nullptr, nullptr, nullptr},
        {&lager, "lager", nullptr, "@ID", &cheatSource, "ID"},
        {&lagerf, "lagerf", nullptr, "@id", &cheatSource, "id"},
        {&lagerk, "lagerk", nullptr, "@ID", &konsoleSource, "ID"},
        {&lagerkf, "lagerkf", nullptr, "@ID", &konsoleSource, "ID"},
        {&lagerw, "lagerw", nullptr, "@id", &walkSource, "ID"},
        {&lagerwf, "lagerwf", nullptr, "@ID", &walkSource, "ID"},
        {&lagero, "lagero", nullptr, "@ID", &ownSource, "ID"},
        {&lagerof, "lagerof", nullptr, "@ID", &ownSource, "ID"},
        {&urlman, "urlman", nullptr, "@titel", nullptr, nullptr},
        {&favorit, "favorit", nullptr, "@titel", nullptr, nullptr},
        {&favoritw, "favoritw", nullptr, "@titel", nullptr, nullptr},
        {&favoritc, "favoritc", nullptr, "@titel", nullptr, nullptr},
        {&favorito, "favorito", nullptr, "@titel", nullptr, nullptr},
    };
    for (const Plan& p : plans) {
      attach(*p.t, p.name);
      if (p.indexFields) p.t->SetIndexFieldNames(p.indexFields);
      if (p.indexName) p.t->SetIndexName(p.indexName);
      if (p.master) {
        p.t->SetMasterSource(p.master);
        p.t->SetMasterFields(p.masterField);
      }
      p.t->Open();
    }
    attach(options, "options");
  }

  // The five browse queries with their start-up statements; answers the grid rows read (the
  // first 50 titles of each).
  Check openBrowseQueries() {
    struct Q {
      TEasyQuery* q;
      const char* sql;
    };
    const Q queries[] = {{&cheatsql, "Select * from cheat order by titel"},
                         {&walk1, "Select * from walk order by titel"},
                         {&konsole1, "Select * from konsole order by titel"},
                         {&ownsql, "Select * from own order by titel"},
                         {&linksql, "Select * from urlman order by titel"}};
    Check c;
    for (const Q& q : queries) {
      q.q->SetDatabaseName(kDatabaseName);
      q.q->Close();
      q.q->SetSQLText(q.sql);
      q.q->Open();
      TField* title = q.q->FieldByName("Titel");
      q.q->First();
      for (int i = 0; i < 50 && !q.q->Eof(); ++i, q.q->Next()) {
        const std::string t = title->AsString();
        c.addBytes(t.size());
        c.fold(t);
        ++c.rows;
      }
    }
    options.Open();
    return c;
  }
};

// Opens a query on the statement and walks it to the end, reading the title; the titles fold
// into the digest in order when the statement is ordered, else without order.
void walkQuery(TEasyQuery& q, const std::string& sql, Check& c, bool ordered) {
  q.Close();
  q.SetSQLText(sql);
  q.Open();
  TField* title = q.FieldByName("Titel");
  for (q.First(); !q.Eof(); q.Next()) {
    const std::string t = title->AsString();
    c.addBytes(t.size());
    ordered ? c.fold(t) : c.foldUnordered(t);
    ++c.rows;
  }
  q.Close();
}

// Reads the field's value as its type has it; answers the bytes of a text or binary value.
size_t readValue(TField& f) {
  if (f.IsNull()) return 0;
  const TFieldType t = f.DataType();
  if (IsTextType(t) || IsBlobType(t) || t == ftBytes) return f.AsString().size();
  if (IsIntegerType(t)) (void)f.AsLargeInt();
  else (void)f.AsFloat();
  return 0;
}

// Opens a query on the statement and walks it reading every column, as a shell shows the rows;
// the title (when selected, else the first column) folds into the digest.
void walkRows(TEasyQuery& q, const std::string& sql, Check& c, bool ordered) {
  q.Close();
  q.SetSQLText(sql);
  q.Open();
  TField* title = q.FindField("Titel");
  std::vector<TField*> fields;
  for (int i = 0; i < q.FieldCount(); ++i) fields.push_back(q.Fields()[i]);
  for (q.First(); !q.Eof(); q.Next()) {
    for (TField* f : fields) c.addBytes(readValue(*f));
    const std::string key = title ? title->AsString() : std::to_string(fields[0]->AsLargeInt());
    ordered ? c.fold(key) : c.foldUnordered(key);
    ++c.rows;
  }
  q.Close();
}

std::string quotedLiteral(const std::string& text) {
  std::string s = "'";
  for (char c : text) {
    s += c;
    if (c == '\'') s += '\'';
  }
  return s + "'";
}

// The search engine's walk: every record of the four tables in title order, the title and the
// field at position 2 (the own base: its text) matched; a hit reads the entry's text and id.
Check searchWalk(const BenchParams& p, std::initializer_list<TZovuDevir*> tables) {
  Check c;
  for (TZovuDevir* t : tables) {
    const bool own = t->TableName() == "own";
    TField* title = t->Fields()[0];
    TField* text = t->Fields()[1];
    TField* second = own ? text : t->Fields()[2];
    TField* id = t->FieldByName("id");
    for (t->First(); !t->Eof(); t->Next()) {
      const std::string name = title->AsString();
      if (!searchMatches(p.searchQuery, name + " " + second->AsString(), false, true)) continue;
      c.addBytes(text->AsString().size());
      (void)id->AsInteger();
      c.fold(name);
      ++c.rows;
    }
    t->First();
  }
  return c;
}

// Locates each id in the table and reads the entry's text.
Check locateAll(TZovuDevir& table, const std::vector<int>& ids) {
  Check c;
  TField* text = table.FieldByName("Text");
  for (int id : ids)
    if (table.Locate("id", TVariant(id), 0)) {
      const std::string s = text->AsString();
      c.addBytes(s.size());
      c.foldUnordered(s);
      ++c.rows;
    }
  return c;
}

// Reads the entries back by id on a table object of their own: title and text.
Check readBack(TZovuDevir& table, const std::vector<int>& ids) {
  table.Refresh();
  Check c;
  TField* title = table.FieldByName("Titel");
  TField* text = table.FieldByName("Text");
  for (int id : ids)
    if (table.Locate("id", TVariant(id), 0)) {
      ++c.rows;
      const std::string s = text->AsString();
      c.addBytes(s.size());
      c.fold(title->AsString());
      c.fold(s);
    }
  return c;
}

// Runs one operation; an engine failure (such as a statement the SQL layer cannot run) reports
// n/a with its text instead of a figure, which fails the benchmark run.
void measure(const std::string& name, const BenchParams& p, const std::function<Check()>& op,
             const std::function<void()>& before = {}) {
  if (!p.runs_op(name)) return;
  try {
    Check check;
    const double ms = medianMs(p.runs, op, check, before);
    printResult(name, ms, check);
  } catch (const std::exception& e) {
    printNotAvailable(name, e.what());
  }
}

}  // namespace

std::vector<DumpTable> readContainer(const std::string& file, const std::string& password) {
  auto db = openDatabase(file, password);
  std::vector<DumpTable> out;
  for (const qc::TableDef& def : qc::catalogueTables()) {
    DumpTable t;
    t.name = std::string(def.name);
    for (const qc::IndexPlan& plan : qc::catalogueIndexes())
      if (plan.table == def.name) t.indexField = std::string(plan.field);
    for (const qc::FieldDef& f : def.fields) {
      DumpField d;
      d.name = std::string(f.name);
      switch (f.type) {
        case qc::FieldType::String: d.kind = ValueKind::Text; break;
        case qc::FieldType::Memo:
          d.kind = ValueKind::Text;
          d.large = true;
          break;
        case qc::FieldType::SmallInt:
        case qc::FieldType::Integer: d.kind = ValueKind::Integer; break;
        case qc::FieldType::AutoInc:
          d.kind = ValueKind::Integer;
          d.autoInc = true;
          break;
        case qc::FieldType::Float:
        case qc::FieldType::Date: d.kind = ValueKind::Real; break;
        case qc::FieldType::Blob:
        case qc::FieldType::Graphic:
          d.kind = ValueKind::Blob;
          d.large = true;
          break;
      }
      t.fields.push_back(d);
    }
    TZovuDevir table;
    attach(table, t.name);
    table.Open();
    if (table.FieldCount() != static_cast<int>(t.fields.size()))
      throw std::runtime_error("table " + t.name + " has an unexpected layout");
    // By name: the dataset's field order need not be the layout's (the identifier field).
    std::vector<TField*> fields;
    for (const qc::FieldDef& f : def.fields) fields.push_back(table.FieldByName(qc::storedName(f.name)));
    for (table.First(); !table.Eof(); table.Next()) {
      std::vector<DumpValue> row(t.fields.size());
      for (size_t i = 0; i < row.size(); ++i) {
        TField* f = fields[i];
        DumpValue& v = row[i];
        v.null = f->IsNull();
        if (v.null) continue;
        switch (t.fields[i].kind) {
          case ValueKind::Integer: v.integer = f->AsInteger(); break;
          case ValueKind::Real: v.real = f->AsFloat(); break;
          case ValueKind::Text:
          case ValueKind::Blob: v.bytes = f->AsString(); break;
        }
      }
      t.rows.push_back(std::move(row));
    }
    table.Close();
    out.push_back(std::move(t));
  }
  db->Close();
  return out;
}

int runEngineSide(const BenchParams& p, const std::string& file, const std::string& password) {
  measure("cold-start", p, [&] {
    MainWindowData w(file, password);
    return w.openBrowseQueries();
  }, [&] { dropFromOsCache(file); });
  measure("warm-start", p, [&] {
    MainWindowData w(file, password);
    return w.openBrowseQueries();
  });

  std::unique_ptr<MainWindowData> w;
  try {
    w = std::make_unique<MainWindowData>(file, password);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillrun-bench: the engine cannot open the catalogue: %s\n", e.what());
    return 1;
  }
  TEasyQuery q;
  q.SetDatabaseName(kDatabaseName);

  measure("browse", p, [&] {
    q.Close();
    q.SetSQLText("Select * from cheat order by titel");
    q.Open();
    TField* title = q.FieldByName("Titel");
    TField* devel = q.FieldByName("Devel");
    Check c;
    for (q.First(); !q.Eof(); q.Next()) {
      const std::string t = title->AsString(), d = devel->AsString();
      c.addBytes(t.size() + d.size());
      c.fold(t);
      ++c.rows;
    }
    q.Close();
    return c;
  });

  const std::string pattern = quotedLiteral("%" + p.titleFilter + "%");
  measure("title-filter", p, [&] {
    Check c;
    for (const char* t : {"cheat", "walk", "konsole", "own"})
      walkQuery(q, std::string("Select * from ") + t + " where upper(titel) like upper(" + pattern + ") order by titel",
                c, true);
    return c;
  });

  measure("whats-new", p, [&] {
    Check c;
    for (const char* t : {"cheat", "Walk", "konsole"})
      walkQuery(q, std::string("Select * from ") + t + " where AponDate >= " + std::to_string(p.sinceDay), c, false);
    return c;
  });

  // The search tab walks table objects of its own on the four entry tables (no detail tables
  // follow them), and puts the main window's tables back on their first record at the end.
  TZovuDevir scheat, swalk, skonsole, sown;
  for (auto [t, name] : {std::pair{&scheat, "cheat"}, {&swalk, "walk"}, {&skonsole, "konsole"}, {&sown, "own"}}) {
    attach(*t, name);
    t->SetIndexFieldNames("Titel");
    t->Open();
  }
  measure("search-engine", p, [&] {
    const Check c = searchWalk(p, {&scheat, &swalk, &skonsole, &sown});
    for (TZovuDevir* t : {&w->cheat, &w->walk, &w->konsole, &w->own}) t->First();
    return c;
  });

  measure("full-text-scan", p, [&] {
    Check c;
    walkQuery(q, "Select * from walk where upper(Text) like upper(" + quotedLiteral("%" + p.fullTextWord + "%") + ")",
              c, false);
    return c;
  });

  const std::vector<int> ids = locateIds(p);
  measure("locate", p, [&] { return locateAll(w->cheat, ids); });

  // Posting: each run appends entries with memo text, edits and posts each, then deletes them,
  // so the table ends as it began; every post and delete is followed by the database commit (one
  // synced commit per unit of work). The three steps are timed apart; medians over the runs. The
  // checks are read back after each step, outside the timing, on a table object of their own.
  if (p.runs_op("insert")) try {
    std::vector<double> insertT, editT, deleteT;
    Check inserted, edited, deleted;
    TZovuDevir& c = w->cheat;
    for (int r = 0; r < p.runs; ++r) {
      std::vector<int> added;
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < p.modifyCount; ++i) {
        c.Append();
        c.FieldByName("Titel")->SetAsString("Bench Entry " + std::to_string(i));
        c.FieldByName("Text")->SetAsString(memoText(i, 0));
        c.FieldByName("Devel")->SetAsString("Bench");
        c.FieldByName("ADate")->SetAsDateTime(39200);
        c.FieldByName("AponDate")->SetAsFloat(39200);
        c.FieldByName("flag")->SetAsInteger(1);
        for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"})
          c.FieldByName(flag)->SetAsString("No");
        for (const char* zero : {"favorit", "rate", "wieoft"}) c.FieldByName(zero)->SetAsInteger(0);
        c.Post();
        w->db->Commit();  // one synced commit per unit of work, as the program's editors end one
        added.push_back(c.FieldByName("id")->AsInteger());
      }
      const auto t1 = std::chrono::steady_clock::now();
      inserted = readBack(scheat, added);
      const auto t2 = std::chrono::steady_clock::now();
      for (size_t i = 0; i < added.size(); ++i) {
        if (!c.Locate("id", TVariant(added[i]), 0)) continue;
        c.Edit();
        c.FieldByName("Text")->SetAsString(memoText(static_cast<int>(i), 1));
        c.FieldByName("UDate")->SetAsDateTime(39300);
        c.FieldByName("UponDate")->SetAsFloat(39300);
        c.Post();
        w->db->Commit();
      }
      const auto t3 = std::chrono::steady_clock::now();
      edited = readBack(scheat, added);
      scheat.Refresh();
      const long long before = scheat.RecordCount();
      const auto t4 = std::chrono::steady_clock::now();
      for (int id : added) {
        if (!c.Locate("id", TVariant(id), 0)) continue;
        c.Delete();
        w->db->Commit();
      }
      const auto t5 = std::chrono::steady_clock::now();
      const long long stillFound = readBack(scheat, added).rows;
      deleted = Check{before - scheat.RecordCount(), stillFound, 0};
      insertT.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      editT.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
      deleteT.push_back(std::chrono::duration<double, std::milli>(t5 - t4).count());
    }
    printResult("insert", median(insertT), inserted);
    printResult("edit", median(editT), edited);
    printResult("delete", median(deleteT), deleted);
  } catch (const std::exception& e) {
    for (const char* op : {"insert", "edit", "delete"}) printNotAvailable(op, e.what());
  }

  // The same posting with a database commit after every post (each one durable when it returns,
  // through the rollback journal), once, for comparison with the peers' synced transactions.
  if (p.runs_op("insert")) try {
    TZovuDevir& c = w->cheat;
    std::vector<int> added;
    const int n = std::min(p.modifyCount, 200);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      c.Append();
      c.FieldByName("Titel")->SetAsString("Bench Commit " + std::to_string(i));
      c.FieldByName("Text")->SetAsString(memoText(i, 0));
      c.FieldByName("Devel")->SetAsString("Bench");
      c.FieldByName("flag")->SetAsInteger(1);
      for (const char* zero : {"favorit", "rate", "wieoft"}) c.FieldByName(zero)->SetAsInteger(0);
      c.Post();
      w->db->Commit();
      added.push_back(c.FieldByName("id")->AsInteger());
    }
    const auto t1 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < added.size(); ++i) {
      if (!c.Locate("id", TVariant(added[i]), 0)) continue;
      c.Edit();
      c.FieldByName("Text")->SetAsString(memoText(static_cast<int>(i), 1));
      c.Post();
      w->db->Commit();
    }
    const auto t2 = std::chrono::steady_clock::now();
    for (int id : added) {
      if (!c.Locate("id", TVariant(id), 0)) continue;
      c.Delete();
      w->db->Commit();
    }
    const auto t3 = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf("info engine with a commit per post (%d entries): insert %.2f ms, edit %.2f ms, delete %.2f ms\n", n,
                ms(t0, t1), ms(t1, t2), ms(t2, t3));
  } catch (const std::exception& e) {
    std::printf("info engine with a commit per post: not measured (%s)\n", e.what());
  }

  measure("statistics", p, [&] {
    Check c;
    for (TZovuDevir* t : {&w->cheat, &w->walk, &w->own}) {
      const long long n = t->RecordCount();
      c.rows += n;
      c.fold(std::to_string(n));
    }
    TEasyQuery stats;
    stats.SetDatabaseName(kDatabaseName);
    std::vector<std::string> statements = {"Select * from konsole"};
    for (const std::string& system : statisticsSystems())
      statements.push_back("Select * from konsole where system = " + quotedLiteral(system));
    for (const std::string& sql : statements) {
      stats.Close();
      stats.SetSQLText(sql);
      stats.Open();
      const long long n = stats.RecordCount();
      c.rows += n;
      c.fold(std::to_string(n));
      stats.Close();
    }
    return c;
  });

  // ---- the statements as the program and a shell user send them ----
  measure("sql-browse", p, [&] {
    Check c;
    for (const char* t : {"cheat", "walk"}) walkRows(q, std::string("Select * from ") + t + " order by titel", c, true);
    return c;
  });
  measure("sql-title-filter", p, [&] {
    Check c;
    for (const char* t : {"cheat", "walk"})
      walkRows(q, std::string("Select * from ") + t + " where Upper(titel) like Upper(" + pattern + ") order by titel",
               c, true);
    return c;
  });
  measure("sql-system-filter", p, [&] {
    Check c;
    for (const std::string& s : statisticsSystems())
      walkRows(q, "Select * from konsole where system = " + quotedLiteral(s) + " order by titel", c, true);
    return c;
  });
  measure("sql-whats-new", p, [&] {
    Check c;
    const std::string day = std::to_string(p.sinceDay);
    for (const char* t : {"cheat", "Walk", "konsole"})
      walkRows(q, std::string("Select * from ") + t + " where AponDate >= " + day, c, false);
    walkRows(q, "Select * from konsole where AponDate >= " + day + " and system = 'Playstation 2'", c, false);
    for (const char* t : {"cheat", "Walk", "konsole"})
      walkRows(q, std::string("Select * from ") + t + " where UponDate >= " + day, c, false);
    return c;
  });
  measure("sql-filter-conditions", p, [&] {
    Check c;
    for (const std::string& cond : filterConditions())
      walkRows(q, "Select * from cheat where " + cond + " order by titel", c, true);
    return c;
  });
  measure("sql-statistics", p, [&] {
    Check c;
    for (const std::string& sql : statisticsStatements()) {
      q.Close();
      q.SetSQLText(sql);
      q.Open();
      const long long n = q.Fields()[0]->AsLargeInt();
      c.rows += n;
      c.fold(std::to_string(n));
      q.Close();
    }
    return c;
  });
  const std::vector<int> few(ids.begin(), ids.begin() + std::min<size_t>(ids.size(), 200));
  measure("sql-lookup-id", p, [&] {
    Check c;
    for (int id : few) {
      walkRows(q, "select * from cheat where id = " + std::to_string(id), c, false);
      walkRows(q, "select * from lager where ID = " + std::to_string(id), c, false);
    }
    return c;
  });
  measure("sql-group-count", p, [&] {
    Check c;
    q.Close();
    q.SetSQLText("select system, count(*) from konsole group by system");
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      const std::string s = q.Fields()[0]->AsString();
      c.foldUnordered(s + "=" + std::to_string(q.Fields()[1]->AsLargeInt()));
      c.addBytes(s.size());
      ++c.rows;
    }
    q.Close();
    return c;
  });
  measure("sql-text-like", p, [&] {
    Check c;
    walkRows(q, "Select * from walk where Text like '%Dragon%'", c, false);
    walkRows(q, "Select * from walk where Upper(Text) like '%LOST KINGDOM%'", c, false);
    return c;
  });

  // The index is rebuilt on a table nobody else has open, as maintenance would do it; the check
  // is the rebuilt order, read through the index.
  q.Close();
  for (TZovuDevir* t : {&scheat, &swalk, &skonsole, &sown}) t->Close();
  w.reset();
  {
    std::unique_ptr<TEasyDatabase> db;
    try {
      db = openDatabase(file, password);
    } catch (const std::exception& e) {
      printNotAvailable("rebuild-title-index", e.what());
    }
    if (db) {
      // The rebuild is timed (open, drop, build and save the index, close); the rebuilt order is
      // read back through the index outside the timing, as on the peers.
      if (p.runs_op("rebuild-title-index")) try {
        Check check;
        const double ms = medianMs(
            p.runs,
            [&] {
              TZovuDevir t;
              attach(t, "cheat");
              t.Open();
              t.DeleteIndex("@Titel");
              t.AddIndex("@Titel", "Titel", 0);
              t.Close();
            },
            [&] {
              TZovuDevir t;
              attach(t, "cheat");
              t.SetIndexName("@Titel");
              t.Open();
              Check c;
              TField* title = t.FieldByName("Titel");
              for (t.First(); !t.Eof(); t.Next()) {
                const std::string s = title->AsString();
                c.addBytes(s.size());
                c.fold(s);
                ++c.rows;
              }
              t.Close();
              return c;
            },
            check);
        printResult("rebuild-title-index", ms, check);
      } catch (const std::exception& e) {
        printNotAvailable("rebuild-title-index", e.what());
      }
    }
  }
  printMaxRss();
  return 0;
}

}  // namespace quill::bench
