// The search walk over engine tables laid out like the catalogue's entry tables, and the
// look-ups behind showing and opening a result.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/support/AppTestSupport.h"
#include "app/search/SearchSource.h"
#include "app/search/SearchWalk.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

namespace {

using quill::TDataSetSearchSource;
using quill::TSearchCollection;
using quill::TSearchOptions;
using quill::TSearchResult;
using quill::TSearchWalk;

class SearchSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_.SetDatabaseName("search");
    db_.SetDatabaseFileName(dir_.file("quillrun.edb").toStdString());
    db_.SetPassword("search-test-pw");
    db_.Open();

    // cheat: Titel 0, Text 1, Devel 2, ..., id 19.
    Create("cheat", 20, 19, {});
    // own: Titel 0, Text 1, ..., System 13, own 15, id 17.
    Create("own", 18, 17, {{13, "System"}});

    Open(cheat_, "cheat");
    AddCheat("Barrage", "Mad Catz", "Fire at will");
    AddCheat("Age of Kings", "Ensemble", "Type MARCO");
    AddCheat("Doom", "id", "age is not searched here");
    Open(own_, "own");
    own_.Append();
    own_.Fields()[0]->SetAsString("Notes");
    own_.Fields()[1]->SetAsString("the age of sail");
    own_.Fields()[13]->SetAsString("PC");
    own_.Fields()[15]->SetAsInteger(1);
    own_.Post();
  }
  void TearDown() override {
    for (TZovuDevir* t : {&cheatWalk_, &ownWalk_, &cheat_, &own_}) t->Close();
    db_.Close();
  }

  // count fields: Titel (text), Text (memo), the id (auto-increment) at idPosition, named text
  // fields where given, integers elsewhere.
  void Create(const std::string& name, int count, int idPosition, const std::vector<std::pair<int, std::string>>& texts) {
    TZovuDevir t;
    t.SetDatabaseName("search");
    t.SetTableName(name);
    for (int i = 0; i < count; ++i) {
      if (i == 0) t.FieldDefs().Add("Titel", ftString, 60);
      else if (i == 1) t.FieldDefs().Add("Text", ftMemo);
      else if (i == 2) t.FieldDefs().Add("Devel", ftString, 40);
      else if (i == idPosition) t.FieldDefs().Add("id", ftAutoInc);
      else {
        std::string textName;
        for (const auto& [pos, n] : texts)
          if (pos == i) textName = n;
        if (textName.empty()) t.FieldDefs().Add("f" + std::to_string(i), ftInteger);
        else t.FieldDefs().Add(textName, ftString, 20);
      }
    }
    t.IndexDefs().Add("@titel", "Titel", 0);
    t.CreateTable();
  }
  static void Open(TZovuDevir& t, const std::string& name) {
    t.SetDatabaseName("search");
    t.SetTableName(name);
    t.SetIndexFieldNames("Titel");
    t.Open();
  }
  void AddCheat(const std::string& title, const std::string& devel, const std::string& text) {
    cheat_.Append();
    cheat_.Fields()[0]->SetAsString(title);
    cheat_.Fields()[1]->SetAsString(text);
    cheat_.Fields()[2]->SetAsString(devel);
    cheat_.Post();
  }

  quilltest::TempFolder dir_;
  TEasyDatabase db_;
  TZovuDevir cheat_, own_;          // the window's table objects
  TZovuDevir cheatWalk_, ownWalk_;  // the walk's own cursors on the same tables
};

TEST_F(SearchSourceTest, WalksEngineTablesAndLooksUpResults) {
  Open(cheatWalk_, "cheat");
  Open(ownWalk_, "own");
  TDataSetSearchSource cheatSource(cheatWalk_, &cheat_), ownSource(ownWalk_, &own_);
  quill::ISearchView view;
  TSearchWalk walk(&view);
  walk.SetSource(TSearchCollection::PcCheats, &cheatSource);
  walk.SetSource(TSearchCollection::OwnBase, &ownSource);
  cheat_.Last();

  walk.Search(QStringLiteral("age"), TSearchOptions{});

  // The title and Devel of cheat, the title and memo Text of own, in title order.
  ASSERT_EQ(walk.Results().size(), 2u);
  const TSearchResult cheatRow = walk.Results()[0];
  const TSearchResult ownRow = walk.Results()[1];
  EXPECT_EQ(cheatRow.title, QStringLiteral("Age of Kings"));
  EXPECT_EQ(cheatRow.kind, QStringLiteral("2"));
  EXPECT_EQ(ownRow.title, QStringLiteral("Notes"));
  EXPECT_EQ(ownRow.system, QStringLiteral("PC"));
  EXPECT_EQ(ownRow.kind, QStringLiteral("1"));  // the own field's value
  EXPECT_EQ(cheat_.RecNo(), 1);  // the window's table went to its first record

  EXPECT_EQ(quill::SearchResultText(cheat_, cheatRow), std::optional<QString>(QStringLiteral("Type MARCO")));
  EXPECT_EQ(quill::SearchResultText(own_, ownRow), std::optional<QString>(QStringLiteral("the age of sail")));

  // The entry is deleted after the search: its row shows and opens nothing, and the table stays
  // where it was.
  ASSERT_TRUE(quill::LocateSearchResult(cheat_, cheatRow));
  cheat_.Delete();
  cheat_.First();
  cheat_.Next();
  EXPECT_FALSE(quill::LocateSearchResult(cheat_, cheatRow));
  EXPECT_EQ(quill::SearchResultText(cheat_, cheatRow), std::nullopt);
  EXPECT_EQ(cheat_.RecNo(), 2);
  TSearchResult noId = cheatRow;
  noId.id.clear();
  EXPECT_FALSE(quill::LocateSearchResult(cheat_, noId));
}

}  // namespace
