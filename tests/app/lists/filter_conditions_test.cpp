// The filter-condition window on the starter catalogue: each condition and rating lists the
// titles found independently in the text files of data/, in title order; "0 - No rating"
// empties the list and turns the grid handlers off; a listed console entry opens its editor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <functional>

#include "app/lists/DataFiles.h"
#include "app/lists/ListsTestSupport.h"
#include "app/lists/Unit5.h"

namespace {

using liststest::TRecord;
using liststest::Value;
using quill::TCondition;

// Reads column 0 row by row in the order the model shows it and does not sort, so a caller can
// check the order as well as the content.
QStringList Titles(QTableView* grid) {
  QStringList titles;
  for (int r = 0; r < grid->model()->rowCount(); ++r) titles << grid->model()->index(r, 0).data().toString();
  return titles;
}

// Builds the reference list from the parsed text records alone, without the database. Duplicate
// titles stay in, so comparing with it also checks how often each title is listed.
QStringList Expected(const std::vector<TRecord>& records, const std::function<bool(const TRecord&)>& keep) {
  QStringList titles;
  for (const TRecord& r : records)
    if (keep(r)) titles << Value(r, "titel", "");
  titles.sort(Qt::CaseInsensitive);
  return titles;
}

// Takes the list by value, so the caller's copy keeps its shown order for a later comparison.
QStringList Sorted(QStringList titles) {
  titles.sort(Qt::CaseInsensitive);
  return titles;
}

// Each test gets its own fixture object and so a newly written catalogue. The catalogue is
// declared after the folder and is therefore destroyed before it.
class FilterConditions : public ::testing::Test {
 protected:
  void SetUp() override {
    quilltest::App();
    cat_ = liststest::OpenCatalogue(liststest::WriteStarterCatalogue(folder_));
  }
  quilltest::MessageRecorder boxes_;
  quilltest::TempFolder folder_;
  std::unique_ptr<quill::TCatalogue> cat_;
};

TEST_F(FilterConditions, ListsWhatTheTextFilesHold) {
  using Keep = std::function<bool(const TRecord&)>;
  // The second argument is what a missing key counts as: a record without a flag matches none of
  // the first three conditions, and one without noteflag, fileflag or graphicflag counts as No.
  const std::pair<TCondition, Keep> conditions[] = {
      {TCondition::OwnAdded, [](const TRecord& r) { return Value(r, "flag", "") == "0"; }},
      {TCondition::ByRelease, [](const TRecord& r) { return Value(r, "flag", "") == "1"; }},
      {TCondition::SinceRelease, [](const TRecord& r) { return Value(r, "flag", "") == "2"; }},
      {TCondition::WithNote, [](const TRecord& r) { return Value(r, "noteflag", "No") == "Yes"; }},
      {TCondition::WithFile, [](const TRecord& r) { return Value(r, "fileflag", "No") == "Yes"; }},
      {TCondition::WithPicture, [](const TRecord& r) { return Value(r, "graphicflag", "No") == "Yes"; }},
  };
  int listed = 0;
  for (const auto& [collection, file] : {std::pair{1, "cheat.txt"}, std::pair{2, "walk.txt"}, std::pair{6, "konsole.txt"}}) {
    const std::vector<TRecord> records = liststest::ReadDataFile(file);
    ASSERT_FALSE(records.empty()) << file;
    TSortby window(collection, *cat_, {});
    for (const auto& [condition, keep] : conditions) {
      // The enum value is the index into the buttons, so both must keep the same order. The list
      // is read right after the click, so it has to be filled by then.
      window.ConditionButtons[size_t(condition)]->click();
      const QStringList titles = Titles(window.Results->Grid());
      // Sorting both sides checks only which titles are listed; the next check compares the list
      // with its own sorted copy to test the order.
      EXPECT_EQ(Sorted(titles), Expected(records, keep)) << file << " condition " << int(condition);
      EXPECT_EQ(titles, Sorted(titles)) << file << " not in title order";
      listed += titles.size();
    }
    // The combo index equals the number of stars because index 0 is the no-rating item.
    for (int stars = 1; stars <= 5; ++stars) {
      window.Rating->setCurrentIndex(stars);
      const QStringList titles = Titles(window.Results->Grid());
      // Ratings are compared as text, and a record without a rate counts as 0, so it is expected
      // under none of the five.
      EXPECT_EQ(Sorted(titles), Expected(records, [stars](const TRecord& r) {
                  return Value(r, "rate", "0") == QString::number(stars);
                })) << file << " rate " << stars;
      listed += titles.size();
    }
  }
  // Two empty lists also compare equal, so this total keeps the test from passing when nothing was
  // listed at all.
  EXPECT_GT(listed, 0);
  EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
}

TEST_F(FilterConditions, NoRatingEmptiesTheListAndStopsTheGrid) {
  const std::vector<TRecord> walks = liststest::ReadDataFile("walk.txt");
  std::vector<int> opened;
  TSortby window(2, *cat_, [&](int, int id) { opened.push_back(id); });
  QTableView* grid = window.Results->Grid();
  // The list is filled first, so that the later switch to index 0 has rows and panel text to
  // clear.
  window.Rating->setCurrentIndex(3);  // "3 - Three stars"
  EXPECT_EQ(Sorted(Titles(grid)), Expected(walks, [](const TRecord& r) { return Value(r, "rate", "0") == "3"; }));
  ASSERT_GT(grid->model()->rowCount(), 0) << "the starter catalogue has walkthroughs rated three stars";
  window.Results->RowSelected(grid->model()->index(0, 0));
  EXPECT_TRUE(window.Results->PanelText(0).startsWith(QStringLiteral("Walk 1 / ")));
  EXPECT_EQ(window.Results->PanelText(2), QStringLiteral("System: PC-Walk"));

  window.Rating->setCurrentIndex(0);  // "0 - No rating"
  EXPECT_EQ(grid->model()->rowCount(), 0);
  EXPECT_TRUE(window.Results->NoQueryYet());
  EXPECT_EQ(window.Results->PanelText(0), QString());
  // Row 0 no longer exists here. Both handlers are called directly and must leave the panel empty
  // and the callback unused.
  window.Results->RowSelected(grid->model()->index(0, 0));
  window.Results->OpenEntry(grid->model()->index(0, 0));
  EXPECT_EQ(window.Results->PanelText(0), QString());
  EXPECT_TRUE(opened.empty());
}

TEST_F(FilterConditions, ConsoleEntryWithPictureOpensTheConsoleEditor) {
  std::vector<std::pair<int, int>> opened;
  TSortby window(6, *cat_, [&](int collection, int id) { opened.emplace_back(collection, id); });
  window.ConditionButtons[size_t(TCondition::WithPicture)]->click();
  QTableView* grid = window.Results->Grid();
  ASSERT_GT(grid->model()->rowCount(), 0) << "the starter catalogue has console entries with pictures";
  grid->setCurrentIndex(grid->model()->index(0, 1));
  // The id is taken before the handlers run, so the last check would show if opening the entry had
  // moved the query to another row.
  const int id = window.Results->Query().FieldByName("id")->AsInteger();
  window.Results->RowSelected(grid->currentIndex());
  EXPECT_EQ(window.Results->PanelText(2), QStringLiteral("System: ") + window.Results->PanelText(1));
  window.Results->OpenEntry(grid->currentIndex());
  // Stops the test here if the callback did not run exactly once, since the next line reads the
  // first element.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::make_pair(6, id));
  EXPECT_EQ(cat_->konsole.FieldByName("id")->AsInteger(), id);  // the entry table stands on it
  EXPECT_EQ(window.Results->Query().FieldByName("id")->AsInteger(), id);
}

}  // namespace
