// Queries over stored tables: the catalogue's own SELECT statements run on the stored table
// through their condition, order and TOP, show rows posted elsewhere, refuse editing, and fail
// cleanly on statements they cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"
#include "engine/tables/ETblDataManager.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
  std::string q;
  for (char c : text) {
    if (c == '\'') q += '\'';
    q += c;
  }
  return q;
}

// The title filter statement as the catalogue builds it.
std::string TitleFilter(const std::string& table, const std::string& text) {
  return "Select * from " + table + " where upper(titel) like upper('%" + Quoted(text) + "%')  order by titel";
}

class QueryExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quill_qexXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db_.SetDatabaseName("catalogue");
    db_.SetDatabaseFileName(dir_ + "/quillrun.edb");
    db_.SetPassword("Pw-for-tests");
    db_.Open();
    // cheat: ordered by the "@titel" index; AponDate a day number held as a floating-point value.
    TZovuDevir cheat;
    cheat.SetDatabaseName("catalogue");
    cheat.SetTableName("cheat");
    cheat.FieldDefs().Add("id", ftAutoInc);
    cheat.FieldDefs().Add("Titel", ftString, 60);
    cheat.FieldDefs().Add("Text", ftMemo);
    cheat.FieldDefs().Add("AponDate", ftFloat);
    cheat.FieldDefs().Add("Flag", ftInteger);
    cheat.IndexDefs().Add("@titel", "Titel", 0);
    cheat.CreateTable();
    // konsole: no index on the title; AponDate a date field.
    TZovuDevir konsole;
    konsole.SetDatabaseName("catalogue");
    konsole.SetTableName("konsole");
    konsole.FieldDefs().Add("id", ftAutoInc);
    konsole.FieldDefs().Add("Titel", ftString, 60);
    konsole.FieldDefs().Add("system", ftString, 20);
    konsole.FieldDefs().Add("AponDate", ftDate);
    konsole.CreateTable();

    TZovuDevir t;
    Open(t, "cheat");
    AddCheat(t, "Zork", "north", 39010, 0);
    AddCheat(t, "Age of Empires", "wololo", 39000, 1);
    AddCheat(t, "Barrage", "fire", 38999.5, 0);
    AddCheat(t, "Baldur's Gate", "it's a trap", 38000, 1);
    AddCheat(t, "Myst", "", 39500, 0);
    t.Close();
    Open(t, "konsole");
    AddKonsole(t, "Sonic", "Sega", EncodeDate(2007, 1, 1));
    AddKonsole(t, "Halo", "XBox 360", EncodeDate(2006, 12, 31));
    AddKonsole(t, "Columns", "Sega", EncodeDate(2006, 6, 1));
    AddKonsole(t, "Mario", "Gamecube", EncodeDate(2007, 3, 1));
    t.Close();
  }
  void TearDown() override {
    db_.Close();
    fs::remove_all(dir_);
  }

  static void Open(TZovuDevir& t, const std::string& table) {
    t.SetDatabaseName("catalogue");
    t.SetTableName(table);
    t.Open();
  }
  static void AddCheat(TZovuDevir& t, const std::string& title, const std::string& text, double day, int flag) {
    t.Append();
    t.FieldByName("Titel")->SetAsString(title);
    t.FieldByName("Text")->SetAsString(text);
    t.FieldByName("AponDate")->SetAsFloat(day);
    t.FieldByName("Flag")->SetAsInteger(flag);
    t.Post();
  }
  static void AddKonsole(TZovuDevir& t, const std::string& title, const std::string& system, double day) {
    t.Append();
    t.FieldByName("Titel")->SetAsString(title);
    t.FieldByName("system")->SetAsString(system);
    t.FieldByName("AponDate")->SetAsDateTime(day);
    t.Post();
  }
  static void OpenQuery(TEasyQuery& q, const std::string& sql) {
    q.SetDatabaseName("catalogue");
    q.SetSQLText(sql);
    q.Open();
  }
  static std::vector<std::string> TitlesOf(TEasyQuery& q) {
    std::vector<std::string> out;
    for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldByName("titel")->AsString());
    return out;
  }
  // The index names the stored table has now (temporary ones begin with "$").
  std::vector<std::string> IndexNamesOf(const std::string& table) {
    TZovuDevir t;
    Open(t, table);
    return t.IndexNames();
  }
  static bool HasTemporaryIndex(const std::vector<std::string>& names) {
    for (const auto& n : names)
      if (!n.empty() && n[0] == '$') return true;
    return false;
  }

  std::string dir_;
  TEasyDatabase db_;
};

