// The new-entry dialogs on a small catalogue: the checks of each dialog in their order, the one
// row OK inserts with its initial values and a new id that detail rows then carry, Cancel
// writing nothing, the console system preselected from the main window's filter, and text
// files read into the text box (UTF-8, Windows-1252, characters the catalogue cannot hold).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/editing/Attachments.h"
#include "app/editing/EditorFixture.h"
#include "app/editing/EntryTextFile.h"
#include "app/editing/NewEntry.h"
#include "app/editing/NewEntryDialogs.h"
#include "engine/ZovuDevir.h"

namespace {

// Works each new-entry dialog through its widgets and then looks at the catalogue's tables, so a
// result counts only once it has reached the database. The collection numbers 1, 2, 6 and 9 pick
// the dialog, and TableOf gives the table in which its entries are counted. Most of the tests take
// a dialog from the fixture's Dialog(), note the row count, fill in the fields, click OK or Cancel
// and compare the count again. Texts are read back in the form in which they are stored, not as
// the text box shows them.
const char* TableOf(int collection) {
  switch (collection) {
    case 1: return "cheat";
    case 2: return "walk";
    case 6: return "konsole";
    default: return "own";
  }
}

// Counts with a table object of its own, opened and closed here, so the position of the
// catalogue's own datasets plays no part in the result.
int RowCount(const char* table) {
  TZovuDevir t;
  t.SetDatabaseName("quillrun");
  t.SetTableName(table);
  t.Open();
  const int n = t.RecordCount();
  t.Close();
  return n;
}

// WriteOnly empties an existing file, so a name can be used again in a loop. The file is closed
// when f goes out of scope, so the caller can read it at once. A failed ASSERT leaves only this
// helper, not the test that called it.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class NewEntry : public quilltest::EditorFixture {
 protected:
  // The caller owns the dialog. Its clearPanels callback holds this fixture's address, so the
  // dialog must not outlive the test. An empty system stands for no filter in the main window.
  std::unique_ptr<TNewEntryDialog> Dialog(int collection, const QString& system = QString()) {
    quill::TNewEntryContext c;
    c.catalogue = catalogue_.get();
    c.activeCollection = collection;
    c.selectedSystem = system;
    c.startFolder = folder_.path();
    c.clearPanels = [this] { ++panelsCleared_; };
    return quill::MakeNewEntryDialog(c);
  }
  // Grows over all the dialogs of one test, so a check compares it with the value noted before the
  // click.
  int panelsCleared_ = 0;
};

