// The main window on a small catalogue in a temporary program folder: the browse grids show the
// rows with their columns and origin icons, the text pane follows the current row, and selecting
// a row by click or by key fills the status bar and the detail strip and puts the entry table
// (with its master-linked detail tables) on the entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <memory>
#include <ostream>

#include "app/support/MainWindowFixture.h"
#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"
#include "app/main/MainWindow.h"
#include "app/data/DatasetTableModel.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

namespace qc = quill::catalogue;

constexpr char kPassword[] = "window-data-pw";

// In title order: PC cheats "Age of Empires" (id 2, flag 0), "Barrage" (id 1, flag 1, updated,
// with a note), "Caesar III" (id 3, flag 2, edited); walkthroughs "Anno" (id 2), "Doom" (id 1);
// one console cheat, one own entry, one link.
void BuildCatalogue(const QString& folder) {
  using quilltest::MakeEntry;
  qc::Entry barrage = MakeEntry(qc::Collection::Cheat, "Barrage", 1, "God mode:\nIDDQD");
  barrage.udate = qc::Date{2007, 1, 10};
  barrage.noteflag = "Yes";
  barrage.note = "a note";
  qc::Entry caesar = MakeEntry(qc::Collection::Cheat, "Caesar III", 2, "Ctrl+Alt+C");
  caesar.edate = qc::Date{2007, 1, 20};
  qc::Entry zelda = MakeEntry(qc::Collection::Konsole, "Zelda", 1, "Up Up", "Wii");
  zelda.rate = 4;
  qc::Entry mine = MakeEntry(qc::Collection::Own, "My Notes", 0, "mine", "PC");
  mine.art = "Tip";
  qc::Link home = quilltest::MakeLink("Home", "http://quillrun.example/");
  home.email = "me@quillrun.example";
  quilltest::WriteSmallCatalogue(folder, kPassword,
                                 {barrage, MakeEntry(qc::Collection::Cheat, "Age of Empires", 0, "Type MARCO"), caesar,
                                  MakeEntry(qc::Collection::Walk, "Doom", 1, "E1M1"),
                                  MakeEntry(qc::Collection::Walk, "Anno", 1, "Build"), zelda, mine},
                                 {home});
}

QString Cell(const QTableView* grid, int row, int column) {
  return grid->model()->data(grid->model()->index(row, column)).toString();
}

QStringList Captions(const QTableView* grid) {
  QStringList out;
  for (int c = 0; c < grid->model()->columnCount(); ++c)
    out << grid->model()->headerData(c, Qt::Horizontal).toString();
  return out;
}

qint64 IconKey(const QTableView* grid, int row) {
  return grid->model()->data(grid->model()->index(row, 0), Qt::DecorationRole).value<QIcon>().cacheKey();
}

void ClickRow(QTableView* grid, int row) {
  const QPoint at = grid->visualRect(grid->model()->index(row, grid->model()->columnCount() - 1)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &release);
}

