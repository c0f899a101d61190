// Locate by the record identifier, also repeated on an unchanged table: the answers follow
// deletes, appends and edits made through another dataset on the same table, the current order
// and the filter, and stay exact where the identifiers left are spread unevenly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/EasyDatabase.h"
#include "engine/EasyQuery.h"
#include "engine/ZovuDevir.h"

namespace {

namespace fs = std::filesystem;

class LocateIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quill_locXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    db_.SetDatabaseName("locdb");
    db_.SetDatabaseFileName(dir_ + "/quillrun.edb");
    db_.SetPassword("Pw-for-tests");
    db_.Open();
    TZovuDevir create;
    create.SetDatabaseName("locdb");
    create.SetTableName("cheat");
    create.FieldDefs().Add("id", ftAutoInc);
    create.FieldDefs().Add("Titel", ftString, 40);
    create.FieldDefs().Add("Flag", ftInteger);
    create.IndexDefs().Add("@titel", "Titel", ixUnique);
    create.CreateTable();
  }
  void TearDown() override {
    db_.Close();
    fs::remove_all(dir_);
  }
  void Open(TZovuDevir& t, const std::string& indexFields = {}) {
    t.SetDatabaseName("locdb");
    t.SetTableName("cheat");
    if (!indexFields.empty()) t.SetIndexFieldNames(indexFields);
    t.Open();
  }
  static void Add(TZovuDevir& t, const std::string& title, int flag) {
    t.Append();
    t.FieldByName("Titel")->SetAsString(title);
    t.FieldByName("Flag")->SetAsInteger(flag);
    t.Post();
  }
  // The title found for each id, "" when Locate fails; each id is located twice over so that
  // the later searches run on an unchanged table.
  static std::vector<std::string> Found(TZovuDevir& t, int lastId) {
    std::vector<std::string> out;
    for (int pass = 0; pass < 2; ++pass) {
      out.clear();
      for (int id = 1; id <= lastId; ++id)
        out.push_back(t.Locate("id", TVariant(id), 0) ? t.FieldByName("Titel")->AsString() : "");
    }
    return out;
  }

  std::string dir_;
  TEasyDatabase db_;
};

TEST_F(LocateIdTest, RepeatedLocateFollowsChangesFromAnotherDataset) {
  TZovuDevir a, b;
  Open(a, "Titel");
  Open(b);
  for (const char* title : {"Gamma", "Alpha", "Delta", "Beta", "Epsilon"}) Add(b, title, 0);
  using V = std::vector<std::string>;
  EXPECT_EQ(Found(a, 6), (V{"Gamma", "Alpha", "Delta", "Beta", "Epsilon", ""}));
  ASSERT_TRUE(a.Locate("id", TVariant(3), 0));
  EXPECT_EQ(a.RecNo(), 3);  // Delta in title order: Alpha, Beta, Delta
  EXPECT_FALSE(a.Locate("id", TVariant::Null(), 0));
  EXPECT_FALSE(a.Locate("id", TVariant(-1), 0));

  // Deleting a record moves others to new record positions.
  ASSERT_TRUE(b.Locate("id", TVariant(2), 0));
  b.Delete();
  EXPECT_EQ(Found(a, 6), (V{"Gamma", "", "Delta", "Beta", "Epsilon", ""}));
  Add(b, "Zeta", 1);
  EXPECT_EQ(Found(a, 6), (V{"Gamma", "", "Delta", "Beta", "Epsilon", "Zeta"}));
  ASSERT_TRUE(b.Locate("id", TVariant(4), 0));
  b.Edit();
  b.FieldByName("Titel")->SetAsString("Aaron");
  b.Post();
  EXPECT_EQ(Found(a, 6), (V{"Gamma", "", "Delta", "Aaron", "Epsilon", "Zeta"}));
  ASSERT_TRUE(a.Locate("id", TVariant(4), 0));
  EXPECT_EQ(a.RecNo(), 1);

  // A record the filter hides is not found; the position is among the visible records.
  a.SetFilter("Flag = 1");
  a.SetFiltered(true);
  EXPECT_EQ(Found(a, 6), (V{"", "", "", "", "", "Zeta"}));
  EXPECT_EQ(a.RecNo(), 1);
  a.SetFiltered(false);
  b.EmptyTable();
  EXPECT_EQ(Found(a, 6), (V(6, "")));
}