using Titles = std::vector<std::string>;

TEST_F(QueryExecTest, StatementsSelectAndOrderTheStoredRows) {
  struct Case {
    std::string sql;
    Titles expected;
  };
  const std::vector<Case> cases = {
      {"Select * from cheat order by titel", {"Age of Empires", "Baldur's Gate", "Barrage", "Myst", "Zork"}},
      {"select * from CHEAT c order by c.Titel desc", {"Zork", "Myst", "Barrage", "Baldur's Gate", "Age of Empires"}},
      {"Select * from cheat where Flag = 0 order by titel", {"Barrage", "Myst", "Zork"}},
      {TitleFilter("cheat", "age"), {"Age of Empires", "Barrage"}},
      {TitleFilter("cheat", "r's g"), {"Baldur's Gate"}},  // a doubled quote in the literal
      {TitleFilter("cheat", "'; delete from cheat"), {}},
      {TitleFilter("cheat", ""), {"Age of Empires", "Baldur's Gate", "Barrage", "Myst", "Zork"}},
      {"Select * from cheat where upper(Text) like '%TRAP%'", {"Baldur's Gate"}},
      {"Select * from konsole where system = 'Sega'", {"Sonic", "Columns"}},
      {"Select * from konsole where system = 'Sega' order by titel", {"Columns", "Sonic"}},
      {"Select * from konsole where system = 'sega'", {}},
      {"Select top 2, 2 * from cheat order by titel", {"Baldur's Gate", "Barrage"}},
      {"Select top 3 * from cheat", {"Zork", "Age of Empires", "Barrage"}},
      {"Select * from cheat order by id desc", {"Myst", "Baldur's Gate", "Barrage", "Age of Empires", "Zork"}},
      {"Select * from cheat where id >= 4 order by Flag, titel desc", {"Myst", "Baldur's Gate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TEasyQuery q;
    OpenQuery(q, c.sql);
    EXPECT_EQ(TitlesOf(q), c.expected);
    EXPECT_EQ(q.RecordCount(), static_cast<int>(c.expected.size()));
  }
  // The cheat statements walked existing or temporary indexes; none is left behind.
  EXPECT_FALSE(HasTemporaryIndex(IndexNamesOf("cheat")));
  EXPECT_FALSE(HasTemporaryIndex(IndexNamesOf("konsole")));
}

TEST_F(QueryExecTest, OrderByUsesTheTitleIndexOrOneTemporaryIndexWhileOpen) {
  TEasyQuery byIndex;
  OpenQuery(byIndex, "Select * from cheat order by titel");
  EXPECT_FALSE(HasTemporaryIndex(IndexNamesOf("cheat")));
  TEasyQuery sorted;
  OpenQuery(sorted, "Select * from konsole order by titel");
  EXPECT_TRUE(HasTemporaryIndex(IndexNamesOf("konsole")));
  EXPECT_EQ(TitlesOf(sorted), (Titles{"Columns", "Halo", "Mario", "Sonic"}));
  sorted.Close();
  EXPECT_FALSE(HasTemporaryIndex(IndexNamesOf("konsole")));

  // Two queries with temporary indexes on one open table, closed in the order they opened: the
  // second keeps its order, and nothing is left once both are closed.
  TZovuDevir keepOpen;
  Open(keepOpen, "konsole");
  TEasyQuery first, second;
  OpenQuery(first, "Select * from konsole order by titel desc");
  OpenQuery(second, "Select * from konsole order by system, titel");
  EXPECT_EQ(TitlesOf(second), (Titles{"Mario", "Columns", "Sonic", "Halo"}));
  first.Close();
  EXPECT_EQ(TitlesOf(second), (Titles{"Mario", "Columns", "Sonic", "Halo"}));
  TZovuDevir other;
  Open(other, "konsole");
  AddKonsole(other, "Astro", "XBox 360", EncodeDate(2007, 5, 1));  // rebuilds the second's list
  EXPECT_EQ(TitlesOf(second), (Titles{"Mario", "Columns", "Sonic", "Astro", "Halo"}));
  second.Close();
  EXPECT_FALSE(HasTemporaryIndex(IndexNamesOf("konsole")));
}

TEST_F(QueryExecTest, WhatsNewComparesADayNumberWithAnInteger) {
  TEasyQuery q;
  // Floating-point day numbers: 39000 itself is selected, half a day before it is not.
  OpenQuery(q, "Select * from cheat where AponDate >= 39000");
  EXPECT_EQ(TitlesOf(q), (Titles{"Zork", "Age of Empires", "Myst"}));  // no ORDER BY: the table's order
  q.Close();
  // A date field against the serial of 1 January 2007 (39083) compares whole days.
  OpenQuery(q, "Select * from konsole where AponDate >= 39083 and system = 'Sega'");
  EXPECT_EQ(TitlesOf(q), (Titles{"Sonic"}));
  q.Close();
  OpenQuery(q, "Select * from konsole where AponDate >= 39083");
  EXPECT_EQ(TitlesOf(q), (Titles{"Sonic", "Mario"}));
  EXPECT_EQ(q.FieldByName("system")->AsString(), "Gamecube");
  EXPECT_EQ(q.FieldByName("AponDate")->AsDateTime(), EncodeDate(2007, 3, 1));
}

TEST_F(QueryExecTest, RowsPostedElsewhereShowAtTheNextRead) {
  TEasyQuery q;
  OpenQuery(q, TitleFilter("cheat", "age"));
  ASSERT_EQ(TitlesOf(q), (Titles{"Age of Empires", "Barrage"}));
  TZovuDevir t;
  Open(t, "cheat");
  AddCheat(t, "Garage Band", "", 39600, 0);
  AddCheat(t, "Doom", "", 39600, 0);  // does not match
  ASSERT_TRUE(t.Locate("Titel", TVariant("Barrage"), 0));
  t.Edit();
  t.FieldByName("Titel")->SetAsString("Bar");  // leaves the result
  t.Post();
  q.Refresh();
  EXPECT_EQ(TitlesOf(q), (Titles{"Age of Empires", "Garage Band"}));
  // Without a refresh, the next read follows the table's change counter (also a walk that
  // starts while the cursor stands on the last record).
  q.Last();
  AddCheat(t, "Wage War", "", 39600, 0);
  EXPECT_EQ(TitlesOf(q), (Titles{"Age of Empires", "Garage Band", "Wage War"}));
  EXPECT_EQ(q.RecordCount(), 3);
}

// Lookups by the identifier and by an indexed field take their few candidates straight from
// the indexes; after changes through another dataset of the database (an edited key, a delete
// that moves the last record into the freed slot, an append) each one still finds the rows the
// table holds now, live and computed alike.
TEST_F(QueryExecTest, LookupsSeeChangesMadeThroughAnotherDataset) {
  TEasyQuery q;
  auto lookup = [&](const std::string& sql) {
    q.Close();
    OpenQuery(q, sql);
    return TitlesOf(q);
  };
  auto idOf = [&](const std::string& title) {
    return std::to_string(lookup("Select * from cheat where titel = '" + Quoted(title) + "'").empty()
                              ? -1
                              : q.FieldByName("id")->AsInteger());
  };
  const std::string myst = idOf("Myst"), zork = idOf("Zork");
  ASSERT_EQ(lookup("Select * from cheat where id = " + myst), (Titles{"Myst"}));
  TZovuDevir t;
  Open(t, "cheat");
  ASSERT_TRUE(t.Locate("Titel", TVariant("Zork"), 0));
  t.Delete();  // the last record (Myst) moves into the first slot
  ASSERT_TRUE(t.Locate("Titel", TVariant("Myst"), 0));
  t.Edit();
  t.FieldByName("Titel")->SetAsString("Riven");
  t.Post();
  AddCheat(t, "Zork II", "", 39700, 1);
  const std::string zork2 = std::to_string(t.FieldByName("id")->AsInteger());
  struct Case {
    std::string sql;
    Titles expected;
  };
  const Case cases[] = {
      {"Select * from cheat where id = " + myst, {"Riven"}},
      {"Select * from cheat where id = " + zork, {}},
      {"Select * from cheat where id = " + zork2, {"Zork II"}},
      {"Select * from cheat where id in (" + myst + ", " + zork2 + ") order by titel", {"Riven", "Zork II"}},
      {"Select * from cheat where titel = 'Myst'", {}},
      {"Select * from cheat where titel = 'Riven' or titel like 'Zork%'", {"Riven", "Zork II"}},
      {"Select distinct Titel from cheat where id = " + myst, {"Riven"}},
      {"Select Titel, count(*) from cheat where titel like 'Zo%' or id = " + myst + " group by Titel",
       {"Riven", "Zork II"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lookup(c.sql), c.expected) << c.sql;
  // An open lookup follows a change made after it opened.
  lookup("Select * from cheat where id = " + zork2);
  ASSERT_TRUE(t.Locate("Titel", TVariant("Zork II"), 0));
  t.Delete();
  q.Refresh();
  EXPECT_EQ(TitlesOf(q), Titles{});
}

TEST_F(QueryExecTest, ResultIsReadOnlyUnlessALiveResultIsRequested) {
  TEasyQuery q;
  OpenQuery(q, "Select * from cheat where Flag = 1 order by titel");
  EXPECT_FALSE(q.CanModify());
  EXPECT_THROW(q.Edit(), EDatabaseError);
  EXPECT_THROW(q.Insert(), EDatabaseError);
  EXPECT_THROW(q.Delete(), EDatabaseError);
  EXPECT_EQ(q.State(), dsBrowse);
  EXPECT_EQ(TitlesOf(q), (Titles{"Age of Empires", "Baldur's Gate"}));
  q.Close();

  // Asked for, a single-table result is editable and edits change the stored table.
  q.SetRequestLive(true);
  q.Open();
  ASSERT_TRUE(q.CanModify());
  q.First();
  q.Edit();
  q.FieldByName("Flag")->SetAsInteger(0);
  q.Post();
  q.Refresh();
  EXPECT_EQ(TitlesOf(q), (Titles{"Baldur's Gate"}));
  TZovuDevir t;
  Open(t, "cheat");
  ASSERT_TRUE(t.Locate("Titel", TVariant("Age of Empires"), 0));
  EXPECT_EQ(t.FieldByName("Flag")->AsInteger(), 0);
}

TEST_F(QueryExecTest, FailuresLeaveTheQueryClosed) {
  struct Case {
    std::string sql;
    int nativeError;   // 0: a plain engine error
    std::string part;  // expected in the text
  };
  const std::vector<Case> cases = {
      {"Select * from cheat order by nosuch", 1051, "Column 'nosuch' from ORDER BY clause not found"},
      {"Select * from cheat where nosuch = 1", 2108, "Field 'nosuch' not found"},
      {"Select * from cheat where Flag / 0 = 1", 200, "Division by zero"},  // raised while reading
      {"Select x.* from cheat", 14, "invalid table name = 'x'"},
      {"Select * from cheat where", 0, ""},  // a parse error
      {"Select * from nosuch", 4, "Cannot open table 'nosuch'. DatabaseName = catalogue"},
      // Computed results fail the same way: nothing stays open.
      {"Select count(*) from cheat group by nosuch", 46, "FieldName = 'nosuch'"},
      {"Select c.Titel, k.nosuch from cheat c, konsole k", 33, "Field 'nosuch' not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    TEasyQuery q;
    q.SetName("Cheatsql");
    std::string text;
    int code = 0;
    try {
      OpenQuery(q, c.sql);
    } catch (const ETblException& e) {
      text = e.what();
      code = e.NativeError();
    } catch (const EEngineError& e) {
      text = e.what();
    }
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(text.empty());
    if (c.nativeError != 0) {
      EXPECT_EQ(code, c.nativeError) << text;
      EXPECT_EQ(text.rfind("Cheatsql: ", 0), 0u) << text;  // the query names itself
    }
    if (!c.part.empty()) {
      EXPECT_NE(text.find(c.part), std::string::npos) << text;
    }
  }
  EXPECT_FALSE(HasTemporaryIndex(IndexNamesOf("cheat")));
  // The stored rows are untouched, and a good statement opens afterwards.
  TEasyQuery q;
  OpenQuery(q, "Select * from cheat");
  EXPECT_EQ(q.RecordCount(), 5);
}


TEST_F(QueryExecTest, AColumnListShowsThoseColumnsUnderTheirNames) {
  TEasyQuery q;
  q.SetRequestLive(true);  // a column selection stays read-only all the same
  OpenQuery(q, "Select Text, id, AponDate as Datum, titel from cheat where Flag = 1 order by titel desc");
  ASSERT_EQ(q.FieldNames(), (std::vector<std::string>{"Text", "id", "Datum", "titel"}));
  EXPECT_EQ(q.FieldByName("id")->DataType(), ftAutoInc);
  EXPECT_EQ(TitlesOf(q), (Titles{"Baldur's Gate", "Age of Empires"}));
  q.First();
  EXPECT_EQ(q.FieldByName("Text")->AsString(), "it's a trap");  // a memo read through the selection
  EXPECT_EQ(q.FieldByName("Datum")->AsFloat(), 38000.0);
  ASSERT_TRUE(q.Locate("titel", TVariant("Age of Empires"), 0));
  EXPECT_EQ(q.FieldByName("Text")->AsString(), "wololo");
  EXPECT_EQ(q.FieldByName("id")->AsInteger(), 2);
  EXPECT_FALSE(q.CanModify());
  q.Close();
  // A name used twice gets a suffix; a name the table lacks is native error 13.
  OpenQuery(q, "Select titel, Titel from cheat");
  EXPECT_EQ(q.FieldNames(), (std::vector<std::string>{"titel", "Titel_1"}));
  q.Close();
  q.SetSQLText("Select titel, nosuch from cheat");
  try {
    q.Open();
    FAIL();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 13);
  }
  EXPECT_FALSE(q.Active());
}

TEST_F(QueryExecTest, ParametersComeFromValuesOrTheDataSource) {
  TEasyQuery q;
  q.SetDatabaseName("catalogue");
  q.SetSQLText("Select * from konsole where system = :system order by titel");
  q.ParamByName("system").SetAsString("Sega' or 'x' = 'x");  // a value, never statement text
  q.Open();
  EXPECT_EQ(q.RecordCount(), 0);
  q.Close();
  q.ParamByName("system").SetAsString("Sega");
  q.Open();
  EXPECT_EQ(TitlesOf(q), (Titles{"Columns", "Sonic"}));
  q.Close();
  // An unbound parameter takes the same-named field of the data source's current record.
  TEasyQuery unbound;
  unbound.SetDatabaseName("catalogue");
  unbound.SetSQLText("Select * from konsole where system = :system");
  TZovuDevir master;
  Open(master, "konsole");
  ASSERT_TRUE(master.Locate("Titel", TVariant("Mario"), 0));
  TDataSource source(&master);
  unbound.SetDataSource(&source);
  unbound.Open();
  EXPECT_EQ(TitlesOf(unbound), (Titles{"Mario"}));
}

int CountOf(const std::string& sql) {
  TEasyQuery q;
  q.SetDatabaseName("catalogue");
  q.SetSQLText(sql);
  q.Open();
  return q.RecordCount();
}

TEST_F(QueryExecTest, DataStatementsChangeTheStoredTable) {
  TEasyQuery exec;
  exec.SetDatabaseName("catalogue");
  exec.SetSQLText("Insert into cheat (Titel, Flag, AponDate) values ('Quake ''3''', 1, 39100 + 1)");
  exec.ExecSQL();
  exec.SetSQLText("insert into cheat values ('Doom', 'rip', 39200.5, 0)");  // fields in table order
  exec.ExecSQL();
  {
    TEasyQuery q;
    OpenQuery(q, "Select * from cheat where AponDate > 39100 and AponDate < 39300 order by titel");
    ASSERT_EQ(TitlesOf(q), (Titles{"Doom", "Quake '3'"}));
    q.First();
    EXPECT_EQ(q.FieldByName("Text")->AsString(), "rip");
    q.Last();
    EXPECT_EQ(q.FieldByName("AponDate")->AsFloat(), 39101.0);
    EXPECT_EQ(q.FieldByName("Flag")->AsInteger(), 1);
    EXPECT_TRUE(q.FieldByName("Text")->IsNull());
  }
  // A value without its field, or an identifier a record has, is refused and adds nothing.
  for (const char* bad : {"Insert into cheat (Titel, Flag) values ('Lost')", "Insert into cheat values ('Lost', 1)",
                          "Insert into cheat (id, Titel) values (1, 'Lost')"}) {
    SCOPED_TRACE(bad);
    exec.SetSQLText(bad);
    EXPECT_THROW(exec.ExecSQL(), EEngineError);
  }
  EXPECT_EQ(CountOf("Select * from cheat"), 7);

  // UPDATE changes every matching row once, although each leaves the condition.
  exec.SetSQLText("Update cheat set Flag = Flag + 1 where Flag = 0");
  exec.ExecSQL();
  EXPECT_EQ(exec.RowsAffected(), 4);
  EXPECT_EQ(CountOf("Select * from cheat where Flag = 0"), 0);
  EXPECT_EQ(CountOf("Select * from cheat where Flag = 1"), 7);
  // An identifier that a record has, the record's own included, is refused (2157).
  exec.SetSQLText("Update cheat set id = id, Titel = upper(Titel) where Titel = 'Myst'");
  try {
    exec.ExecSQL();
    ADD_FAILURE() << "SET id = id was accepted";
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 2157) << e.what();
  }
  EXPECT_EQ(exec.RowsAffected(), -1);
  EXPECT_EQ(CountOf("Select * from cheat where Titel = 'MYST'"), 0);
  exec.SetSQLText("Update cheat set Titel = upper(Titel) where Titel = 'Myst'");
  exec.ExecSQL();
  EXPECT_EQ(exec.RowsAffected(), 1);
  EXPECT_EQ(CountOf("Select * from cheat where Titel = 'MYST'"), 1);

  exec.SetSQLText("Delete from cheat where upper(titel) like '%AGE%'");
  exec.ExecSQL();
  EXPECT_EQ(exec.RowsAffected(), 2);
  exec.SetSQLText("Delete from cheat");
  exec.ExecSQL();
  EXPECT_EQ(exec.RowsAffected(), 5);
  EXPECT_EQ(CountOf("Select * from cheat"), 0);
}

TEST_F(QueryExecTest, InsertSelectCopiesTheSelectedRowsOnce) {
  TEasyQuery exec;
  exec.SetDatabaseName("catalogue");
  exec.SetSQLText("Insert into konsole (Titel, AponDate) select Titel, AponDate from cheat where Flag = 1");
  exec.ExecSQL();
  {
    TEasyQuery q;
    OpenQuery(q, "Select * from konsole where system is null order by titel");
    ASSERT_EQ(TitlesOf(q), (Titles{"Age of Empires", "Baldur's Gate"}));
    q.First();
    EXPECT_EQ(q.FieldByName("AponDate")->AsDateTime(), 39000.0);  // a day number into a date field
  }
  // A table copied into itself gets each of its rows once.
  exec.SetSQLText("Insert into cheat select * from cheat");
  exec.ExecSQL();
  EXPECT_EQ(CountOf("Select * from cheat"), 10);
  EXPECT_EQ(CountOf("Select * from cheat where Titel = 'Zork'"), 2);
  exec.SetSQLText("Insert into cheat (Titel) select Titel, system from konsole");  // two values, one field
  EXPECT_THROW(exec.ExecSQL(), EEngineError);
  EXPECT_EQ(CountOf("Select * from cheat"), 10);
}

TEST_F(QueryExecTest, ScriptsRunInOrderAndOpenNeedsAResult) {
  TEasyQuery q;
  q.SetDatabaseName("catalogue");
  q.SetSQLText("Insert into konsole (Titel, system) values ('Shinobi', 'Sega');\n"
               "Select * from konsole where system = 'Sega' order by titel");
  q.Open();
  EXPECT_EQ(TitlesOf(q), (Titles{"Columns", "Shinobi", "Sonic"}));
  q.Close();
  // A text ending in a statement without rows runs it, then refuses to open.
  q.SetSQLText("Delete from konsole where Titel = 'Shinobi'");
  try {
    q.Open();
    FAIL();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 1088);
  }
  EXPECT_FALSE(q.Active());
  EXPECT_EQ(CountOf("Select * from konsole"), 4);
  // No transaction: the first statement's change stays, the third never runs.
  q.SetSQLText("Delete from konsole where system = 'Sega';\n"
               "Insert into konsole (nosuch) values (1);\n"
               "Delete from konsole");
  EXPECT_THROW(q.ExecSQL(), EEngineError);
  EXPECT_EQ(CountOf("Select * from konsole"), 2);
}


TEST_F(QueryExecTest, DefinitionStatementsCreateAndDropTablesAndIndexes) {
  TEasyQuery exec;
  exec.SetDatabaseName("catalogue");
  exec.SetSQLText("CREATE TABLE links (nr AUTOINC, Titel VARCHAR(30) NOT NULL, art VARCHAR(10), PRIMARY KEY (nr));\n"
                  "CREATE INDEX byart ON links (art DESC, Titel);\n"
                  "INSERT INTO links (Titel, art) VALUES ('b', 'x');\n"
                  "INSERT INTO links (Titel, art) VALUES ('a', 'x');\n"
                  "INSERT INTO links (Titel, art) VALUES ('c', 'y')");
  exec.ExecSQL();
  TZovuDevir links;
  Open(links, "links");
  const std::vector<std::string> names = links.IndexNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "byart"), names.end());
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("PK_nr", 0) == 0; }));
  EXPECT_TRUE(links.FieldByName("Titel")->Required());
  links.Close();
  {
    TEasyQuery q;
    OpenQuery(q, "Select * from links order by art desc, titel");  // walks "byart"
    EXPECT_EQ(TitlesOf(q), (Titles{"c", "a", "b"}));
  }
  EXPECT_FALSE(HasTemporaryIndex(IndexNamesOf("links")));
  exec.SetSQLText("INSERT INTO links (art) VALUES ('z')");  // Titel is required
  EXPECT_THROW(exec.ExecSQL(), EEngineError);

  auto codeOf = [&](const std::string& sql) {
    exec.SetSQLText(sql);
    try {
      exec.ExecSQL();
    } catch (const ETblException& e) {
      return e.NativeError();
    } catch (const EEngineError&) {
      return -1;
    }
    return 0;
  };
  EXPECT_EQ(codeOf("CREATE TABLE Links (x INTEGER)"), 2117);  // names without regard to case
  EXPECT_EQ(codeOf("DROP INDEX links.byart"), 0);
  EXPECT_EQ(codeOf("DROP TABLE links"), 0);
  EXPECT_EQ(codeOf("DROP TABLE links"), 2033);
  TZovuDevir gone;
  gone.SetDatabaseName("catalogue");
  gone.SetTableName("links");
  EXPECT_FALSE(gone.Exists());
}


