// The title filter, the console system list and the reset button of the main window, on a small
// catalogue in a temporary program folder: the grids list the titles that contain the typed
// fragment (case ignored), typed quotes cannot leave the string literal, the console list keeps
// its system under a title filter, and the reset lists everything again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QKeyEvent>
#include <QToolButton>
#include <memory>
#include <ostream>

#include "app/support/MainWindowFixture.h"
#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"
#include "app/browse/SystemList.h"
#include "app/browse/TitleFilter.h"
#include "app/main/MainWindow.h"

void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

namespace qc = quill::catalogue;

constexpr char kPassword[] = "title-filter-pw";

qc::Entry MakeEntry(qc::Collection c, const char* title, const char* system = "") {
  return quilltest::MakeEntry(c, title, 1, "text", system);
}

void BuildCatalogue(const QString& folder) {
  std::vector<qc::Entry> entries;
  for (const char* t : {"Barrage", "Age of Empires", "Caesar III", "Baldur's Gate", "100% Orange"})
    entries.push_back(MakeEntry(qc::Collection::Cheat, t));
  for (const char* t : {"Doom", "Anno"}) entries.push_back(MakeEntry(qc::Collection::Walk, t));
  entries.push_back(MakeEntry(qc::Collection::Konsole, "Mario Kart", "Wii"));
  entries.push_back(MakeEntry(qc::Collection::Konsole, "Super Mario 64", "Nintendo64"));
  entries.push_back(MakeEntry(qc::Collection::Konsole, "Mario Party", "Wii"));
  entries.push_back(MakeEntry(qc::Collection::Konsole, "Zelda", "Wii"));
  entries.push_back(MakeEntry(qc::Collection::Own, "My Notes", "PC"));
  entries.push_back(MakeEntry(qc::Collection::Own, "Other", "PC"));
  quilltest::WriteSmallCatalogue(folder, kPassword, entries,
                                 {quilltest::MakeLink("Home", "http://quillrun.example/"),
                                  quilltest::MakeLink("Forum", "http://quillrun.example/")});
}

void PressReturn(QWidget* widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// The titles a grid shows, in order (column 0 or 1, where the title is).
QStringList Titles(const QTableView* grid, int column) {
  QStringList out;
  for (int r = 0; r < grid->model()->rowCount(); ++r)
    out << grid->model()->data(grid->model()->index(r, column)).toString();
  return out;
}

// Typed text becomes one string literal whatever quotes it holds.
TEST(SqlStringLiteral, DoublesEverySingleQuote) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "''"}, {"Baldur's Gate", "'Baldur''s Gate'"}, {"''", "''''''"}, {"x' or 'a'='a", "'x'' or ''a''=''a'"}};
  for (const auto& [text, literal] : cases) EXPECT_EQ(quill::SqlStringLiteral(text), literal) << text;
}

class TitleFilter : public quilltest::MainWindowFixture {
 protected:
  void Prepare(quill::TQuillSettings& settings) override {
    BuildCatalogue(folder_.path());
    settings.databasePassword = kPassword;
  }

  // Types the fragment into the filter box and presses Enter there.
  void Filter(const QString& fragment) {
    form_->dxBarEdit1->setText(fragment);
    PressReturn(form_->dxBarEdit1);
  }
};

