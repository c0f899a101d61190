// Table datasets over stored tables: opening, index order, RecNo, Locate, posting with key
// violations, NULL for empty text, BLOBs, Filter, master-detail, two datasets and two threads on
// one table, and the open failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace {

namespace fs = std::filesystem;

std::string ErrorText(const std::function<void()>& op) {
  try {
    op();
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

class TableDatasetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quill_tblXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db_.SetDatabaseName("catalogue");
    db_.SetDatabaseFileName(dir_ + "/quillrun.edb");
    db_.SetPassword("Pw-for-tests");
    db_.Open();
    // cheat: id (identifier), Titel, Text (memo), art, Flag, Datum; unique index on Titel.
    TZovuDevir create;
    create.SetDatabaseName("catalogue");
    create.SetTableName("cheat");
    create.FieldDefs().Add("id", ftAutoInc);
    create.FieldDefs().Add("Titel", ftString, 40);
    create.FieldDefs().Add("Text", ftMemo);
    create.FieldDefs().Add("art", ftString, 20);
    create.FieldDefs().Add("Flag", ftInteger);
    create.FieldDefs().Add("Datum", ftDate);
    create.IndexDefs().Add("@titel", "Titel", ixUnique);
    create.IndexDefs().Add("@art", "art", 0);
    create.CreateTable();
    // lager: one picture-and-note row per entry, linked by ID; lagers: linked by a text key.
    TZovuDevir lager;
    lager.SetDatabaseName("catalogue");
    lager.SetTableName("lager");
    lager.FieldDefs().Add("nr", ftAutoInc);
    lager.FieldDefs().Add("ID", ftInteger);
    lager.FieldDefs().Add("Notiz", ftString, 30);
    lager.IndexDefs().Add("@ID", "ID", 0);
    lager.CreateTable();
    TZovuDevir byName;
    byName.SetDatabaseName("catalogue");
    byName.SetTableName("lagers");
    byName.FieldDefs().Add("nr", ftAutoInc);
    byName.FieldDefs().Add("art", ftString, 6);
    byName.FieldDefs().Add("Notiz", ftString, 30);
    byName.IndexDefs().Add("byart", "art", 0);
    byName.CreateTable();
  }
  void TearDown() override {
    db_.Close();
    fs::remove_all(dir_);
  }

  void Open(TZovuDevir& t, const std::string& table, const std::string& indexFields = {}) {
    t.SetDatabaseName("catalogue");
    t.SetTableName(table);
    if (!indexFields.empty()) t.SetIndexFieldNames(indexFields);
    t.Open();
  }
  void AddCheat(TZovuDevir& t, const std::string& title, const std::string& art, int flag) {
    t.Append();
    t.FieldByName("Titel")->SetAsString(title);
    t.FieldByName("art")->SetAsString(art);
    t.FieldByName("Flag")->SetAsInteger(flag);
    t.Post();
  }
  // Gamma (id 1), Alpha (2), Delta (3), Beta (4).
  void Fill(TZovuDevir& t) {
    AddCheat(t, "Gamma", "Cheats", 0);
    AddCheat(t, "Alpha", "Cheats and Codes", 1);
    AddCheat(t, "Delta", "Trainer", 0);
    AddCheat(t, "Beta", "Cheats", 1);
  }
  static std::vector<std::string> Titles(TDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("Titel")->AsString());
    return out;
  }

  std::string dir_;
  TEasyDatabase db_;
};

