// Locate by the record identifier when it is repeated on an unchanged table (the dataset then
// answers from an identifier map of its own): the map follows deletes, appends and edits made
// through another dataset on the same table, the current order and the filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/EasyDatabase.h"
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

}  // namespace
