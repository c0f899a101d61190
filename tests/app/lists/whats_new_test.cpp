// The what's-new window on a catalogue made for today: entries added and updated on or after the
// chosen day for each collection and a console system, never-updated entries left out of
// "Cheats Update", the row display, and opening an entry (also one deleted meanwhile).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QTableView>
#include <algorithm>

#include "app/lists/ListsTestSupport.h"
#include "app/lists/pcfilt.h"
#include "app/platform/TextCodec.h"

namespace {

using liststest::MakeEntry;
using liststest::qc::Collection;
using quill::TNewsKind;

// Column 0 holds the title in these result lists. The titles are sorted because the what's-new
// statements have no "order by", so the row order is not part of what is tested.
QStringList Titles(QTableView* grid) {
  QStringList titles;
  for (int r = 0; r < grid->model()->rowCount(); ++r) titles << grid->model()->index(r, 0).data().toString();
  titles.sort();
  return titles;
}

// Each test gets a freshly written catalogue, so the entry deleted in one test is still present in
// the others. The catalogue member comes last and is therefore closed before its folder is
// removed.
class WhatsNew : public ::testing::Test {
 protected:
  void SetUp() override {
    quilltest::App();
    // Two days move with the clock, because the window opens on the current date. The third is
    // fixed far enough back to fall outside "since today" and "since yesterday".
    const QDate today = QDate::currentDate(), yesterday = today.addDays(-1), old(2005, 3, 4);
    // The day after the title is the day added, and the optional one after it the day updated. A
    // console or own entry without an update needs std::nullopt there to reach the system
    // argument.
    file_ = liststest::WriteCatalogue(
        folder_, {MakeEntry(Collection::Cheat, "Added Today", today),                          // id 1
                  MakeEntry(Collection::Cheat, "Updated Today", old, today),                   // id 2
                  MakeEntry(Collection::Cheat, "Updated Yesterday", old, yesterday),           // id 3
                  MakeEntry(Collection::Cheat, "Never Updated", old),                          // id 4
                  MakeEntry(Collection::Walk, "Walk Today", today),
                  MakeEntry(Collection::Walk, "Walk Old", old),
                  MakeEntry(Collection::Konsole, "Wii Today", today, std::nullopt, "Wii"),
                  MakeEntry(Collection::Konsole, "Cube Today", today, std::nullopt, "Gamecube"),
                  MakeEntry(Collection::Konsole, "Wii Updated", old, today, "Wii"),
                  MakeEntry(Collection::Konsole, "Wii Never", old, std::nullopt, "Wii"),
                  MakeEntry(Collection::Own, "Own Today", today, std::nullopt, "PC")});
    cat_ = liststest::OpenCatalogue(file_);
  }

  // Runs one list in a window of its own, so no date or system carries over from the previous
  // case. The titles are copied out before the window goes.
  QStringList List(int collection, TNewsKind kind, const QDate& from, const char* system = "All Systems") {
    // The empty third argument means that no editor is attached, which is enough for listing.
    Tpcfilter window(collection, *cat_, {});
    // Day and system must be set before Run, since the statement is built from them.
    window.DateEdit1->setDate(from);
    window.SystemList->setCurrentText(QString::fromLatin1(system));
    window.Run(kind);
    return Titles(window.Results->Grid());
  }

