// Opening the entry editors from the main window: double click, Enter, the "Edit" button and
// pop-up entry of each entry tab and the search results open the collection's editor on the
// row's entry; closing the program with an editor open keeps what was typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <memory>

#include "app/support/MainWindowFixture.h"
#include "app/catalogue/Catalogue.h"
#include "app/editing/EditorFixture.h"
#include "app/editing/EditorWiring.h"
#include "app/editing/EntryEditor.h"
#include "app/main/MainWindow.h"
#include "app/search/SearchTab.h"
#include "app/search/SearchWalk.h"

namespace {

class EditorWiring : public quilltest::MainWindowFixture {
 protected:
  void Prepare(quill::TQuillSettings& settings) override {
    quilltest::BuildEditorCatalogue(folder_.path());
    settings.databasePassword = quilltest::kEditorPassword;
    settings.homeSite = quilltest::kEditorHome;
  }
  void Install(TForm1& form) override { quill::InstallEntryEditors(form); }

  // Runs command; the editor it opens modally is recorded ("class id") and handed to answer
  // (which must close it), or cancelled.
  QString Opened(const std::function<void()>& command, std::function<void(TEntryEditor&)> answer = {}) {
    QString seen;
    QTimer::singleShot(0, [&] {
      auto* editor = qobject_cast<TEntryEditor*>(QApplication::activeModalWidget());
      if (!editor) return;
      seen = QString("%1 %2").arg(editor->objectName()).arg(editor->EntryId());
      if (answer) answer(*editor);
      else editor->CancelClick();
    });
    command();
    QApplication::processEvents();
    return seen;
  }
};

TEST_F(EditorWiring, EveryRouteOpensTheCollectionsEditorOnTheRow) {
  TForm1& f = *form_;
  struct Case {
    QWidget* tab;
    QTableView* grid;
    const char* editor;
  };
  const Case cases[] = {{f.TabSheet1, f.GridCheats, "Teditpc"},
                        {f.TabSheet2, f.GridWalk, "TEditwalk"},
                        {f.TabSheet6, f.GridKonsole, "TEditkon"},
                        {f.TabSheet9, f.GridOwn, "TEditown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    // The row titled "Plain" is entry 2 in every collection.
    int plain = -1;
    for (int r = 0; r < c.grid->model()->rowCount(); ++r)
      for (int col = 0; col < c.grid->model()->columnCount(); ++col)
        if (c.grid->model()->index(r, col).data().toString() == "Plain") plain = r;
    ASSERT_GE(plain, 0);
    const QString expected = QString("%1 2").arg(c.editor);
    SelectRow(c.tab, c.grid, plain);
    EXPECT_EQ(Opened([&] { emit c.grid->doubleClicked(c.grid->currentIndex()); }), expected);
    EXPECT_EQ(Opened([&] {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(c.grid, &enter);
              }),
              expected);
    ASSERT_TRUE(f.btnEdit->isEnabled());
    EXPECT_EQ(Opened([&] { f.btnEdit->trigger(); }), expected);
    ASSERT_TRUE(f.popEdit->isEnabled());
    EXPECT_EQ(Opened([&] { f.popEdit->trigger(); }), expected);
  }
  // The Links tab has an editor of its own (tests/app/ownbase); this catalogue has no links, so
  // it opens nothing and says nothing.
  SelectRow(f.TabSheet5, f.GridLinks, 0);
  boxes_.messages.clear();
  f.OpenEditor(5, 1);
  EXPECT_TRUE(boxes_.messages.isEmpty());
}

TEST_F(EditorWiring, SearchResultsOpenTheirEntrysEditor) {
  quill::TCatalogue& c = form_->Catalogue();
  ASSERT_TRUE(c.konsole.Locate("id", TVariant(1), 0));
  EXPECT_EQ(Opened([&] { form_->SearchTab().OpenEditor(quill::TSearchCollection::Console, c.konsole); }),
            "TEditkon 1");
  ASSERT_TRUE(c.own.Locate("id", TVariant(2), 0));
  EXPECT_EQ(Opened([&] { form_->SearchTab().OpenEditor(quill::TSearchCollection::OwnBase, c.own); }), "TEditown 2");
}

TEST_F(EditorWiring, ClosingTheProgramWithAnEditorOpenKeepsWhatWasTyped) {
  SelectRow(form_->TabSheet2, form_->GridWalk, 0);
  const QString seen = Opened([&] { form_->popEdit->trigger(); },
                              [&](TEntryEditor& editor) {
                                editor.EntryText->setPlainText("typed before the end");
                                form_->close();
                              });
  EXPECT_EQ(seen, "TEditwalk 1");
  form_.reset();

  quill::TCatalogue reopened;
  reopened.SetFile((folder_.path() + "quillrun.edb").toStdString(), quilltest::kEditorPassword);
  ASSERT_TRUE(reopened.Open());
  ASSERT_TRUE(reopened.walk.Locate("id", TVariant(1), 0));
  EXPECT_EQ(reopened.walk.FieldByName("Text")->AsString(), "typed before the end");
  EXPECT_EQ(reopened.walk.FieldByName("wieoft")->AsInteger(), 6);
  EXPECT_FALSE(reopened.walk.FieldByName("EDate")->IsNull());
}

}  // namespace