void PressKey(QTableView* grid, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(grid, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(grid, &release);
}

class MainWindowData : public quilltest::MainWindowFixture {
 protected:
  void Prepare(quill::TQuillSettings& settings) override {
    BuildCatalogue(folder_.path());
    settings.databasePassword = kPassword;
  }
};

TEST_F(MainWindowData, GridsShowTheRowsOfEachCollection) {
  TForm1& f = *form_;
  EXPECT_TRUE(boxes_.messages.isEmpty()) << boxes_.messages.join(" / ").toStdString();

  const QTableView* cheats = f.GridCheats;
  EXPECT_EQ(Captions(cheats), (QStringList{"", "Title"}));
  ASSERT_EQ(cheats->model()->rowCount(), 3);
  EXPECT_EQ(Cell(cheats, 0, 1), "Age of Empires");
  EXPECT_EQ(Cell(cheats, 1, 1), "Barrage");
  EXPECT_EQ(Cell(cheats, 2, 1), "Caesar III");
  // Origin: the user's own entry has one picture, shipped ones (flag 1 and 2) the other.
  EXPECT_NE(IconKey(cheats, 0), IconKey(cheats, 1));
  EXPECT_EQ(IconKey(cheats, 1), IconKey(cheats, 2));
  EXPECT_NE(IconKey(cheats, 1), 0);
  EXPECT_EQ(Cell(cheats, 1, 0), "");  // the icon column has no text

  EXPECT_EQ(Captions(f.GridWalk), (QStringList{"", "Title"}));
  EXPECT_EQ(Cell(f.GridWalk, 0, 1), "Anno");
  EXPECT_EQ(Captions(f.GridKonsole), (QStringList{"", "Title", "System", "Typ", "Cheatdate", "Update", "Note", "Pic",
                                                 "Files", "Rating", "Stats", "Year"}));
  EXPECT_EQ(Cell(f.GridKonsole, 0, 1), "Zelda");
  EXPECT_EQ(Cell(f.GridKonsole, 0, 2), "Wii");
  EXPECT_EQ(Cell(f.GridKonsole, 0, 3), "Cheat");
  EXPECT_EQ(Cell(f.GridKonsole, 0, 9), "4");
  EXPECT_EQ(Captions(f.GridOwn), (QStringList{"Title", "System"}));
  EXPECT_EQ(Cell(f.GridOwn, 0, 0), "My Notes");
  EXPECT_EQ(Cell(f.GridOwn, 0, 1), "PC");
  EXPECT_EQ(Captions(f.GridLinks), (QStringList{"Title", "Content", "Page Url", "Email", "Date"}));
  EXPECT_EQ(Cell(f.GridLinks, 0, 2), "http://quillrun.example/");
  EXPECT_EQ(Cell(f.GridLinks, 0, 3), "me@quillrun.example");

  // The text pane shows the memo of the current row, read-only.
  EXPECT_TRUE(f.TextCheats->isReadOnly());
  EXPECT_EQ(f.TextCheats->toPlainText(), "Type MARCO");
  f.GridCheats->setCurrentIndex(f.GridCheats->model()->index(1, 1));
  EXPECT_EQ(f.TextCheats->toPlainText(), "God mode:\nIDDQD");
}

TEST_F(MainWindowData, SelectingARowFillsTheStatusBarAndDetailStrip) {
  TForm1& f = *form_;
  ClickRow(f.GridCheats, 1);
  EXPECT_EQ(f.PanelText(0), "Cheat 2 / 3");
  EXPECT_EQ(f.PanelText(1), "Barrage");
  EXPECT_EQ(f.PanelText(2), "System: PC-Cheat");
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 0), QString::fromStdString(DateToText(qc::Date{2007, 1, 2}.dayNumber())));
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 1), QString::fromStdString(DateToText(qc::Date{2007, 1, 10}.dayNumber())));
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 2), "Noedit");
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 3), "Yes");
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 4), "No");
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 5), "No");
  // The entry table is on the entry, and its note row follows.
  EXPECT_EQ(f.Catalogue().cheat.FieldByName("id")->AsInteger(), 1);
  ASSERT_FALSE(f.Catalogue().lager.IsEmpty());
  EXPECT_EQ(f.Catalogue().lager.FieldByName("ID")->AsInteger(), 1);

  // An arrow key: the next row, read from the browse query; panel 2 stays.
  PressKey(f.GridCheats, Qt::Key_Down);
  EXPECT_EQ(f.PanelText(0), "Cheat 3 / 3");
  EXPECT_EQ(f.PanelText(1), "Caesar III");
  EXPECT_EQ(f.PanelText(2), "System: PC-Cheat");
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 1), "NoUpdate");
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 2), QString::fromStdString(DateToText(qc::Date{2007, 1, 20}.dayNumber())));

  // PC-Walk: a click shows "Walk", a key "Cheat".
  f.PageControl1->setCurrentWidget(f.TabSheet2);
  EXPECT_EQ(f.PanelText(0), "");
  QApplication::processEvents();
  EXPECT_EQ(f.TextWalk->toPlainText(), "Build");  // loaded once the pane is on screen
  ClickRow(f.GridWalk, 1);
  EXPECT_EQ(f.TextWalk->toPlainText(), "E1M1");
  EXPECT_EQ(f.PanelText(0), "Walk 2 / 2");
  EXPECT_EQ(f.PanelText(1), "Doom");
  EXPECT_EQ(f.PanelText(2), "System: PC-Walkthrough");
  EXPECT_EQ(f.Catalogue().walk.FieldByName("id")->AsInteger(), 1);
  PressKey(f.GridWalk, Qt::Key_Up);
  EXPECT_EQ(f.PanelText(0), "Cheat 1 / 2");
  EXPECT_EQ(f.PanelText(1), "Anno");

  // Console, Own Base, Links.
  f.PageControl1->setCurrentWidget(f.TabSheet6);
  QApplication::processEvents();
  ClickRow(f.GridKonsole, 0);
  EXPECT_EQ(f.PanelText(0), "Cheat 1 / 1");
  EXPECT_EQ(f.PanelText(1), "Zelda");
  EXPECT_EQ(f.PanelText(2), "System: Wii");
  f.PageControl1->setCurrentWidget(f.TabSheet9);
  QApplication::processEvents();
  ClickRow(f.GridOwn, 0);
  EXPECT_EQ(f.PanelText(2), "System: PC");
  f.PageControl1->setCurrentWidget(f.TabSheet5);
  QApplication::processEvents();
  ClickRow(f.GridLinks, 0);
  EXPECT_EQ(f.PanelText(0), "Url  1 / 1");
  EXPECT_EQ(f.PanelText(1), "Home");
  EXPECT_EQ(f.PanelText(2), "pageurl: http://quillrun.example/");
}

