// Favourites through the main window's pop-up commands and the favourites window: in every
// collection a favourite row exists exactly while its entry's favorit is 1, after adding twice,
// removing twice, removing from the window and deleting the entry; a row whose entry is gone
// opens nothing and is removed by the window's remove.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTableView>
#include <map>

#include "app/editing/EntryCommands.h"
#include "app/lists/FavouriteCommands.h"
#include "app/lists/ListsTestSupport.h"
#include "app/lists/myfavo.h"

namespace {

using liststest::MakeEntry;
using liststest::qc::Collection;
using quill::TFavouriteResult;

constexpr int kCollections[] = {1, 2, 6, 9};

class Favourites : public ::testing::Test {
 protected:
  void SetUp() override {
    quilltest::App();
    const QDate day(2007, 1, 2);
    std::vector<liststest::qc::Entry> entries;
    for (const auto& [c, system] : {std::pair{Collection::Cheat, ""}, std::pair{Collection::Walk, ""},
                                    std::pair{Collection::Konsole, "Wii"}, std::pair{Collection::Own, "PC"}}) {
      entries.push_back(MakeEntry(c, "Alpha " + std::to_string(int(c)), day, std::nullopt, system));  // id 1
      auto beta = MakeEntry(c, "Beta " + std::to_string(int(c)), day, std::nullopt, system);         // id 2
      beta.favorit = 1;
      entries.push_back(beta);
    }
    cat_ = liststest::OpenCatalogue(liststest::WriteCatalogue(folder_, entries));
  }

  // The invariant over one collection: one row per favourite entry, none for any other id.
  void ExpectInvariant(int collection, const char* step) {
    quill::TCatalogue& t = *cat_;
    TZovuDevir& entry = *quill::EntryTableOf(t, collection);
    TZovuDevir& fav = *quill::FavouriteTableOf(t, collection);
    std::map<int, int> favorit, rows;
    for (entry.First(); !entry.Eof(); entry.Next())
      favorit[entry.FieldByName("id")->AsInteger()] = entry.FieldByName("favorit")->AsInteger();
    for (fav.First(); !fav.Eof(); fav.Next()) ++rows[fav.FieldByName("ID")->AsInteger()];
    for (const auto& [id, f] : favorit) EXPECT_EQ(rows[id], f == 1 ? 1 : 0) << step << " collection " << collection << " id " << id;
    for (const auto& [id, n] : rows) EXPECT_TRUE(favorit.count(id)) << step << " orphan row " << id;
  }

  // A browse query over the collection standing on the entry with this id.
  void Browse(TEasyQuery& q, int collection, int id) {
    const char* table = collection == 1 ? "cheat" : collection == 2 ? "walk" : collection == 6 ? "konsole" : "own";
    q.SetDatabaseName("quillrun");
    q.SetSQLText(std::string("Select * from ") + table + " order by titel");
    q.Open();
    ASSERT_TRUE(q.Locate("id", TVariant(id), 0));
  }

  int Favorit(int collection, int id) {
    TZovuDevir& entry = *quill::EntryTableOf(*cat_, collection);
    return quill::LocateId(entry, "id", id) ? entry.FieldByName("favorit")->AsInteger() : -1;
  }

