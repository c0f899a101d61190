// The search engine tab of the main window on the starter catalogue: searches started from the
// search box with the Include and Options check boxes, showing and opening a result, the help
// window, and closing the window while a search runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "app/support/AppTestSupport.h"
#include "app/support/Recorders.h"
#include "app/support/Catalogues.h"
#include "app/search/SearchTab.h"
#include "app/editing/EditorWiring.h"
#include "engine/ZovuDevir.h"
#include "app/main/SessionLog.h"
#include "app/export/TextExport.h"
#include "app/main/MainWindow.h"
#include "app/platform/TextFile.h"

namespace {

using quill::TSearchCollection;

constexpr char kPassword[] = "search-tab-pw";

class SearchTabTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    quilltest::App();
    catalogue_ = new quilltest::TempFolder;
    quilltest::WriteStarterCatalogue(catalogue_->path(), kPassword);
  }
  static void TearDownTestSuite() {
    delete catalogue_;
    catalogue_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(QFile::copy(catalogue_->path() + "quillrun.edb", folder_.path() + "quillrun.edb"));
    quill::TQuillSettings settings;
    settings.databasePassword = kPassword;
    form_ = std::make_unique<TForm1>(folder_.path(), settings, nullptr);
    ASSERT_TRUE(form_->TablesOpen()) << boxes_.messages.join(" / ").toStdString();
    form_->show();
    form_->PageControl1->setCurrentWidget(form_->TabSheet3);
    tab_ = &form_->SearchTab();
    list_ = form_->StringGrid1;
  }
  void TearDown() override {
    form_.reset();
    EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
  }

  // Types text into the search box and presses Enter there.
  void SearchFor(const QString& text) {
    form_->ComboBox->setEditText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(form_->ComboBox, &press);  // the box has the focus, its edit the text
  }
  QString Cell(int row, int column) const {
    const QTableWidgetItem* item = list_->item(row, column);
    return item ? item->text() : QString();
  }
  // Titles of the rows after the header, "title|system|kind" each.
  QStringList Rows() const {
    QStringList rows;
    for (int r = 1; r < list_->rowCount(); ++r)
      rows << Cell(r, 0) + '|' + Cell(r, 1) + '|' + Cell(r, 3);
    return rows;
  }

  static quilltest::TempFolder* catalogue_;
  quilltest::MessageRecorder boxes_;
  quilltest::TempFolder folder_;
  std::unique_ptr<TForm1> form_;
  quill::TSearchTab* tab_ = nullptr;
  QTableWidget* list_ = nullptr;
};
quilltest::TempFolder* SearchTabTest::catalogue_ = nullptr;

TEST_F(SearchTabTest, SearchBoxWithIncludeAndOptionsListsMatchesInWalkOrder) {
  struct Case {
    const char* query;
    bool cheats, walks, console, own;  // " Include "
    bool wholeWord, exactWord;         // " Options "
    QStringList rows;
    const char* count;
  };
  const QString thief = QStringLiteral("Thief II: The Metal Age|PC|2");
  const QString aoe2 = QStringLiteral("Age of Empires II: The Age of Kings");
  const Case cases[] = {
      {"age",
       true, true, true, true, true, false,
       {"Age of Empires|PC|2", aoe2 + "|PC|2", "Age of Mythology|PC|2", thief, aoe2 + "|Walk-PC|3",
        "Brain Age|Nintendo DS|4"},
       " Cheats found: 6"},
      {"age", false, false, true, false, true, false, {"Brain Age|Nintendo DS|4"}, " Cheats found: 1"},
      {"age", false, false, false, false, true, false, {"||"}, "  Cheats found: 0"},
      {"age",
       true, false, false, false, false, false,
       {"Age of Empires|PC|2", aoe2 + "|PC|2", "Age of Mythology|PC|2", "Barrage|PC|2", "Carmageddon|PC|2", thief,
        "Worms Armageddon|PC|2"},
       " Cheats found: 7"},
      {"age", true, true, true, true, true, true, {"||"}, "  Cheats found: 0"},
      {"  pitfall ", true, true, true, true, true, false, {"Pitfall!|Atari|1"}, " Cheats found: 1"},
  };
  QStringList searched;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (c.wholeWord ? " whole" : "") + (c.exactWord ? " exact" : ""));
    tab_->CheckBox5->setChecked(c.cheats);
    tab_->CheckBox6->setChecked(c.walks);
    tab_->CheckBox7->setChecked(c.console);
    tab_->CheckBox8->setChecked(c.own);
    tab_->CheckBox2->setChecked(c.wholeWord);
    tab_->CheckBox1->setChecked(c.exactWord);
    SearchFor(QString::fromLatin1(c.query));
    searched.prepend(QString::fromLatin1(c.query));

    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(form_->PanelText(0), QString::fromLatin1(c.count));
    EXPECT_EQ(form_->PanelText(1), QString());
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Title"));
    EXPECT_FALSE(form_->actGauge->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The box keeps the text searched for; its list is the history, newest first.
    EXPECT_EQ(form_->ComboBox->currentText(), QString::fromLatin1(c.query));
    QStringList items;
    for (int i = 0; i < form_->ComboBox->count(); ++i) items << form_->ComboBox->itemText(i);
    EXPECT_EQ(items, searched);
  }

  // The window's tables were sent to their first record, and the history outlives the window.
  form_->Catalogue().cheat.Next();
  form_->btnEngineSearch->trigger();  // the toolbar button searches too
  EXPECT_TRUE(form_->Catalogue().cheat.Bof());
  searched.prepend(QStringLiteral("  pitfall "));
  form_.reset();
  EXPECT_EQ(quill::LoadLines(folder_.path() + QLatin1String(quill::kSearchLogFile)), searched);
}

