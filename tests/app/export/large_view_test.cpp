// The large view offscreen: caption and proposed name from the shown entry's own collection,
// save and print of the shown text with the footer, find (case-sensitive, from the end of the
// selection, no wrap), copy and select-all, and reading the entry from its table.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <ostream>
#include <stdexcept>

#include "app/support/AppTestSupport.h"
#include "app/support/Recorders.h"
#include "app/export/TextExport.h"
#include "app/export/TextPrinter.h"
#include "app/export/LargeView.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

// Readable failure messages for Qt text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Drives the view through its buttons and actions while recorders take the place of the message
// box, the save dialog and the printer, so no test waits for a user. A recorder has to exist
// before the click that needs it, and its lists are read afterwards. This address goes into each
// view and also into the expected footers, which are built with ExportBytes and ExportText, so the
// tests check that the footer is there rather than its wording.
const QString kHome = QStringLiteral("https://home.quillrun.example/");

// A file that cannot be opened reads as empty, which then fails the comparison with the expected
// bytes.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LargeViewTest, CaptionAndNameComeFromTheShownEntrysCollection) {
  // Qt widgets need the application object, so it is asked for before a view is made.
  quilltest::App();
  // Kinds 1 and 2 lose spaces and punctuation in the name and gain a fixed ending. Kind 3 keeps
  // its spaces and appends the system. Kind 4 turns "Mine/../x" and "P/C" into "Minex-PC", so no
  // path separator is left. Kind 0 has a general caption and the bare title.
  const struct {
    quill::TQuickViewEntry entry;
    const char* caption;
    const char* name;
  } cases[] = {
      {{1, "Half-Life: Opposing Force", "", "x"}, "Quillrun 2007 - PC Cheat - Half-Life: Opposing Force",
       "HalfLifeOpposingForce-pccheat"},
      {{2, "Myst (Book 1)", "", "x"}, "Quillrun 2007 - Walkthrough - Myst (Book 1)", "MystBook1-walkthr"},
      {{3, "Halo 3", "XBox 360", "x"}, "Quillrun 2007 - Console Cheat - Halo 3", "Halo 3-XBox 360"},
      {{4, "Mine/../x", "P/C", "x"}, "Quillrun 2007 - Own Cheat - Mine/../x", "Minex-PC"},
      {{0, "Lost", "", "x"}, "Show Cheat ", "Lost"},
  };
  for (const auto& c : cases) {
    Tcheatgros view(c.entry, kHome);
    EXPECT_EQ(view.windowTitle(), c.caption);
    EXPECT_EQ(view.ProposedName(), c.name);
  }
}

// A save or a print that throws ends in the error box: nothing escapes the button's click.
TEST(LargeViewTest, AFailingSaveOrPrintEndsInTheErrorBox) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  // Throws at the question for the file name, before there is a path to write to.
  struct ThrowingSave : quilltest::SaveRecorder {
    ThrowingSave() : SaveRecorder(QString()) {}
    QString AskSaveFileName(QWidget*, const QString&) override { throw std::runtime_error("no save dialog"); }
  } dialog;
  struct ThrowingPrinter : quilltest::PrintRecorder {
    quill::TPrintResult PrintAsked(QWidget*, const QString&) override { throw std::runtime_error("no printer"); }
  } printer;
  Tcheatgros view({1, "Doom", "", "iddqd"}, kHome);
  EXPECT_NO_THROW(view.SaveButton->click());
  EXPECT_NO_THROW(view.PrintButton->click());
  // The boxes carry the exceptions' own texts, in the order of the clicks.
  EXPECT_EQ(boxes.errors, (QStringList{"no save dialog", "no printer"}));
}

TEST(LargeViewTest, SavesAndPrintsTheShownTextWithTheFooter) {
  quilltest::App();
  quilltest::TempFolder folder;
  quilltest::MessageRecorder boxes;
  const quill::TQuickViewEntry entry{3, "Halo 3", "XBox 360", QStringLiteral("Skull: \u00C4rger\r\nStart+Y\r\n")};
  Tcheatgros view(entry, kHome);
  // The text box turns \r\n into \n, so saving has to put the \r\n back.
  EXPECT_EQ(view.Memo1->toPlainText(), "Skull: \u00C4rger\nStart+Y\n");

  const QString path = folder.path() + "halo.txt";
  {
    quilltest::SaveRecorder dialog(path);
    view.SaveButton->click();
    EXPECT_EQ(dialog.proposed, QStringList{"Halo 3-XBox 360"});
    // The umlaut is saved as the single byte \xC4. Exporting an empty text yields the footer
    // alone, which is expected right after the entry's text.
    EXPECT_EQ(ReadAll(path), QByteArray("Skull: \xC4rger\r\nStart+Y\r\n") + quill::ExportBytes({}, kHome));
  }
  {
    // An empty path is the answer of a cancelled save dialog. The file of the first save is
    // removed, or its presence would say nothing about the second click.
    quilltest::SaveRecorder dialog{QString()};
    ASSERT_TRUE(QFile::remove(path));
    view.SaveButton->click();
    EXPECT_FALSE(QFile::exists(path));
  }

  quilltest::PrintRecorder printer;
  view.PrintButton->click();
  EXPECT_TRUE(printer.printedNow.isEmpty()) << "the large view asks with the print dialog first";
  EXPECT_EQ(printer.printedAsked, QStringList{quill::ExportText(view.Memo1->toPlainText(), kHome)});
  EXPECT_TRUE(boxes.errors.isEmpty());
  // The recorder gives this answer to the next print. No error was recorded before, so the list
  // must then hold exactly this one.
  printer.answer = quill::TPrintResult::Failed;
  view.PrintButton->click();
  EXPECT_EQ(boxes.errors, QStringList{quill::kPrintFailedText});
}

class LargeViewFindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quilltest::App();
    view_ = std::make_unique<Tcheatgros>(quill::TQuickViewEntry{1, "t", "", "Alpha beta ALPHA alpha\r\nalpha end"}, kHome);
    // Counts the beeps instead of sounding them, so a failed search can be checked.
    view_->Beep = [this] { ++beeps_; };
  }
  // Start and end come in ascending order whichever way the selection was made.
  std::pair<int, int> Selection() const {
    const QTextCursor c = view_->Memo1->textCursor();
    return {c.selectionStart(), c.selectionEnd()};
  }
  std::unique_ptr<Tcheatgros> view_;
  int beeps_ = 0;
};

TEST_F(LargeViewFindTest, FindsCaseSensitivelyForwardWithoutWrapping) {
  // "Alpha" at 0 and "ALPHA" at 11 differ in case; "alpha" is at 17 and, on the second line, 23.
  EXPECT_TRUE(view_->FindNext("alpha"));
  EXPECT_EQ(Selection(), std::make_pair(17, 22));
  EXPECT_TRUE(view_->FindNext("alpha"));
  // The \r\n counts as one position in the text box: the first line ends at 22 and the second
  // begins at 23.
  EXPECT_EQ(Selection(), std::make_pair(23, 28));
  EXPECT_EQ(beeps_, 0);
  // Past the last one: a beep, no wrap, the selection stays.
  EXPECT_FALSE(view_->FindNext("alpha"));
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(Selection(), std::make_pair(23, 28));
  // A search starts after the user's own selection (0 to 12 holds the "A"s at 0 and 11).
  QTextCursor c = view_->Memo1->textCursor();
  c.setPosition(0);
  c.setPosition(12, QTextCursor::KeepAnchor);
  // textCursor() returned a copy, so the new selection takes effect only when it is set back.
  view_->Memo1->setTextCursor(c);
  EXPECT_TRUE(view_->FindNext("A"));
  // The search goes on from 12, inside "ALPHA" (11 to 16), so the next capital A is its last
  // letter at 15.
  EXPECT_EQ(Selection(), std::make_pair(15, 16));
  EXPECT_FALSE(view_->FindNext("gamma"));
  EXPECT_EQ(beeps_, 2);
  EXPECT_EQ(Selection(), std::make_pair(15, 16));
}

TEST_F(LargeViewFindTest, FindDialogDrivesTheSearch) {
  view_->show();
  view_->SearchClick();
  TFindDialog* find = view_->FindDialog1;
  EXPECT_TRUE(find->isVisible());
  EXPECT_FALSE(find->FindButton->isEnabled()) << "nothing to find yet";
  find->FindText->setText("ALPHA");
  ASSERT_TRUE(find->FindButton->isEnabled());
  find->FindButton->click();
  // The capitals match only the third word; "Alpha" at 0 is passed over.
  EXPECT_EQ(Selection(), std::make_pair(11, 16));
  // The second click starts at 16, finds no further "ALPHA" and beeps.
  find->FindButton->click();
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(Selection(), std::make_pair(11, 16));
}

TEST_F(LargeViewFindTest, CopyAndSelectAll) {
  // The clipboard outlasts a single test, so it is emptied lest an older text pass for the copied
  // one.
  QGuiApplication::clipboard()->clear();
  view_->FindNext("beta");
  view_->CopyAction->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "beta");
  view_->SelectAllAction->trigger();
  view_->CopyAction->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Alpha beta ALPHA alpha\nalpha end");
}

TEST(LargeViewEntryTest, ReadsTheCurrentRowOfItsTable) {
  quilltest::App();
  // Declared before the database, so the folder outlives it.
  quilltest::TempFolder folder;
  TEasyDatabase db;
  db.SetDatabaseName("largeview");
  db.SetDatabaseFileName(folder.file("quillrun.edb").toStdString());
  db.SetPassword("large-view-test-pw");
  // The tables below find this database by the name "largeview", so it is opened before they are
  // used.
  db.Open();
  {
    TZovuDevir create;
    create.SetDatabaseName("largeview");
    create.SetTableName("konsole");
    create.FieldDefs().Add("Titel", ftString, 60);
    create.FieldDefs().Add("Text", ftMemo);
    create.FieldDefs().Add("System", ftString, 30);
    create.CreateTable();
  }
  TZovuDevir konsole;
  konsole.SetDatabaseName("largeview");
  konsole.SetTableName("konsole");
  konsole.Open();
  // The accented title is given as a Windows-1252 byte and must come back as Unicode.
  for (const char* title : {"Halo 3", "Caf\xE9 Racer"}) {
    konsole.Append();
    // The fields were defined as "Titel", "Text" and "System"; the lookup does not depend on case.
    konsole.FieldByName("titel")->SetAsString(title);
    konsole.FieldByName("text")->SetAsString(std::string("Cheats for ") + title);
    konsole.FieldByName("system")->SetAsString("XBox 360");
    konsole.Post();
  }
  // Moves to the second row, so that reading the first row by mistake would show. The 3 passed
  // next comes back as the entry's kind.
  konsole.Last();
  const quill::TQuickViewEntry entry = quill::ReadQuickViewEntry(konsole, 3);
  EXPECT_EQ(entry.kind, 3);
  EXPECT_EQ(entry.title, "Caf\u00E9 Racer");
  EXPECT_EQ(entry.text, "Cheats for Caf\u00E9 Racer");
  EXPECT_EQ(entry.system, "XBox 360");
  konsole.Close();
  db.Close();
}

}  // namespace