TEST_F(TitleFilter, EachTabListsTheTitlesHoldingTheFragment) {
  TForm1& f = *form_;
  struct Case {
    QWidget* tab;
    QTableView* grid;
    int column;
    const char* fragment;
    QStringList titles;
  };
  const Case cases[] = {
      {f.TabSheet1, f.GridCheats, 1, "age", {"Age of Empires", "Barrage"}},
      {f.TabSheet1, f.GridCheats, 1, "baldur's", {"Baldur's Gate"}},
      {f.TabSheet1, f.GridCheats, 1, "'", {"Baldur's Gate"}},
      // A typed quote cannot end the literal: this matches no title instead of every title.
      {f.TabSheet1, f.GridCheats, 1, "x' or 'a'='a", {}},
      // '%' and '_' typed by the user are wildcards.
      {f.TabSheet1, f.GridCheats, 1, "ba%e", {"Baldur's Gate", "Barrage"}},
      {f.TabSheet1, f.GridCheats, 1, "ca_sar", {"Caesar III"}},
      {f.TabSheet2, f.GridWalk, 1, "NN", {"Anno"}},
      {f.TabSheet9, f.GridOwn, 0, "note", {"My Notes"}},
      {f.TabSheet5, f.GridLinks, 0, "HOM", {"Home"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    f.PageControl1->setCurrentWidget(c.tab);
    Filter(QString::fromLatin1(c.fragment));
    EXPECT_EQ(Titles(c.grid, c.column), c.titles);
  }

  // An empty box: Enter and "Search" leave the last result.
  f.PageControl1->setCurrentWidget(f.TabSheet1);
  Filter("age");
  f.dxBarEdit1->clear();
  PressReturn(f.dxBarEdit1);
  ASSERT_TRUE(f.btnFilterSearch->isEnabled());
  f.btnFilterSearch->trigger();
  EXPECT_EQ(Titles(f.GridCheats, 1), (QStringList{"Age of Empires", "Barrage"}));
  // Re-applied directly with an empty box, the pattern matches every title.
  f.ApplyTitleFilter();
  EXPECT_EQ(f.GridCheats->model()->rowCount(), 5);
}

TEST_F(TitleFilter, ConsoleSystemCombinesWithTheTitleAndResets) {
  TForm1& f = *form_;
  f.PageControl1->setCurrentWidget(f.TabSheet6);
  QApplication::processEvents();
  ASSERT_NE(f.InspectorBar1, nullptr);
  EXPECT_EQ(quill::SystemListCaptions().size(), 18);
  EXPECT_EQ(quill::SystemListCaptions().front(), "All Systems");

  EXPECT_EQ(f.InspectorBar1->Chosen(), "All Systems");  // marked from the start
  f.InspectorBar1->Button("Wii")->click();
  EXPECT_EQ(f.Edit2, "Wii");
  EXPECT_EQ(f.InspectorBar1->Chosen(), "Wii");
  EXPECT_EQ(Titles(f.GridKonsole, 1), (QStringList{"Mario Kart", "Mario Party", "Zelda"}));
  Filter("mario");
  EXPECT_EQ(Titles(f.GridKonsole, 1), (QStringList{"Mario Kart", "Mario Party"}));

  // Choosing a system drops the title filter; "All Systems" lists every console title.
  f.InspectorBar1->Button("Nintendo64")->click();
  EXPECT_EQ(f.dxBarEdit1->text(), "");
  EXPECT_EQ(Titles(f.GridKonsole, 1), (QStringList{"Super Mario 64"}));
  f.InspectorBar1->Button("All Systems")->click();
  EXPECT_EQ(f.GridKonsole->model()->rowCount(), 4);

  // Reset: every console title, "All Systems" in force, the box and the panels empty.
  f.InspectorBar1->Button("Wii")->click();
  Filter("mario");
  f.SetPanelText(1, "kept");
  ASSERT_TRUE(f.btnClear->isEnabled());
  f.btnClear->trigger();
  EXPECT_EQ(f.Edit2, "All Systems");
  EXPECT_EQ(f.InspectorBar1->Chosen(), "All Systems");
  EXPECT_EQ(f.dxBarEdit1->text(), "");
  EXPECT_EQ(f.PanelText(1), "");
  EXPECT_EQ(f.GridKonsole->model()->rowCount(), 4);
  Filter("mario");  // no system left in force
  EXPECT_EQ(Titles(f.GridKonsole, 1), (QStringList{"Mario Kart", "Mario Party", "Super Mario 64"}));
}

TEST_F(TitleFilter, ResetListsTheWholeCollectionAgain) {
  TForm1& f = *form_;
  const std::pair<QWidget*, QTableView*> tabs[] = {
      {f.TabSheet1, f.GridCheats}, {f.TabSheet2, f.GridWalk}, {f.TabSheet9, f.GridOwn}, {f.TabSheet5, f.GridLinks}};
  for (const auto& [tab, grid] : tabs) {
    f.PageControl1->setCurrentWidget(tab);
    const int all = grid->model()->rowCount();
    Filter("zzz");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    f.btnClear->trigger();
    EXPECT_EQ(grid->model()->rowCount(), all);
    EXPECT_EQ(f.dxBarEdit1->text(), "");
  }
}

}  // namespace