// A row whose entry was deleted elsewhere: nothing is shown of another entry, and the grid is
// refreshed to what is left.
TEST_F(MainWindowData, AClickOnARowThatIsGoneChangesNothingAndRefreshes) {
  TForm1& f = *form_;
  ClickRow(f.GridCheats, 0);
  ASSERT_EQ(f.PanelText(1), "Age of Empires");
  ASSERT_TRUE(f.Catalogue().cheat.Locate("id", TVariant(3), 0));
  f.Catalogue().cheat.Delete();
  ASSERT_TRUE(f.Catalogue().cheat.Locate("id", TVariant(2), 0));

  ClickRow(f.GridCheats, 2);  // Caesar III, id 3
  EXPECT_EQ(f.PanelText(1), "Age of Empires");
  EXPECT_EQ(f.Catalogue().cheat.FieldByName("id")->AsInteger(), 2);
  EXPECT_EQ(f.GridCheats->model()->rowCount(), 2);
}

// Without a current row PC-Cheats clears the status bar; the other tabs leave it.
TEST_F(MainWindowData, WithoutARowOnlyPcCheatsClearsThePanels) {
  TForm1& f = *form_;
  for (TEasyQuery* q : {&f.Catalogue().Cheatsql, &f.Catalogue().walk1}) {
    q->Close();
    q->SetSQLText(q == &f.Catalogue().Cheatsql ? "Select * from cheat where id < 0" : "Select * from walk where id < 0");
    q->Open();
  }
  for (int p = 0; p < 3; ++p) f.SetPanelText(p, "kept");
  PressKey(f.GridCheats, Qt::Key_Down);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(f.PanelText(p), "");
  for (int p = 0; p < 3; ++p) f.SetPanelText(p, "kept");
  PressKey(f.GridWalk, Qt::Key_Down);
  f.RowSelected(quill::TTab::PcWalk, TForm1::TRowEvent::Click);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(f.PanelText(p), "kept");
}

}  // namespace

namespace {

void DoubleClickRow(QTableView* grid, int row) {
  const QPoint at = grid->visualRect(grid->model()->index(row, grid->model()->columnCount() - 1)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &press);
  QMouseEvent twice(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &twice);
  QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &release);
}

// A double click or Enter in a grid hands the row's collection and id to OpenEditor, with the
// entry table on that entry; without a hook, or on a row that is gone, nothing opens.
TEST_F(MainWindowData, DoubleClickAndEnterOpenTheEditorOnTheRow) {
  TForm1& f = *form_;
  DoubleClickRow(f.GridCheats, 1);  // no hook yet: nothing opens, and the status bar says so
  EXPECT_EQ(f.statusBar()->currentMessage(), TForm1::kNoEntryEditor);
  std::vector<std::pair<int, int>> opened;
  std::vector<int> entryIds;
  f.OpenEditor = [&](int collection, int id) {
    opened.emplace_back(collection, id);
    entryIds.push_back(f.Catalogue().Collection(collection).entry->FieldByName("id")->AsInteger());
  };
  DoubleClickRow(f.GridCheats, 1);  // Barrage, id 1
  f.PageControl1->setCurrentWidget(f.TabSheet2);
  QApplication::processEvents();
  f.GridWalk->setFocus();
  f.GridWalk->setCurrentIndex(f.GridWalk->model()->index(0, 1));  // Anno, id 2
  PressKey(f.GridWalk, Qt::Key_Return);
  f.PageControl1->setCurrentWidget(f.TabSheet5);
  QApplication::processEvents();
  DoubleClickRow(f.GridLinks, 0);  // Home, id 1
  EXPECT_EQ(opened, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {5, 1}}));
  EXPECT_EQ(entryIds, (std::vector<int>{1, 2, 1}));

  // The entry was deleted through another dataset: the grid refreshes, nothing opens.
  f.PageControl1->setCurrentWidget(f.TabSheet1);
  QApplication::processEvents();
  f.GridCheats->setCurrentIndex(f.GridCheats->model()->index(2, 1));  // Caesar III, id 3
  ASSERT_TRUE(f.Catalogue().cheat.Locate("id", TVariant(3), 0));
  f.Catalogue().cheat.Delete();
  f.GridCheats->setFocus();
  PressKey(f.GridCheats, Qt::Key_Enter);
  EXPECT_EQ(opened.size(), 3u);
  EXPECT_EQ(f.GridCheats->model()->rowCount(), 2);
}