TEST_F(SearchTabTest, ClickShowsEntryDoubleClickOrKeyOpensItAndGoneEntryGivesNothing) {
  std::vector<std::pair<TSearchCollection, QString>> opened;
  tab_->OpenEditor = [&](TSearchCollection collection, TZovuDevir& table) {
    opened.emplace_back(collection, QString::fromLatin1(table.FieldByName("Titel")->AsString().c_str()));
  };
  SearchFor(QStringLiteral("barrage"));
  ASSERT_EQ(Rows(), QStringList{"Barrage|PC|2"});

  list_->setCurrentCell(1, 0);
  emit list_->cellClicked(1, 0);
  EXPECT_TRUE(tab_->dbRichEdit3->toPlainText().contains(QStringLiteral("standing still makes you an easy target")))
      << tab_->dbRichEdit3->toPlainText().toStdString();
  EXPECT_EQ(form_->PanelText(1), QStringLiteral("Barrage"));
  EXPECT_EQ(form_->PanelText(2), QStringLiteral("System: PC"));
  EXPECT_EQ(tab_->Edit1, QStringLiteral("Barrage"));

  emit list_->cellDoubleClicked(1, 0);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(list_, &key);
  QKeyEvent arrow(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(list_, &arrow);  // no character: opens nothing
  const std::pair<TSearchCollection, QString> barrage{TSearchCollection::PcCheats, QStringLiteral("Barrage")};
  EXPECT_EQ(opened, (std::vector{barrage, barrage}));
  // The header and a row past the list open nothing.
  EXPECT_FALSE(tab_->OpenResult(0));
  EXPECT_FALSE(tab_->OpenResult(2));

  // The entry is deleted after the search: its row shows and opens nothing of another entry.
  ASSERT_TRUE(form_->Catalogue().cheat.Locate("Titel", TVariant(std::string("Barrage")), 0));
  form_->Catalogue().cheat.Delete();
  form_->Catalogue().cheat.First();
  const QString firstTitle = QString::fromLatin1(form_->Catalogue().cheat.FieldByName("Titel")->AsString().c_str());
  emit list_->cellClicked(1, 0);
  EXPECT_TRUE(tab_->dbRichEdit3->toPlainText().isEmpty());
  emit list_->cellDoubleClicked(1, 0);
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(QString::fromLatin1(form_->Catalogue().cheat.FieldByName("Titel")->AsString().c_str()), firstTitle);
}

// The headings stay fixed above the results: row 0 holds them but is never shown as a row.
TEST_F(SearchTabTest, HeadingStaysFixedAcrossSearches) {
  SearchFor("age");
  SearchFor("mario");
  ASSERT_GT(list_->rowCount(), 2);
  EXPECT_TRUE(list_->isRowHidden(0));
  EXPECT_FALSE(list_->horizontalHeader()->isHidden());
  EXPECT_EQ(list_->horizontalHeaderItem(0)->text(), "Title");
  EXPECT_EQ(list_->horizontalHeaderItem(1)->text(), "System");
  EXPECT_EQ(Cell(0, 0), "Title");
  list_->setCurrentCell(1, 0);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(list_, &up);
  EXPECT_EQ(list_->currentRow(), 1);
}

// What is typed is what is searched for: a longer history item that begins with it is offered,
// never filled in, and Enter searches for the typed text.
TEST_F(SearchTabTest, TypedTextIsSearchedAsTyped) {
  form_->activateWindow();
  SearchFor("age +empires");
  ASSERT_EQ(tab_->History().Items().value(0), "age +empires");
  QLineEdit* edit = form_->ComboBox->lineEdit();
  edit->clear();
  edit->setFocus();
  for (const QChar ch : QStringLiteral("age")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(edit, &release);
    QApplication::processEvents();
  }
  EXPECT_EQ(form_->ComboBox->currentText(), "age");
  EXPECT_FALSE(edit->hasSelectedText());
  // Enter goes to whatever has the keyboard now (the offer's list when it is shown).
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : edit;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(target, &enter);
  QApplication::processEvents();
  EXPECT_EQ(tab_->History().Items().value(0), "age");
  EXPECT_EQ(form_->ComboBox->currentText(), "age");
}

// Saving on the search tab writes the shown result's text with the footer, named after its title.
TEST_F(SearchTabTest, SaveWritesTheShownResultUnderItsTitle) {
  const QString path = folder_.path() + QStringLiteral("result.txt");
  quilltest::SaveRecorder dialog(path);
  form_->popTextSave->trigger();  // nothing shown yet: nothing asked, nothing written
  EXPECT_TRUE(dialog.proposed.isEmpty());
  EXPECT_FALSE(QFile::exists(path));

  SearchFor(QStringLiteral("barrage"));
  emit list_->cellClicked(1, 0);
  form_->popTextSave->trigger();
  EXPECT_EQ(dialog.proposed, QStringList{QStringLiteral("Barrage")});
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  EXPECT_TRUE(bytes.contains("standing still makes you an easy target")) << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("Taken from Quillrun 2007\r\n")) << bytes.toStdString();
}