// Identifiers left in clusters with wide gaps between them (the search in the identifier order
// guesses a position from the identifiers around it): every identifier, present or not, and the
// comparisons of a statement on the identifier answer exactly.
TEST_F(LocateIdTest, UnevenIdentifiersAnswerExactly) {
  TZovuDevir a, b;
  Open(a, "Titel");
  Open(b);
  const int last = 400;
  for (int id = 1; id <= last; ++id) Add(b, "T" + std::to_string(1000 + id), 0);
  auto kept = [](int id) { return id <= 10 || (id >= 200 && id <= 205) || id % 50 == 0 || id >= 390; };
  // Deleting moves the last record into the freed position: record order leaves identifier order.
  for (int id = 1; id <= last; ++id)
    if (!kept(id)) {
      ASSERT_TRUE(b.Locate("id", TVariant(id), 0)) << id;
      b.Delete();
    }
  std::vector<std::string> expected;
  for (int id = 1; id <= last + 2; ++id) expected.push_back(id <= last && kept(id) ? "T" + std::to_string(1000 + id) : "");
  EXPECT_EQ(Found(a, last + 2), expected);
  EXPECT_EQ(Found(b, last + 2), expected);
  for (int id : {0, -1, 2147483647}) EXPECT_FALSE(a.Locate("id", TVariant(id), 0)) << id;

  struct Case {
    const char* condition;
    bool (*match)(int);
  };
  const Case cases[] = {
      {"id > 203", [](int id) { return id > 203; }},   {"id >= 203", [](int id) { return id >= 203; }},
      {"id < 150", [](int id) { return id < 150; }},   {"id <= 200", [](int id) { return id <= 200; }},
      {"id = 250", [](int id) { return id == 250; }},  {"id = 251", [](int id) { return id == 251; }},
      {"id <> 5", [](int id) { return id != 5; }},     {"id > 400", [](int id) { return id > 400; }},
      {"id >= 1", [](int id) { return id >= 1; }},     {"id < 1", [](int id) { return id < 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    TEasyQuery q;
    q.SetDatabaseName("locdb");
    q.SetSQLText(std::string("select Titel from cheat where ") + c.condition + " order by Titel");
    q.Open();
    std::vector<std::string> got, want;
    for (q.First(); !q.Eof(); q.Next()) got.push_back(q.FieldByName("Titel")->AsString());
    for (int id = 1; id <= last; ++id)
      if (kept(id) && c.match(id)) want.push_back("T" + std::to_string(1000 + id));
    EXPECT_EQ(got, want);
  }
}

// A Locate on a field with a non-unique index lands on the first matching row in the view's
// order, whatever order the index keeps equal keys in: the view by title and the view in
// record order disagree on which match comes first.
TEST_F(LocateIdTest, NonUniqueIndexLandsOnFirstRowOfTheView) {
  TZovuDevir create;
  create.SetDatabaseName("locdb");
  create.SetTableName("games");
  create.FieldDefs().Add("id", ftAutoInc);
  create.FieldDefs().Add("Titel", ftString, 40);
  create.FieldDefs().Add("System", ftString, 20);
  create.FieldDefs().Add("Flag", ftInteger);
  create.IndexDefs().Add("@titel", "Titel", ixUnique);
  create.IndexDefs().Add("bysystem", "System", 0);
  create.IndexDefs().Add("byflag", "Flag", 0);
  create.CreateTable();

  TZovuDevir byTitle, byRecord;
  for (TZovuDevir* t : {&byRecord, &byTitle}) {
    t->SetDatabaseName("locdb");
    t->SetTableName("games");
  }
  byTitle.SetIndexFieldNames("Titel");
  byRecord.Open();
  byTitle.Open();
  struct Row {
    const char* title;
    const char* system;
    int flag;
  };
  for (const Row& r : {Row{"Myst", "PC", 1}, Row{"Zork", "Amiga", 0}, Row{"Doom", "PC", 0}, Row{"Age", "PC", 1},
                       Row{"Barrage", "Amiga", 1}}) {
    byRecord.Append();
    byRecord.FieldByName("Titel")->SetAsString(r.title);
    byRecord.FieldByName("System")->SetAsString(r.system);
    byRecord.FieldByName("Flag")->SetAsInteger(r.flag);
    byRecord.Post();
  }
  struct Case {
    const char* field;
    TVariant key;
    const char* inTitleOrder;   // first match among Age, Barrage, Doom, Myst, Zork
    const char* inRecordOrder;  // first match among Myst, Zork, Doom, Age, Barrage
  };
  const Case cases[] = {
      {"Flag", TVariant(1), "Age", "Myst"},
      {"Flag", TVariant(0), "Doom", "Zork"},
      {"System", TVariant(std::string("PC")), "Age", "Myst"},
      {"System", TVariant(std::string("Amiga")), "Barrage", "Zork"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Twice over: the second search runs on an unchanged table.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(byTitle.Locate(c.field, c.key, 0));
      EXPECT_EQ(c.inTitleOrder, byTitle.FieldByName("Titel")->AsString());
      ASSERT_TRUE(byRecord.Locate(c.field, c.key, 0));
      EXPECT_EQ(c.inRecordOrder, byRecord.FieldByName("Titel")->AsString());
    }
  }
  EXPECT_FALSE(byTitle.Locate("Flag", TVariant(7), 0));
  EXPECT_FALSE(byTitle.Locate("System", TVariant(std::string("Wii")), 0));
}

}  // namespace