TEST_F(TableDatasetTest, OpensInIndexOrderWithRecNoAndIdentifierField) {
  TZovuDevir t;
  Open(t, "Cheat", "Titel");  // table names compare without regard to case
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_EQ(t.RecNo(), 0);
  Fill(t);
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Alpha", "Beta", "Delta", "Gamma"}));
  // The identifier is the last field, numbered by the engine.
  ASSERT_EQ(t.FieldCount(), 6);
  EXPECT_EQ(t.Fields()[5]->FieldName(), "id");
  EXPECT_EQ(t.Fields()[5]->DataType(), ftAutoInc);
  t.First();
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);
  t.SetRecNo(3);
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Delta");
  t.SetRecNo(5);
  t.SetRecNo(0);
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_EQ(TEasyDataset::CurrentVersion(), "6.10 ");

  // Another index by name; an unknown one leaves the current order in place.
  t.SetIndexName("@art");
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Delta");  // the cursor stays on its record
  EXPECT_EQ(ErrorText([&] { t.SetIndexName("@nothing"); }), "Error in TEasyDataSet.OpenIndex - index \"@nothing\" not found!");
  EXPECT_EQ(t.IndexName(), "@art");
  t.First();
  EXPECT_EQ(t.FieldByName("art")->AsString(), "Cheats");
  // Closing the database closes its datasets.
  db_.Close();
  EXPECT_FALSE(t.Active());
  db_.Open();

  TZovuDevir bad;
  bad.SetIndexName("@nothing");
  EXPECT_EQ(ErrorText([&] { Open(bad, "cheat"); }), "TEasyDataSet.InternalOpen - Invalid index name '@nothing'");
  EXPECT_FALSE(bad.Active());
  TZovuDevir badFields;
  EXPECT_EQ(ErrorText([&] { Open(badFields, "cheat", "Flag"); }), "Index for fields \"Flag\" does not exist.");
}

TEST_F(TableDatasetTest, LocateThroughOrderFilterAndTwoFields) {
  TZovuDevir t;
  Open(t, "cheat", "Titel");
  Fill(t);
  t.Last();
  EXPECT_TRUE(t.Locate("id", TVariant(3), 0));  // Delta, third in title order
  EXPECT_EQ(t.RecNo(), 3);
  EXPECT_FALSE(t.Locate("id", TVariant(99), 0));
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Delta");  // unchanged
  EXPECT_FALSE(t.Locate("id", TVariant::Null(), 0));
  EXPECT_EQ(ErrorText([&] { t.Locate("id", TVariant(), 0); }), "TEasyDataset.PrepareAndLocate - Unsupported variant type 0");
  // Two key fields: the first match in the current order.
  EXPECT_TRUE(t.Locate("art;Flag", TVariant::Array({TVariant("Cheats"), TVariant(1)}), 0));
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Beta");
  // A record that the filter hides is not found.
  t.SetFilter("Flag = 1");
  t.SetFiltered(true);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_FALSE(t.Locate("id", TVariant(3), 0));
  // RecNo on the filtered table is bounded by the visible records.
  t.SetRecNo(2);
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Beta");
  t.SetRecNo(3);
  EXPECT_EQ(t.RecNo(), 2);
  EXPECT_EQ(t.Lookup("id", TVariant(2), "Titel").AsString(), "Alpha");
}

TEST_F(TableDatasetTest, FilterComparesPrefixUnlessForbidden) {
  TZovuDevir t;
  Open(t, "cheat", "Titel");
  Fill(t);
  t.SetFilter("art = 'Cheats'");
  t.SetFiltered(true);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  t.SetFilterOptions(foNoPartialCompare);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Beta", "Gamma"}));
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 4);

  // A filter handler decides last, with the record's fields readable; it works from the open on.
  t.Close();
  t.SetFilter("");
  t.SetFilterOptions(0);
  t.OnFilterRecord = [](TDataSet& ds, bool& accept) {
    EXPECT_EQ(ds.State(), dsFilter);
    accept = ds.FieldByName("Flag")->AsInteger() == 1;
  };
  t.SetFiltered(true);
  t.Open();
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(t.State(), dsBrowse);
  t.SetFilter("art = 'Cheats'");
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Alpha", "Beta"}));
  t.SetFilterOptions(foNoPartialCompare);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Beta"}));
}