TEST_F(NewEntry, EachDialogChecksTitleThenKindThenSystemAndKeepsItsInputOnAFailure) {
  struct Case {
    int collection;
    const char* title;
    int kind;    // index in the list, -1 none, -2 as preset
    int system;  // likewise
    const char* message;
  };
  // Each message belongs to the first check that fails: {6, "", -1, -1} lacks title, kind and
  // system, yet only the title is reported. The rows for 1 and 2 keep -2 in both places, so the
  // loop never touches lists that those dialogs may not have.
  const Case cases[] = {
      {1, "", -2, -2, " No Cheat Title!"},
      {2, "", -2, -2, " No Walktrough Title!"},
      // The kind and system wait until a title is there.
      {6, "", -1, -1, " No Cheat Title!"},
      {6, "Halo", -1, -1, " Choose Game Type!"},
      {6, "Halo", -2, -2, " Choose Game System!"},  // the kind is preset to "Cheat"
      {9, "", -1, -1, " No Cheat Title!"},
      {9, "Mine", -2, 3, " Choose Game Type!"},     // no preset in the own dialog
      {9, "Mine", 1, -2, " Choose Game System!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.collection << " '" << c.title << "'");
    const int before = RowCount(TableOf(c.collection));
    auto d = Dialog(c.collection);
    d->Title->setText(QString::fromLatin1(c.title));
    d->TextBox->setPlainText("typed text");
    // An index of -1 takes a preset away: for collection 6 it removes "Cheat", and so the game
    // type is asked for.
    if (c.kind != -2) d->Kind->setCurrentIndex(c.kind);
    if (c.system != -2) d->System->setCurrentIndex(c.system);
    d->OkButton->click();
    EXPECT_EQ(d->StatusText(), QString::fromLatin1(c.message));
    EXPECT_EQ(d->TextBox->toPlainText(), "typed text");
    EXPECT_EQ(d->Title->text(), QString::fromLatin1(c.title));
    // Zero is the result a dialog starts with, so OK has not accepted it.
    EXPECT_EQ(d->result(), 0);
    EXPECT_EQ(RowCount(TableOf(c.collection)), before);
  }
  // An empty string means that no problem was found; the empty second value is no obstacle.
  EXPECT_EQ(quill::NewEntryProblem(6, {"t", "", "Hint", "Wii"}), QString());
}

TEST_F(NewEntry, OkInsertsOneRowWithTheInitialValuesAndItsIdIsCarriedByDetailRows) {
  const double today = quill::TodayDayNumber();
  struct Case {
    int collection;
    const char* caption;
  };
  for (const Case& c : {Case{1, "Add a new PC-Cheat"}, Case{2, "Add a new PC-Walktrough"},
                        Case{6, "Add a new Console Cheat"}, Case{9, "Add a new OWN Cheat"}}) {
    SCOPED_TRACE(c.collection);
    const char* table = TableOf(c.collection);
    const int before = RowCount(table);
    const int cleared = panelsCleared_;
    auto d = Dialog(c.collection);
    EXPECT_EQ(d->windowTitle(), c.caption);
    d->Title->setText("New Game");
    d->TextBox->setPlainText("line one\nline two");
    // Kind and System can be null, hence the tests. findText answers -1 for an unknown name, which
    // would clear the choice and make OK fail.
    if (d->Kind) d->Kind->setCurrentIndex(d->Kind->findText("Tip"));
    if (d->System) d->System->setCurrentIndex(d->System->findText("Wii"));
    d->OkButton->click();
    // A single space, not an empty string, is the status line with nothing to report.
    EXPECT_EQ(d->StatusText(), " ");
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(panelsCleared_, cleared + 1);
    EXPECT_EQ(RowCount(table), before + 1);
    const int id = int(d->NewId());
    EXPECT_GT(id, 2);
    auto v = [&](const char* field) { return Value(table, id, field); };
    EXPECT_EQ(v("Titel").AsString(), "New Game");
    // The text box separates lines with \n, while the table holds \r\n.
    EXPECT_EQ(v("Text").AsString(), "line one\r\nline two");
    EXPECT_DOUBLE_EQ(v("ADate").AsDouble(), today);
    for (const char* flag : {"Noteflag", "Fileflag", "FileFlag1", "Graphicflag"}) EXPECT_EQ(v(flag).AsString(), "No") << flag;
    for (const char* zero : {"wieoft", "favorit", "rate"}) EXPECT_EQ(v(zero).AsInt64(), 0) << zero;
    // The tables differ in their fields: the own table is checked for own, System and art, the
    // others for AponDate and flag, and konsole for datum and System as well.
    if (c.collection == 9) {
      EXPECT_EQ(v("own").AsInt64(), 1);
      EXPECT_EQ(v("System").AsString(), "Wii");
      EXPECT_EQ(v("art").AsString(), "Tip");
    } else {
      EXPECT_DOUBLE_EQ(v("AponDate").AsDouble(), today);
      EXPECT_EQ(v("flag").AsInt64(), 0);
    }
    if (c.collection == 6) {
      EXPECT_DOUBLE_EQ(v("datum").AsDouble(), today);
      EXPECT_EQ(v("System").AsString(), "Wii");
    }
    // The browse query shows the new title.
    const quill::TCollectionInfo& info = catalogue_->Collection(c.collection);
    // The test does not reopen the query, so OK must have brought it up to date.
    EXPECT_TRUE(info.browse->Locate("id", TVariant(id), 0));
    // A file stored on the new entry carries its id.
    ASSERT_TRUE(info.entry->Locate("id", TVariant(id), 0));
    const QString file = folder_.file("notes.txt");
    WriteFile(file, "x");
    EXPECT_GT(quill::StoreFile({info.entry, info.pictures, info.files, id}, file), 0);
    // Ends an edit still pending on the entry before the detail rows are counted.
    info.entry->CheckBrowseMode();
    // Files lie in a separate detail table for each collection and are tied to their entry by id.
    EXPECT_EQ(Rows(c.collection == 1 ? "lagerf" : c.collection == 2 ? "lagerwf" : c.collection == 6 ? "lagerkf" : "lagerof",
                   "id", id),
              1);
  }
}

TEST_F(NewEntry, CancelWritesNothingAndTheConsoleDialogPreselectsTheSystemInForce) {
  for (int collection : {1, 2, 6, 9}) {
    const int before = RowCount(TableOf(collection));
    auto d = Dialog(collection);
    d->Title->setText("Never");
    d->CancelButton->click();
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(RowCount(TableOf(collection)), before) << collection;
    // An emptied title is expected of dialogs 6 and 9 only.
    if (collection != 1 && collection != 2) EXPECT_TRUE(d->Title->text().isEmpty());
  }
  auto wii = Dialog(6, "Wii");
  EXPECT_EQ(wii->System->currentIndex(), 14);
  EXPECT_EQ(wii->Kind->currentText(), "Cheat");
  // The filter text must equal a list item exactly: "All Systems" is no item, and "wii" fails on
  // its case.
  EXPECT_EQ(Dialog(6, "All Systems")->System->currentIndex(), -1);
  EXPECT_EQ(Dialog(6, "wii")->System->currentIndex(), -1);
  // The own dialog ignores the system in force and presets neither list.
  auto own = Dialog(9, "Wii");
  EXPECT_EQ(own->System->currentIndex(), -1);
  EXPECT_EQ(own->Kind->currentIndex(), -1);
  EXPECT_EQ(own->System->itemText(17), "X.Box 360");
}

TEST_F(NewEntry, TextFilesAreReadAsUtf8WhenValidElseWindows1252AndUnstorableCharactersAreReported) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString text;
    bool utf8;
    QString unstorable;
  };
  // The first literal is split after \xBF because the letters of "caf" are hex digits and would be
  // read into the escape. The byte order mark is dropped, and both \r\n and a lone \r become \n.
  // In ansi.txt \xE9 is followed by a space, which is not valid UTF-8, so Windows-1252 applies and
  // \x80 becomes the euro sign. Omega occurs twice in greek.txt but is reported once.
  const Case cases[] = {
      {"utf8.txt", "\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC\r\nnext", QString::fromUtf8("café €\nnext"), true, {}},
      {"ansi.txt", "caf\xE9 \x80\rnext", QString::fromUtf8("café €\nnext"), false, {}},
      {"greek.txt", "\xCE\xA9 and \xE6\x97\xA5 and \xCE\xA9", QString::fromUtf8("Ω and 日 and Ω"), true,
       QString::fromUtf8("Ω日")},
  };
  auto d = Dialog(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(folder_.file(c.name), c.bytes);
    const quill::TEntryTextFile read = quill::ReadEntryTextFile(folder_.file(c.name));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.utf8, c.utf8);
    EXPECT_EQ(read.unstorable, c.unstorable);
    // One dialog takes the files in turn, so each load must replace the text of the one before.
    d->LoadTextFile(folder_.file(c.name));
    EXPECT_EQ(d->TextBox->toPlainText(), c.text);
    if (c.unstorable.isEmpty()) {
      EXPECT_EQ(d->StatusText(), " ");
    } else {
      EXPECT_TRUE(d->StatusText().contains(QString::fromUtf8("Ω (U+03A9)"))) << d->StatusText().toStdString();
      EXPECT_TRUE(d->StatusText().contains(QString::fromUtf8("日 (U+65E5)")));
    }
  }
  // Typed characters are named as well, and the report goes when they go.
  d->TextBox->clear();
  // The title is checked like the text. The box was emptied first, so only the title's characters
  // are left to report.
  d->Title->setText(QString::fromUtf8("Tokyo 東京"));
  EXPECT_TRUE(d->StatusText().contains(QString::fromUtf8("東 (U+6771)"))) << d->StatusText().toStdString();
  d->Title->setText("Tokyo");
  EXPECT_EQ(d->StatusText(), " ");
  d->TextBox->setPlainText(cases[2].text);
  // A file that cannot be read leaves the box as it was and reaches the error box.
  d->LoadTextFile(folder_.file("missing.txt"));
  EXPECT_EQ(d->TextBox->toPlainText(), cases[2].text);
  ASSERT_EQ(boxes_.errors.size(), 1);
  boxes_.errors.clear();
}

}  // namespace