  quilltest::MessageRecorder boxes_;
  quilltest::TempFolder folder_;
  std::unique_ptr<quill::TCatalogue> cat_;
};

TEST_F(Favourites, PopupCommandsKeepOneRowExactlyWhileFavoritIsOne) {
  quill::TCatalogue& t = *cat_;
  for (int c : kCollections) {
    TEasyQuery browse;
    Browse(browse, c, 1);
    EXPECT_EQ(quill::BrowseRowIsFavourite(t, c, browse), std::optional<bool>(false));
    EXPECT_EQ(quill::SetBrowseRowFavourite(t, c, browse, true), TFavouriteResult::Changed);
    EXPECT_EQ(quill::SetBrowseRowFavourite(t, c, browse, true), TFavouriteResult::Unchanged);
    ExpectInvariant(c, "add twice");
    EXPECT_EQ(quill::BrowseRowIsFavourite(t, c, browse), std::optional<bool>(true));  // only Remove is offered
    EXPECT_EQ(quill::SetBrowseRowFavourite(t, c, browse, false), TFavouriteResult::Changed);
    EXPECT_EQ(quill::SetBrowseRowFavourite(t, c, browse, false), TFavouriteResult::Unchanged);
    ExpectInvariant(c, "remove twice");
    EXPECT_EQ(Favorit(c, 2), 1);  // the other favourite is untouched

    // Deleting a favourite entry takes its row along.
    ASSERT_EQ(quill::SetBrowseRowFavourite(t, c, browse, true), TFavouriteResult::Changed);
    quill::TEntryTables cascade{quill::EntryTableOf(t, c), nullptr, nullptr, quill::FavouriteTableOf(t, c)};
    ASSERT_TRUE(quill::DeleteEntryCascade(cascade, TVariant(1)));
    ExpectInvariant(c, "delete entry");
    // The browse row of the deleted entry: nothing to add or remove, nothing written.
    EXPECT_EQ(quill::BrowseRowIsFavourite(t, c, browse), std::nullopt);
    EXPECT_EQ(quill::SetBrowseRowFavourite(t, c, browse, true), TFavouriteResult::Gone);
    ExpectInvariant(c, "add gone entry");
    browse.Close();
  }
  EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
}

TEST_F(Favourites, WindowRemovesTheShownFavouriteOnly) {
  quill::TCatalogue& t = *cat_;
  std::vector<QStringList> panels(3);
  auto setPanel = [&](int panel, const QString& text) { panels[size_t(panel)] << text; };
  {
    TEasyQuery browse;
    Browse(browse, 6, 1);
    ASSERT_EQ(quill::SetBrowseRowFavourite(t, 6, browse, true), TFavouriteResult::Changed);
  }
  std::vector<int> opened;
  Tmyfav window(3, t, [&](int, int id) { opened.push_back(id); }, setPanel);
  EXPECT_EQ(window.Page(), 3);
  ASSERT_EQ(window.Grids[2]->model()->rowCount(), 2);
  ASSERT_TRUE(cat_->favoritc.Locate("ID", TVariant(1), 0));
  window.RowSelected(Tmyfav::TRowEvent::Click);
  EXPECT_EQ(panels[1].last(), QStringLiteral("Alpha 3"));
  EXPECT_EQ(panels[0].last(), QStringLiteral("Favorit 1 / 2"));
  EXPECT_EQ(panels[2].last(), QStringLiteral("System: Wii"));
  window.OpenEntry();
  EXPECT_EQ(opened, std::vector<int>{1});
  window.RemoveClick();
  EXPECT_EQ(Favorit(6, 1), 0);
  EXPECT_EQ(Favorit(6, 2), 1);
  EXPECT_EQ(window.Grids[2]->model()->rowCount(), 1);
  ExpectInvariant(6, "window remove");

  // A row whose entry was deleted behind its back: it opens nothing, and remove takes it away.
  ASSERT_TRUE(quill::LocateId(cat_->own, "id", 2));
  cat_->own.Delete();
  window.ShowPage(4);
  ASSERT_TRUE(cat_->favorito.Locate("ID", TVariant(2), 0));
  window.OpenEntry();
  EXPECT_EQ(opened, std::vector<int>{1});
  window.RemoveClick();
  ExpectInvariant(9, "orphan removed");
  EXPECT_EQ(cat_->favorito.RecordCount(), 0);
  // Removing from the empty page does nothing.
  window.RemoveClick();
  ExpectInvariant(9, "empty page");

  window.CloseClick();
  EXPECT_EQ(panels[0].last(), QString());
  EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
}

TEST(FavouritesPage, FollowsTheTabShown) {
  const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {6, 3}, {9, 4}, {3, 1}, {5, 1}};
  for (const auto& [collection, page] : cases) EXPECT_EQ(quill::FavouritesPageOf(collection), page) << collection;
}

}  // namespace