TEST_F(TableDatasetTest, KeysAndRanges) {
  TZovuDevir t;
  Open(t, "cheat", "Titel");
  Fill(t);
  t.SetKey();
  EXPECT_EQ(t.State(), dsSetKey);
  t.FieldByName("Titel")->SetAsString("Delta");
  try {
    t.FieldByName("Flag")->SetAsInteger(1);
    FAIL();
  } catch (const ETblException& e) {
    EXPECT_EQ(e.NativeError(), 1086);
    EXPECT_EQ(e.Message(), "Field 'Flag' is not indexed and cannot be modified");
  }
  EXPECT_TRUE(t.GotoKey());
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Delta");
  t.SetKey();
  t.FieldByName("Titel")->SetAsString("Delt");  // whole keys only
  EXPECT_FALSE(t.GotoKey());
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Delta");
  t.SetKey();
  t.Cancel();  // leaving key editing keeps the record
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Delta");

  t.SetRangeStart();
  t.FieldByName("Titel")->SetAsString("B");
  t.SetRangeEnd();
  t.FieldByName("Titel")->SetAsString("Delta");
  t.ApplyRange();
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Beta", "Delta"}));
  AddCheat(t, "Charlie", "Cheats", 0);  // inside the range: it shows
  AddCheat(t, "Epsilon", "Cheats", 0);  // outside: it does not
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Beta", "Charlie", "Delta"}));
  t.CancelRange();
  EXPECT_EQ(t.RecordCount(), 6);
}

TEST_F(TableDatasetTest, FindOperationsOverFilter) {
  TZovuDevir t;
  Open(t, "cheat", "Titel");
  Fill(t);  // stored: Gamma "Cheats", Alpha "Cheats and Codes", Delta "Trainer", Beta "Cheats"
  t.Last();
  EXPECT_TRUE(t.FindFirst());  // no Filter: First
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Alpha");
  t.SetFilter("art = 'Cheats and*'");  // a final asterisk: prefix
  EXPECT_TRUE(t.FindFirst());
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Alpha");
  EXPECT_FALSE(t.FindNext());
  t.SetFilter("art = 'Cheats'");  // whole value
  EXPECT_TRUE(t.FindFirst());
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Gamma");
  EXPECT_TRUE(t.FindNext());
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Beta");
  EXPECT_FALSE(t.FindNext());
  EXPECT_FALSE(t.Found());
  EXPECT_TRUE(t.FindLast());
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Beta");
  EXPECT_TRUE(t.FindPrior());
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Gamma");
  t.SetFilter("art = 'Chea'");
  EXPECT_FALSE(t.FindFirst());
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Gamma");  // the cursor stays
}