// The detail strip follows the current row of the browse query: after a filter it shows the
// row the filter lands on, after an empty result and a delete it shows nothing of the entry that
// went.
TEST_F(MainWindowData, DetailStripFollowsFilterEmptyResultAndDelete) {
  TForm1& f = *form_;
  const QString barrageUpdate = QString::fromStdString(DateToText(qc::Date{2007, 1, 10}.dayNumber()));
  const QString caesarEdit = QString::fromStdString(DateToText(qc::Date{2007, 1, 20}.dayNumber()));
  const auto strip = [&] {
    QStringList cells;
    for (int c = 0; c < 6; ++c) cells << f.DetailCell(f.DetailCheats, c);
    return cells;
  };
  ClickRow(f.GridCheats, 1);  // Barrage
  ASSERT_EQ(f.DetailCell(f.DetailCheats, 1), barrageUpdate);

  f.dxBarEdit1->setText("caes");
  f.FilterSearchClick();
  EXPECT_EQ(f.GridCheats->model()->rowCount(), 1);
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 1), "NoUpdate");
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 2), caesarEdit);

  f.dxBarEdit1->setText("no such title");
  f.FilterSearchClick();
  EXPECT_EQ(f.GridCheats->model()->rowCount(), 0);
  EXPECT_EQ(strip(), QStringList(6, QString()));

  f.ClearSearchClick();
  ASSERT_EQ(f.GridCheats->model()->rowCount(), 3);
  ClickRow(f.GridCheats, 2);  // Caesar III
  ASSERT_EQ(f.DetailCell(f.DetailCheats, 2), caesarEdit);
  boxes_.answer = true;
  f.DeleteClick();
  ASSERT_EQ(boxes_.questions.size(), 1);
  ASSERT_EQ(f.GridCheats->model()->rowCount(), 2);
  // The query stands on the last row left, Barrage, and the strip shows it.
  EXPECT_EQ(f.Catalogue().Cheatsql.FieldByName("Titel")->AsString(), "Barrage");
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 1), barrageUpdate);
  EXPECT_EQ(f.DetailCell(f.DetailCheats, 2), "Noedit");
}

// The keys of a browse grid, on the three PC cheats: rows move as in a desktop list, Tab leaves
// the grid, Ctrl+Tab and Ctrl+Shift+Tab change the tab.
TEST_F(MainWindowData, GridKeys) {
  TForm1& f = *form_;
  f.activateWindow();
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    int from;  // current row before the key
    int row;   // current row after it
    bool gridKeepsFocus;
    int tab;   // page shown after the key
  } cases[] = {
      {Qt::Key_Down, Qt::NoModifier, 0, 1, true, 0},          {Qt::Key_Up, Qt::NoModifier, 2, 1, true, 0},
      {Qt::Key_End, Qt::NoModifier, 0, 2, true, 0},           {Qt::Key_Home, Qt::NoModifier, 2, 0, true, 0},
      {Qt::Key_End, Qt::ControlModifier, 0, 2, true, 0},      {Qt::Key_Home, Qt::ControlModifier, 2, 0, true, 0},
      {Qt::Key_PageDown, Qt::NoModifier, 0, 2, true, 0},      {Qt::Key_PageUp, Qt::NoModifier, 2, 0, true, 0},
      {Qt::Key_Tab, Qt::NoModifier, 1, 1, false, 0},          {Qt::Key_Tab, Qt::ControlModifier, 1, 1, true, 1},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1, 1, true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << " modifiers " << int(c.modifiers));
    f.PageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    f.GridCheats->setFocus();
    f.GridCheats->setCurrentIndex(f.GridCheats->model()->index(c.from, 1));
    ASSERT_EQ(QApplication::focusWidget(), f.GridCheats);
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(f.GridCheats, &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
    QApplication::sendEvent(f.GridCheats, &release);
    QApplication::processEvents();
    EXPECT_EQ(f.GridCheats->currentIndex().row(), c.row);
    EXPECT_EQ(f.Catalogue().Cheatsql.RecNo(), c.row + 1);
    EXPECT_EQ(f.PageControl1->currentIndex(), c.tab);
    if (c.tab == 0) EXPECT_EQ(QApplication::focusWidget() == f.GridCheats, c.gridKeepsFocus);
  }
}

}  // namespace