  quilltest::MessageRecorder boxes_;
  quilltest::TempFolder folder_;
  std::string file_;
  std::unique_ptr<quill::TCatalogue> cat_;
};

TEST_F(WhatsNew, ListsEntriesAddedOrUpdatedSinceTheDay) {
  const QDate today = QDate::currentDate();
  // The PC and walkthrough rows pass an empty system because those lists take none. With 1990 as
  // the day, Added gives all four PC cheats, while Updated gives only the two that have an update
  // day.
  const struct {
    int collection;
    TNewsKind kind;
    QDate from;
    const char* system;
    QStringList expected;
  } cases[] = {
      {1, TNewsKind::Added, today, "", {"Added Today"}},
      {1, TNewsKind::Updated, today, "", {"Updated Today"}},
      {1, TNewsKind::Updated, today.addDays(-1), "", {"Updated Today", "Updated Yesterday"}},
      // Never-updated entries are not listed, however early the day.
      {1, TNewsKind::Updated, QDate(1990, 1, 1), "", {"Updated Today", "Updated Yesterday"}},
      {1, TNewsKind::Added, QDate(1990, 1, 1), "", {"Added Today", "Never Updated", "Updated Today", "Updated Yesterday"}},
      {2, TNewsKind::Added, today, "", {"Walk Today"}},
      {2, TNewsKind::Updated, today, "", {}},
      {6, TNewsKind::Added, today, "All Systems", {"Cube Today", "Wii Today"}},
      {6, TNewsKind::Added, today, "Wii", {"Wii Today"}},
      {6, TNewsKind::Updated, today, "Wii", {"Wii Updated"}},
      {6, TNewsKind::Updated, today, "Gamecube", {}},
      // A day after every entry gives an empty list.
      {1, TNewsKind::Added, today.addDays(1), "", {}},
      {6, TNewsKind::Added, today.addDays(1), "All Systems", {}},
  };
  for (const auto& c : cases) {
    // The case is const, so a copy is sorted to match the sorted result of List.
    QStringList expected = c.expected;
    expected.sort();
    EXPECT_EQ(List(c.collection, c.kind, c.from, c.system), expected)
        << c.collection << " " << int(c.kind) << " " << c.from.toString().toStdString() << " " << c.system;
  }
  EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
}

// A new window must be ready to run at once: today's date is set, its day number is shown and
// already part of the statement, and the controls fit the collection.
TEST_F(WhatsNew, OpeningShowsTodayAndTheCollection) {
  Tpcfilter pc(1, *cat_, {});
  EXPECT_EQ(pc.DateEdit1->date(), QDate::currentDate());
  EXPECT_EQ(pc.DayNumber->text(), QString::number(quill::DayNumberOf(QDate::currentDate())));
  EXPECT_EQ(pc.Statement(TNewsKind::Added),
            QStringLiteral("Select * from cheat where AponDate >= ") + pc.DayNumber->text());
  // The windows are never shown, so isVisible would be false for each control. isHidden tells
  // whether a control was hidden on purpose.
  EXPECT_TRUE(pc.ChooseSystem->isHidden());
  EXPECT_FALSE(pc.Results->TitleGrid->isHidden());
  EXPECT_TRUE(pc.Results->ConsoleGrid->isHidden());

  Tpcfilter console(6, *cat_, {});
  EXPECT_FALSE(console.ChooseSystem->isHidden());
  EXPECT_EQ(console.SystemList->currentText(), QStringLiteral("All Systems"));
  // "All Systems" comes first, followed by the 17 systems.
  EXPECT_EQ(console.SystemList->count(), 18);
  EXPECT_TRUE(console.Results->TitleGrid->isHidden());
}

// RowSelected is called directly in place of a click in the grid. It fills the status panels and
// the date fields from the row it is given.
TEST_F(WhatsNew, RowShowsItsDatesAndSystem) {
  Tpcfilter window(6, *cat_, {});
  QTableView* grid = window.Results->Grid();
  // Before a list has run, a click does nothing.
  window.Results->RowSelected(grid->model()->index(0, 0));
  EXPECT_EQ(window.Results->PanelText(0), QString());

  window.SystemList->setCurrentText(QStringLiteral("Wii"));
  window.Run(TNewsKind::Added);
  // "Wii Updated" and "Wii Never" were added in 2005, so only "Wii Today" is left.
  ASSERT_EQ(grid->model()->rowCount(), 1);
  // This is the system column, and panel 1 is expected to read "Wii". The walkthrough row below is
  // selected in column 0, and there panel 1 shows the title.
  const QModelIndex system = grid->model()->index(0, 1);
  grid->setCurrentIndex(system);
  window.Results->RowSelected(system);
  EXPECT_EQ(window.Results->PanelText(0), QStringLiteral("Cheat 1 / 1"));
  EXPECT_EQ(window.Results->PanelText(1), QStringLiteral("Wii"));
  EXPECT_EQ(window.Results->PanelText(2), QStringLiteral("System: Wii"));
  EXPECT_EQ(window.RegistryValue->text(), window.DateValue->text());  // added today
  // An entry without an update or edit day shows a fixed word in place of a date.
  EXPECT_EQ(window.UpdateValue->text(), QStringLiteral("NoUpdate"));
  EXPECT_EQ(window.EditValue->text(), QStringLiteral("Noedit"));

  // The walkthrough list has no system column, so panel 2 must show the fixed name "PC-Walk", and
  // panel 0 counts with "Walk" instead of "Cheat".
  Tpcfilter walk(2, *cat_, {});
  walk.Run(TNewsKind::Added);
  ASSERT_EQ(walk.Results->Grid()->model()->rowCount(), 1);
  walk.Results->RowSelected(walk.Results->Grid()->model()->index(0, 0));
  EXPECT_EQ(walk.Results->PanelText(0), QStringLiteral("Walk 1 / 1"));
  EXPECT_EQ(walk.Results->PanelText(1), QStringLiteral("Walk Today"));
  EXPECT_EQ(walk.Results->PanelText(2), QStringLiteral("System: PC-Walk"));
}

TEST_F(WhatsNew, OpensTheEditorOfAnEntryThatIsStillThere) {
  std::vector<std::pair<int, int>> opened;
  // The callback takes the place of the editor and records the collection and id it is handed.
  Tpcfilter window(1, *cat_, [&](int collection, int id) { opened.emplace_back(collection, id); });
  QTableView* grid = window.Results->Grid();
  window.Results->OpenEntry(grid->model()->index(0, 0));  // nothing has run yet
  EXPECT_TRUE(opened.empty());

  window.DateEdit1->setDate(QDate(1990, 1, 1));
  // The early day lists both updated cheats, ids 2 and 3, so opening has to pick the right one of
  // two rows.
  window.Run(TNewsKind::Updated);
  ASSERT_EQ(grid->model()->rowCount(), 2);
  // The statement sets no order, so the row of id 2 is found by its title.
  const int row = grid->model()->index(0, 0).data().toString() == QLatin1String("Updated Today") ? 0 : 1;
  grid->setCurrentIndex(grid->model()->index(row, 0));
  window.Results->OpenEntry(grid->currentIndex());
  ASSERT_EQ(opened.size(), 1u);
  // The pair is collection 1 and id 2, the entry's own id and not its row number.
  EXPECT_EQ(opened[0], std::make_pair(1, 2));
  // Afterwards the list stands on the same entry again.
  EXPECT_EQ(window.Results->Query().FieldByName("id")->AsInteger(), 2);

  // The entry is deleted through another window: its row opens nothing and changes nothing.
  ASSERT_TRUE(quill::LocateId(cat_->cheat, "id", 2));
  // Delete removes the record the table stands on, which is why the lookup before it must succeed.
  cat_->cheat.Delete();
  // The count is taken after the deletion, so a difference later could only come from OpenEntry.
  const int before = cat_->cheat.RecordCount();
  // The list has not been run again, so the grid's current row still refers to the deleted entry.
  window.Results->OpenEntry(grid->currentIndex());
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(cat_->cheat.RecordCount(), before);
  EXPECT_TRUE(boxes_.messages.isEmpty());

  // Without an editor a clear message says so.
  Tpcfilter noEditor(1, *cat_, {});
  noEditor.Run(TNewsKind::Added);
  noEditor.Results->OpenEntry(noEditor.Results->Grid()->model()->index(0, 0));
  // Up to here no message had appeared, not even for the deleted entry, so the single one comes
  // from opening a row without an editor.
  EXPECT_EQ(boxes_.messages.size(), 1);
  EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
}

}  // namespace