TEST_F(SearchTabTest, SearchInfoOpensHelpWindow) {
  QString title;
  bool closeButton = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    title = modal->windowTitle();
    for (QPushButton* b : modal->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Close")) {
        closeButton = true;
        b->click();
        return;
      }
    static_cast<QDialog*>(modal)->reject();
  });
  form_->btnSearchInfo->trigger();
  EXPECT_EQ(title, QStringLiteral("Search help"));
  EXPECT_TRUE(closeButton);
}

TEST_F(SearchTabTest, NoRouteOpensAnEditorWhileTheSearchWalksTheTables) {
  // The lists windows open editors through the window's hook, not through the grids: part way
  // through the walk the hook is asked for the first PC cheat.
  quill::InstallEntryEditors(*form_);
  TZovuDevir& cheat = form_->Catalogue().cheat;
  cheat.First();
  const int id = cheat.FieldByName("id")->AsInteger();
  int ticks = 0;
  bool runningThen = false;
  QString opened;
  tab_->Walk().SetClock([&]() -> std::int64_t {
    if (++ticks == 30) {
      QMetaObject::invokeMethod(
          form_.get(),
          [&] {
            runningThen = form_->SearchRunning();
            QTimer::singleShot(0, [&] {
              if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened = modal->metaObject()->className();
                modal->reject();
              }
            });
            form_->OpenEditor(1, id);
            form_->btnStopSearch->trigger();
          },
          Qt::QueuedConnection);
    }
    return std::int64_t(ticks) * 1000;
  });
  tab_->CheckBox2->setChecked(false);
  SearchFor(QStringLiteral("e"));
  QApplication::processEvents();
  EXPECT_TRUE(runningThen);
  EXPECT_EQ(opened, QString());
  EXPECT_EQ(tab_->Walk().State(), quill::TSearchState::Stopped);
}

TEST_F(SearchTabTest, ClosingTheWindowDuringSearchStopsItFirstThenCloses) {
  // Every record serves the window's events; part way through PC-Cheats the user double-clicks
  // the first result and closes the window.
  int ticks = 0;
  bool runningThen = false, openedThen = true;
  tab_->Walk().SetClock([&]() -> std::int64_t {
    if (++ticks == 30) {
      QMetaObject::invokeMethod(
          form_.get(),
          [&] {
            runningThen = form_->SearchRunning();
            openedThen = tab_->OpenResult(1);
            form_->close();
          },
          Qt::QueuedConnection);
    }
    return std::int64_t(ticks) * 1000;
  });
  tab_->CheckBox2->setChecked(false);  // "e" is in nearly every record
  SearchFor(QStringLiteral("e"));

  EXPECT_TRUE(runningThen);
  EXPECT_FALSE(openedThen);  // an editor could change the tables under the walk
  EXPECT_EQ(tab_->Walk().State(), quill::TSearchState::Stopped);
  EXPECT_TRUE(form_->isVisible());  // the close waited for the walk to end
  EXPECT_TRUE(form_->Catalogue().cheat.Active());
  // The partial list with its spare row, no count.
  ASSERT_GT(list_->rowCount(), 3);
  EXPECT_LT(list_->rowCount(), 30);
  EXPECT_FALSE(Cell(list_->rowCount() - 2, 0).isEmpty());
  EXPECT_TRUE(Cell(list_->rowCount() - 1, 0).isEmpty());
  EXPECT_EQ(form_->PanelText(0), QString());
  EXPECT_EQ(form_->PanelText(1), QStringLiteral("Searching in PC-Cheats...."));

  QApplication::processEvents();  // the close comes again
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->Catalogue().cheat.Active());
}

}  // namespace