TEST_F(TableDatasetTest, PostedValuesPersistAndEmptyTextIsNull) {
  {
    TZovuDevir t;
    Open(t, "cheat", "Titel");
    t.Insert();
    t.FieldByName("Titel")->SetAsString("Half-Life");
    t.FieldByName("Text")->SetAsString("Type \"impulse 101\".\r\nLine two \xE4.");
    t.FieldByName("art")->SetAsString("");
    t.FieldByName("Flag")->SetAsInteger(-7);
    t.FieldByName("Datum")->SetAsDateTime(EncodeDate(2007, 3, 5));
    t.FieldByName("id")->SetAsInteger(500);  // the engine numbers records; the value is ignored
    t.Post();
    EXPECT_EQ(t.FieldByName("id")->AsInteger(), 1);
    t.Edit();
    t.FieldByName("Flag")->SetAsString("");
    t.Post();
  }
  db_.Close();
  db_.Open();
  TZovuDevir t;
  Open(t, "cheat");
  ASSERT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Half-Life");
  EXPECT_EQ(t.FieldByName("Text")->AsString(), "Type \"impulse 101\".\r\nLine two \xE4.");
  EXPECT_TRUE(t.FieldByName("art")->IsNull());
  EXPECT_TRUE(t.FieldByName("Flag")->IsNull());
  EXPECT_DOUBLE_EQ(t.FieldByName("Datum")->AsDateTime(), EncodeDate(2007, 3, 5));

  // BLOB streams: whole replacement from a file, read back through a stream.
  const std::string file = dir_ + "/pic.bin";
  std::string bytes(3000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  t.Edit();
  static_cast<TBlobField*>(t.FieldByName("Text"))->LoadFromFile(file);
  t.Post();
  t.Refresh();
  EXPECT_EQ(t.CreateBlobStream(t.FieldByName("Text"), bmRead)->ReadAll(), bytes);
  t.Edit();
  t.CreateBlobStream(t.FieldByName("Text"), bmWrite)->WriteAll("");
  t.Post();
  EXPECT_TRUE(t.FieldByName("Text")->IsNull());

  t.Close();
  t.SetReadOnly(true);
  t.Open();
  EXPECT_EQ(ErrorText([&] { t.CreateBlobStream(t.FieldByName("Text"), bmWrite); }),
            "Error in TEasyDataset.CreateBlobStream - Dataset is read only!");
  EXPECT_THROW(t.Edit(), EDatabaseError);
}

TEST_F(TableDatasetTest, KeyViolationNamesTableAndIndexAndKeepsEditState) {
  TZovuDevir t;
  Open(t, "cheat", "Titel");
  Fill(t);
  t.Locate("Titel", TVariant("Beta"), 0);
  t.Edit();
  t.FieldByName("Titel")->SetAsString("Gamma");
  try {
    t.Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(),
                 "TEasyDataSet.InternalPost - key violation.\r\nTable name = \"cheat\".\r\nUnique index name = \"@titel\".");
  }
  EXPECT_EQ(t.State(), dsEdit);
  t.Cancel();
  t.Insert();
  t.FieldByName("Titel")->SetAsString("Alpha");
  EXPECT_THROW(t.Post(), EDatabaseError);
  EXPECT_EQ(t.State(), dsInsert);
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 4);
  // Re-posting a record with its own key is no violation.
  t.Edit();
  t.FieldByName("Flag")->SetAsInteger(5);
  t.Post();
}

TEST_F(TableDatasetTest, DeleteKeepsPositionAndTwoDatasetsSeeEachOther) {
  TZovuDevir a, b;
  Open(a, "cheat", "Titel");
  Fill(a);
  Open(b, "cheat", "Titel");
  EXPECT_EQ(b.RecordCount(), 4);
  AddCheat(a, "Epsilon", "Cheats", 0);
  EXPECT_EQ(b.RecordCount(), 5);  // through the change counter, without reopening
  b.Locate("Titel", TVariant("Delta"), 0);
  a.Locate("Titel", TVariant("Delta"), 0);
  a.Edit();
  a.FieldByName("art")->SetAsString("Trainer+");
  a.Post();
  b.Edit();  // starts from the stored record, so a's change survives b's post
  b.FieldByName("Flag")->SetAsInteger(42);
  b.Post();
  EXPECT_EQ(b.FieldByName("art")->AsString(), "Trainer+");
  a.Refresh();
  ASSERT_TRUE(a.Locate("Titel", TVariant("Delta"), 0));
  EXPECT_EQ(a.FieldByName("Flag")->AsInteger(), 42);
  a.Delete();  // the record after it becomes current
  EXPECT_EQ(a.FieldByName("Titel")->AsString(), "Epsilon");
  a.Last();
  a.Delete();
  EXPECT_EQ(a.FieldByName("Titel")->AsString(), "Epsilon");
  EXPECT_EQ(Titles(b), (std::vector<std::string>{"Alpha", "Beta", "Epsilon"}));
  // Records moved by a delete are still edited where they are.
  b.First();
  b.Edit();
  b.FieldByName("art")->SetAsString("Moved");
  b.Post();
  EXPECT_EQ(a.Lookup("Titel", TVariant("Alpha"), "art").AsString(), "Moved");
}

