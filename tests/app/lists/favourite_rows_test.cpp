// The favourite-row invariant on a small catalogue: after any sequence of add and remove
// commands, on an entry that was a favourite or not, the favourite table holds one row for the
// entry exactly while its favorit is 1; other entries' rows are never touched; an entry that is
// gone is reported and nothing is written.
#include <gtest/gtest.h>

#include <vector>

#include "app/editing/EditorFixture.h"
#include "app/lists/FavouriteRows.h"

namespace {

struct Tables {
  const char* entry;
  const char* favourites;
};

class FavouriteRows : public quilltest::EditorFixture {
 protected:
  std::vector<std::pair<Tables, quill::TFavouriteTables>> Collections() {
    quill::TCatalogue& f = *catalogue_;
    return {{{"cheat", "favorit"}, {&f.cheat, &f.favorit, false}},
            {{"walk", "favoritw"}, {&f.walk, &f.favoritw, false}},
            {{"konsole", "favoritc"}, {&f.konsole, &f.favoritc, true}},
            {{"own", "favorito"}, {&f.own, &f.favorito, true}}};
  }
};

TEST_F(FavouriteRows, AnySequenceEndsWithOneRowExactlyWhileFavoritIsOne) {
  using Seq = std::vector<bool>;  // true: add, false: remove
  const Seq sequences[] = {{true}, {false}, {true, true}, {false, false}, {true, false}, {false, true}, {true, false, true}};
  for (auto& [names, tables] : Collections()) {
    for (int id : {1, 2}) {  // 1 starts as a favourite, 2 does not
      for (const Seq& seq : sequences) {
        SCOPED_TRACE(std::string(names.entry) + " id " + std::to_string(id) + " steps " + std::to_string(seq.size()));
        for (bool add : seq) {
          EXPECT_NE(quill::SetFavourite(tables, TVariant(id), add), quill::TFavouriteResult::Gone);
        }
        const bool last = seq.back();
        EXPECT_EQ(Value(names.entry, id, "favorit").AsInt64(), last ? 1 : 0);
        EXPECT_EQ(Rows(names.favourites, "ID", id), last ? 1 : 0);
        // The other entry keeps its state.
        const int other = 3 - id;
        EXPECT_EQ(Rows(names.favourites, "ID", other), Value(names.entry, other, "favorit").AsInt64() == 1 ? 1 : 0);
        // Put the entry back as the fixture made it.
        quill::SetFavourite(tables, TVariant(id), id == 1);
      }
    }
  }
}

TEST_F(FavouriteRows, AddingTwiceChangesNothingTheSecondTimeAndCopiesTheSystem) {
  quill::TCatalogue& f = *catalogue_;
  const quill::TFavouriteTables konsole{&f.konsole, &f.favoritc, true};
  EXPECT_EQ(quill::SetFavourite(konsole, TVariant(2), true), quill::TFavouriteResult::Changed);
  EXPECT_EQ(quill::SetFavourite(konsole, TVariant(2), true), quill::TFavouriteResult::Unchanged);
  ASSERT_TRUE(f.favoritc.Locate("ID", TVariant(2), 0));
  EXPECT_EQ(f.favoritc.FieldByName("System")->AsString(), "Wii");
  EXPECT_EQ(f.favoritc.FieldByName("Titel")->AsString(), "Plain");
}

TEST_F(FavouriteRows, BrokenStateIsRepairedAndAGoneEntryWritesNothing) {
  quill::TCatalogue& f = *catalogue_;
  const quill::TFavouriteTables cheats{&f.cheat, &f.favorit, false};
  // A second row for entry 1, and a row for entry 2 whose favorit is 0.
  for (int id : {1, 2}) {
    f.favorit.Append();
    f.favorit.FieldByName("Titel")->SetAsString("stray");
    f.favorit.FieldByName("ID")->SetAsInteger(id);
    f.favorit.Post();
  }
  EXPECT_EQ(quill::SetFavourite(cheats, TVariant(1), true), quill::TFavouriteResult::Changed);
  EXPECT_EQ(quill::SetFavourite(cheats, TVariant(2), false), quill::TFavouriteResult::Changed);
  EXPECT_EQ(Rows("favorit", "ID", 1), 1);
  EXPECT_EQ(Rows("favorit", "ID", 2), 0);

  EXPECT_EQ(quill::SetFavourite(cheats, TVariant(99), true), quill::TFavouriteResult::Gone);
  EXPECT_EQ(Rows("favorit", "ID", 99), 0);
}

TEST_F(FavouriteRows, MarkingTheCurrentEntryLeavesItForTheCallerToPost) {
  quill::TCatalogue& f = *catalogue_;
  const quill::TFavouriteTables walk{&f.walk, &f.favoritw, false};
  ASSERT_TRUE(f.walk.Locate("id", TVariant(2), 0));
  f.walk.Edit();
  f.walk.FieldByName("Devel")->SetAsString("changed");
  quill::MarkCurrentEntryFavourite(walk, true);
  EXPECT_EQ(f.walk.State(), dsEdit);
  EXPECT_EQ(f.walk.FieldByName("favorit")->AsInteger(), 1);
  f.walk.Post();
  EXPECT_EQ(Value("walk", 2, "favorit").AsInt64(), 1);
  EXPECT_EQ(Value("walk", 2, "Devel").AsString(), "changed");
  EXPECT_EQ(Rows("favoritw", "ID", 2), 1);
}

}  // namespace