// A table dataset that shows the counters of its stored table.
class TCountedTable : public TZovuDevir {
 public:
  using TEasyDataset::Table;
};

TEST_F(QueryExecTest, StatementsThatSelectNoMemoReadNoBlob) {
  TCountedTable probe;
  Open(probe, "cheat");
  TEasyDataManager* dm = probe.Table();
  ASSERT_NE(dm, nullptr);
  auto readAll = [](TEasyQuery& q, bool memos) {
    size_t rows = 0;
    for (q.First(); !q.Eof(); q.Next(), ++rows)
      for (int i = 0; i < q.FieldCount(); ++i)
        if (memos || !IsBlobType(q.Fields()[i]->DataType())) (void)q.Fields()[i]->AsString();
    return rows;
  };
  struct Case {
    const char* sql;
    size_t rows;
  };
  const Case cases[] = {
      {"Select Titel, Flag from cheat where Flag = 0 order by titel", 3},  // live, no memo selected
      {"Select * from cheat where AponDate >= 39000", 3},                  // live: the memo never read
      {"Select * from cheat where Upper(titel) like Upper('%ag%') order by titel", 2},  // the title search
      {"Select count(*) from cheat", 1},                                   // computed results
      {"Select Flag, count(*) from cheat group by Flag", 2},
      {"Select distinct Flag from cheat", 2},
      {"Select upper(Titel) from cheat where Flag = 1", 2},
      {"Select Titel from cheat where id = 2", 1},
  };
  for (const Case& c : cases) {
    dm->ResetStats();
    TEasyQuery q;
    OpenQuery(q, c.sql);
    EXPECT_EQ(readAll(q, false), c.rows) << c.sql;
    q.Close();
    EXPECT_EQ(dm->Stats().BlobReads, 0) << c.sql;
  }
  // The counter does count: a statement that selects the memo reads it.
  dm->ResetStats();
  TEasyQuery q;
  OpenQuery(q, "Select Titel, Text from cheat where Flag = 1");
  EXPECT_EQ(readAll(q, true), 2u);
  q.Close();
  EXPECT_GT(dm->Stats().BlobReads, 0);
}

}  // namespace