TEST_F(TableDatasetTest, MasterDetailFollowsAndSelectsExactTextKeys) {
  TZovuDevir cheat, lager, lagers;
  Open(cheat, "cheat", "Titel");
  Fill(cheat);
  TDataSource source(&cheat);
  lager.SetIndexName("@ID");
  lager.SetMasterSource(&source);
  lager.SetMasterFields("id");
  Open(lager, "lager");
  cheat.First();  // Alpha, id 2
  EXPECT_EQ(lager.RecordCount(), 0);
  lager.Edit();  // an entry without a row: editing starts an insert linked to it
  EXPECT_EQ(lager.State(), dsInsert);
  EXPECT_EQ(lager.FieldByName("ID")->AsInteger(), 2);
  lager.FieldByName("Notiz")->SetAsString("note for Alpha");
  cheat.Next();  // the pending detail change is posted first
  EXPECT_EQ(lager.State(), dsBrowse);
  EXPECT_EQ(lager.RecordCount(), 0);
  cheat.First();
  ASSERT_EQ(lager.RecordCount(), 1);
  EXPECT_EQ(lager.FieldByName("Notiz")->AsString(), "note for Alpha");

  // A text key selects exactly the master's value, not values that begin with it, and a master
  // value longer than the detail's field selects nothing rather than its first characters.
  lagers.SetIndexName("byart");
  lagers.SetMasterSource(&source);
  lagers.SetMasterFields("art");
  Open(lagers, "lagers");
  cheat.Locate("Titel", TVariant("Delta"), 0);  // art "Trainer", one more than the field holds
  EXPECT_EQ(lagers.RecordCount(), 0);
  cheat.Locate("Titel", TVariant("Beta"), 0);  // art "Cheats"
  lagers.Insert();
  EXPECT_EQ(lagers.FieldByName("art")->AsString(), "Cheats");
  lagers.FieldByName("Notiz")->SetAsString("short");
  lagers.Post();
  lagers.Insert();
  lagers.FieldByName("art")->SetAsString("Cheat");
  lagers.FieldByName("Notiz")->SetAsString("shorter");
  lagers.Post();  // a row of another master: it leaves this detail's view
  EXPECT_EQ(lagers.RecordCount(), 1);
  EXPECT_EQ(lagers.FieldByName("Notiz")->AsString(), "short");
  cheat.Locate("Titel", TVariant("Alpha"), 0);  // art "Cheats and Codes"
  EXPECT_EQ(lagers.RecordCount(), 0);
  AddCheat(cheat, "Zeta", "Cheat", 0);
  EXPECT_EQ(cheat.FieldByName("Titel")->AsString(), "Zeta");
  ASSERT_EQ(lagers.RecordCount(), 1);
  EXPECT_EQ(lagers.FieldByName("Notiz")->AsString(), "shorter");

  // A master source linked back to the detail is refused.
  TDataSource lagerSource(&lager);
  EXPECT_EQ(ErrorText([&] { cheat.SetMasterSource(&lagerSource); }), "TEasyDataSet.SetDataSource - Invalid DataSource");
}

TEST_F(TableDatasetTest, AddAndDeleteIndexes) {
  {
    TZovuDevir t;
    Open(t, "cheat");
    Fill(t);
  }
  TZovuDevir t;
  t.SetDatabaseName("catalogue");
  t.SetTableName("cheat");
  t.AddIndex("byflag", "Flag;Titel", 0);  // a closed table is opened for the call
  EXPECT_FALSE(t.Active());
  t.SetIndexFieldNames("Flag");
  t.Open();
  EXPECT_GE(t.IndexDefs().IndexOf("BYFLAG"), 0);
  EXPECT_EQ(t.IndexDefs()[t.IndexDefs().IndexOf("byflag")].Fields, "Flag;Titel");
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Delta", "Gamma", "Alpha", "Beta"}));
  {
    TZovuDevir other;
    Open(other, "cheat");
    EXPECT_EQ(ErrorText([&] { t.DeleteIndex("byflag"); }), "TEasyDataSet.InternalDeleteIndex - Table is busy, table cheat");
  }
  t.Locate("Titel", TVariant("Alpha"), 0);
  t.DeleteIndex("byflag");  // the current one: the default order takes over
  EXPECT_EQ(t.IndexDefs().IndexOf("byflag"), -1);
  EXPECT_EQ(t.FieldByName("Titel")->AsString(), "Alpha");
  EXPECT_EQ(t.RecordCount(), 4);
  EXPECT_THROW(t.SetIndexFieldNames("Flag"), EEngineError);
}

TEST_F(TableDatasetTest, RenameEmptyAndDeleteTables) {
  TZovuDevir open, t;
  Open(open, "cheat");
  Fill(open);
  t.SetDatabaseName("catalogue");
  t.SetTableName("cheat");
  for (auto op : {std::function<void()>([&] { t.DeleteTable(); }), std::function<void()>([&] { t.RenameTable("x"); }),
                  std::function<void()>([&] { t.CreateTable(); })})
    EXPECT_NE(ErrorText(op).find("Table is busy, table cheat"), std::string::npos);
  EXPECT_EQ(ErrorText([&] { open.CreateTable(); }),
            "TEasyDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
  open.EmptyTable();
  EXPECT_EQ(open.RecordCount(), 0);
  EXPECT_TRUE(open.Eof());
  open.Close();
  t.RenameTable("games");
  EXPECT_EQ(t.TableName(), "games");
  EXPECT_TRUE(t.Exists());
  TZovuDevir old;
  old.SetDatabaseName("catalogue");
  old.SetTableName("cheat");
  EXPECT_FALSE(old.Exists());
  t.DeleteTable();
  EXPECT_FALSE(t.Exists());
}

TEST_F(TableDatasetTest, MissingTablesAndMissingCatalogue) {
  TZovuDevir t;
  EXPECT_EQ(ErrorText([&] { Open(t, "konsole"); }), "TEasyDataset.OpenTable - table \"konsole\" does not exist.");
  EXPECT_FALSE(t.Active());
  EXPECT_FALSE(t.Exists());
  TZovuDevir c;
  c.SetDatabaseName("catalogue");
  c.SetTableName("cheat");
  EXPECT_TRUE(c.Exists());

  // A dataset naming a missing catalogue file: the database creates an empty container there.
  const std::string missing = dir_ + "/new.edb";
  TZovuDevir fresh;
  fresh.SetDatabaseFileName(missing);
  fresh.SetTableName("cheat");
  EXPECT_EQ(ErrorText([&] { fresh.Open(); }), "TEasyDataset.OpenTable - table \"cheat\" does not exist.");
  EXPECT_TRUE(fs::exists(missing));
}

TEST_F(TableDatasetTest, TwoThreadsPostWithoutLosingRecords) {
  constexpr int kPerThread = 150;
  auto worker = [&](const std::string& sessionName, const std::string& prefix) {
    TEasySession session(sessionName);
    TEasyDatabase db;
    db.SetSessionName(sessionName);
    db.SetDatabaseName("catalogue");
    db.SetDatabaseFileName(dir_ + "/quillrun.edb");
    db.SetPassword("Pw-for-tests");
    TZovuDevir t;
    t.SetSessionName(sessionName);
    t.SetDatabaseName("catalogue");
    t.SetTableName("cheat");
    t.Open();
    // Each dataset operation enters the session and so holds the engine lock.
    for (int i = 0; i < kPerThread; ++i) {
      t.Append();
      t.FieldByName("Titel")->SetAsString(prefix + std::to_string(i));
      t.Post();
    }
    t.Close();
    db.Close();
  };
  std::thread t1(worker, "Worker1", "a"), t2(worker, "Worker2", "b");
  t1.join();
  t2.join();
  TZovuDevir t;
  Open(t, "cheat");
  EXPECT_EQ(t.RecordCount(), 2 * kPerThread);
  std::set<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.insert(t.FieldByName("id")->AsInteger());
  EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kPerThread));
}

}  // namespace
