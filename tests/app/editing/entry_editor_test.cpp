// The four entry editors on a small catalogue: what each reads and shows, the view counter and
// the edit date on every way of closing, Cancel as each editor does it, the favourites mark,
// the flags recomputed from the details, the rating, game links kept apart by collection, save
// and print with the footer, find, Submit and Go online, and an entry gone while its editor is
// open.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrlQuery>
#include <memory>

#include "app/export/TextExport.h"
#include "app/export/TextPrinter.h"
#include "app/editing/EditorFixture.h"
#include "app/editing/EditorWiring.h"
#include "app/editing/EntryEditor.h"
#include "app/editing/rate.h"
#include "app/editing/worte.h"
#include "app/online/EntryDialogs.h"
#include "app/platform/MailComposer.h"
#include "app/platform/MailLink.h"
#include "app/platform/UrlOpener.h"

namespace {

// Ties a collection number to its four table names, so one loop can run the same checks on each
// collection. The number goes to Open, the names go to Value and Rows.
struct Names {
  int collection;
  const char* entry;
  const char* pictures;
  const char* files;
  const char* favourites;
};
// The collection numbers have gaps (1, 2, 6, 9), so take them from this table and not from a loop
// index.
const Names kCollections[] = {{1, "cheat", "lager", "lagerf", "favorit"},
                              {2, "walk", "lagerw", "lagerwf", "favoritw"},
                              {6, "konsole", "lagerk", "lagerkf", "favoritc"},
                              {9, "own", "lagero", "lagerof", "favorito"}};

// Takes the place of the desktop for as long as it lives. The destructor sets the opener to null
// and does not restore an earlier one, so two of these must not overlap, and one has to exist
// before the click that is to be recorded.
class UrlRecorder : public quill::IUrlOpener {
 public:
  UrlRecorder() { quill::SetUrlOpeners(this); }
  ~UrlRecorder() override { quill::SetUrlOpeners(nullptr); }
  bool OpenUrl(const QUrl& url) override {
    // The address is kept and success reported, so the caller takes the path of an opened page
    // while no browser starts.
    opened << url;
    return true;
  }
  QList<QUrl> opened;
};

// A left click into a widget, and typing, as the user does them.
void Click(QWidget* w) {
  // The point is in the widget's own coordinates and must lie inside it; mapToGlobal gives the
  // matching screen position that the event also carries.
  const QPointF at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // In a release event the button that went up is named as the cause but is no longer among the
  // buttons held, hence LeftButton followed by NoButton.
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}
// Sends one press and one release per character straight to the widget. The key code is 0 and the
// character travels as the event's text, so code that looks at key codes sees no key here.
void Type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

// Opens editors on the fixture's catalogue with two hooks replaced: commits are counted instead of
// carried out, and dialogs are noted by title instead of being run.
class EntryEditor : public quilltest::EditorFixture {
 protected:
  quill::TEditorTables Tables(int collection) { return quill::EditorTablesOf(*catalogue_, collection); }
  // The collection's editor on the entry with id, shown (which runs the showing steps).
  std::unique_ptr<TEntryEditor> Open(int collection, int id) {
    const quill::TEditorTables t = Tables(collection);
    // MakeEntryEditor gets no id; the entry is the row on which the table stands, so Locate must
    // come first. This is an EXPECT because an ASSERT returns without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(t.entry->Locate("id", TVariant(id), 0));
    quill::TEditorContext context;
    context.homeSite = quilltest::kEditorHome;
    context.submitMail = "editors@quillrun.example";
    context.commit = [this] { ++commits_; };
    auto editor = quill::MakeEntryEditor(collection, t, context);
    // Answering Rejected at once keeps a button that opens a dialog from blocking the test in a
    // modal loop. Tests that need more from a dialog replace this hook after Open.
    editor->RunDialog = [this](QDialog& d) {
      dialogs_ << d.windowTitle();
      return int(QDialog::Rejected);
    };
    editor->show();
    // Lets events queued by show() run before the test looks at the editor.
    QApplication::processEvents();
    return editor;
  }
  // Adds up over each editor a test opens, so a test that wants the count of one closing sets it
  // to 0 first.
  int commits_ = 0;
  QStringList dialogs_;
};

// The traits name tables and fields as plain strings, which the compiler cannot check against the
// catalogue. A misspelt or dropped field shows up here instead of when an editor is used.
TEST_F(EntryEditor, TraitsNameOnlyFieldsTheirTableHas) {
  quill::TCatalogue& f = *catalogue_;
  for (const quill::TEditorTraits& t : quill::AllEditorTraits()) {
    SCOPED_TRACE(t.className);
    const quill::TEditorTables tables = Tables(t.activeCollection);
    EXPECT_EQ(tables.entry->TableName(), t.tables.entry);
    EXPECT_EQ(tables.pictures->TableName(), t.tables.pictures);
    EXPECT_EQ(tables.files->TableName(), t.tables.files);
    EXPECT_EQ(tables.favourites->TableName(), t.tables.favourites);
    for (const char* field : t.fields) EXPECT_NE(tables.entry->FindField(field), nullptr) << field;
    // Compares presence with the flag in both directions: a System field that the traits deny
    // fails just as one that they promise and the table lacks.
    EXPECT_EQ(tables.favourites->FindField("System") != nullptr, t.favouritesWithSystem);
    // The codes agree with the catalogue's own description of the collection.
    const quill::TCollectionInfo& c = f.Collection(t.activeCollection);
    EXPECT_EQ(t.gamelinkCode, c.tabelle);
    EXPECT_EQ(t.quickViewKind, c.quickViewKind);
    EXPECT_EQ(t.onlineKind, c.onlineKind);
  }
  EXPECT_EQ(f.own.FindField("flag"), nullptr);  // the own base has no origin and no update date
  EXPECT_EQ(f.own.FindField("UDate"), nullptr);
}

TEST_F(EntryEditor, ShowingFillsCaptionInfoboxRatingAndFavouriteIcon) {
  struct Case {
    int collection;
    const char* caption;
    QStringList headings;
    QStringList values;  // without the date of column 0
  };
  // The two lists differ in the order of "Files" and "Pic". Entry 1 has both, so the values read
  // the same in either order and the headings alone show the swap.
  const QStringList pc = {"Cheat Date", "Last Update", "Last Edit", "Note", "Files", "Pic", "Counter"};
  const QStringList console = {"Cheat Date", "Last Update", "Last Edit", "Note", "Pic", "Files", "Counter"};
  const Case cases[] = {
      {1, "Quillrun 2007 - Edit PC Cheats - Barrage: The (Game)", pc, {"NoUpdate", "Noedit", "Yes", "Yes", "Yes", "5"}},
      {2, "Quillrun 2007 - Edit Walkthrough - Doom",
       {"Walk Date", "Last Update", "Last Edit", "Note", "Files", "Pic", "Counter"},
       {"NoUpdate", "Noedit", "Yes", "Yes", "Yes", "5"}},
      {6, "Quillrun 2007 - Edit Console Cheat - Zelda", console, {"NoUpdate", "Noedit", "Yes", "Yes", "Yes", "5"}},
      {9, "Quillrun 2007 - Edit Own Cheat - Joe's Notes", console, {"NoUpdate", "Noedit", "Yes", "Yes", "Yes", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto editor = Open(c.collection, 1);
    EXPECT_EQ(editor->windowTitle(), QString::fromLatin1(c.caption));
    QStringList headings, values;
    // Row 0 of the box holds the headings and row 1 the values. Column 0 is left out of the values
    // and merely checked for being filled.
    for (int col = 0; col < 7; ++col) headings << editor->Infobox->item(0, col)->text();
    for (int col = 1; col < 7; ++col) values << editor->Infobox->item(1, col)->text();
    EXPECT_EQ(headings, c.headings);
    EXPECT_EQ(values, c.values);
    EXPECT_FALSE(editor->Infobox->item(1, 0)->text().isEmpty());
    EXPECT_EQ(editor->Stars->StarsShown(), 3);
    EXPECT_FALSE(editor->Stars->NoRatingShown());
    // Qt reports a child as visible only when its window is shown too, so these checks depend on
    // Open having called show().
    EXPECT_TRUE(editor->FavouriteIcon->isVisible());
    EXPECT_TRUE(editor->Picture->isVisible());
    EXPECT_FALSE(editor->PicturePlaceholder->isVisible());
    EXPECT_EQ(editor->FavouriteMark(), "1");
    EXPECT_EQ(editor->Year->currentText(), "2003");
    EXPECT_EQ(editor->EntryText->toPlainText(), QString("Text of %1\nsecond line").arg(editor->Title->text()));
    // Kind exists for collections 6 and 9 alone, and the own base (9) has neither a copy nor an
    // online button. The pointers are null there, so code shared by the editors must test them
    // before use.
    EXPECT_EQ(editor->Kind != nullptr, c.collection == 6 || c.collection == 9);
    EXPECT_EQ(editor->CopyButton != nullptr, c.collection != 9);
    EXPECT_EQ(editor->OnlineButton != nullptr, c.collection != 9);
    editor->CancelClick();
  }
  // Entry 2 is the opposite case: no rating, no favourite mark, no picture and no note.
  auto plain = Open(1, 2);
  EXPECT_EQ(plain->Stars->StarsShown(), 0);
  EXPECT_TRUE(plain->Stars->NoRatingShown());
  EXPECT_FALSE(plain->FavouriteIcon->isVisible());
  EXPECT_TRUE(plain->PicturePlaceholder->isVisible());
  EXPECT_EQ(plain->Notes->toPlainText(), "");
  plain->CancelClick();
}

TEST_F(EntryEditor, EveryCloseRaisesTheCounterByOneLeavesEDateAndCommitsOnce) {
  enum Path { Ok, Cancel, CloseBox };
  for (const Names& n : kCollections) {
    for (Path path : {Ok, Cancel, CloseBox}) {
      SCOPED_TRACE(std::string(n.entry) + " path " + std::to_string(path));
      // Read anew in each round, because the rounds before have raised it: entry 2 starts at 5, so
      // the three paths expect 6, 7 and 8 within one collection.
      const int before = int(Value(n.entry, 2, "wieoft").AsInt64());
      commits_ = 0;
      auto editor = Open(n.collection, 2);
      // A click into the text without typing never stamps the edit date.
      Click(editor->EntryText->viewport());
      // The click alone already sets what TextEdited reports. The null EDate below shows that this
      // mark by itself does not stamp a date.
      EXPECT_TRUE(editor->TextEdited());
      if (path == Ok) editor->OkClick();
      if (path == Cancel) editor->CancelClick();
      if (path == CloseBox) editor->close();
      EXPECT_FALSE(editor->isVisible());
      EXPECT_EQ(Value(n.entry, 2, "wieoft").AsInt64(), before + 1);
      EXPECT_TRUE(Value(n.entry, 2, "EDate").IsNull());
      EXPECT_EQ(commits_, 1);
    }
  }
}

// A close whose post is refused shows the error and leaves the entry table in browse state, with
// nothing of the viewing written.
TEST_F(EntryEditor, ACloseWhosePostFailsLeavesTheEntryTableInBrowseState) {
  const int before = int(Value("cheat", 2, "wieoft").AsInt64());
  auto editor = Open(1, 2);
  TField* edate = catalogue_->cheat.FieldByName("EDate");
  ASSERT_TRUE(edate->IsNull());
  // EDate is null and a viewing without typing leaves it null, so marking the field as required
  // makes the table refuse the row.
  edate->SetRequired(true);  // the counter's post now fails
  editor->CancelClick();
  // The rule is lifted right after the close, before the table is used again.
  edate->SetRequired(false);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(boxes_.errors.size(), 1);
  boxes_.errors.clear();
  EXPECT_EQ(catalogue_->cheat.State(), dsBrowse);
  catalogue_->cheat.CheckBrowseMode();
  // A close that succeeds gives before + 1; here the refused post must take the raised counter
  // back with it.
  EXPECT_EQ(Value("cheat", 2, "wieoft").AsInt64(), before);
}

TEST_F(EntryEditor, TypingThenOkStampsTodayAndWritesTheText) {
  const QDate d = QDate::currentDate();
  // EncodeDate yields a whole day without a time, so EDate has to be stored without one as well.
  const double today = EncodeDate(d.year(), d.month(), d.day());
  for (const Names& n : kCollections) {
    SCOPED_TRACE(n.entry);
    auto editor = Open(n.collection, 2);
    editor->EntryText->setFocus();
    // The cursor is moved behind "second line" first; otherwise " more" would be inserted wherever
    // the cursor stood.
    editor->EntryText->moveCursor(QTextCursor::End);
    Type(editor->EntryText, " more");
    editor->OkClick();
    EXPECT_DOUBLE_EQ(Value(n.entry, 2, "EDate").AsDouble(), today);
    // The text box works with \n, the table holds \r\n. The breaks are converted on the way back,
    // including the one that was not touched.
    EXPECT_EQ(Value(n.entry, 2, "Text").AsString(), "Text of Plain\r\nsecond line more");
  }
}

TEST_F(EntryEditor, CancelRevertsOnlyInThePcAndOwnEditors) {
  for (const Names& n : kCollections) {
    SCOPED_TRACE(n.entry);
    // Cancel takes back typed text and the year in collections 1 and 9. In 2 and 6 it keeps them,
    // and the expected values below switch on this.
    const bool reverts = n.collection == 1 || n.collection == 9;
    auto editor = Open(n.collection, 2);
    editor->EntryText->setPlainText("replaced");
    editor->Year->setCurrentIndex(0);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand.
    emit editor->Year->activated(0);  // "2007", as a user's choice
    editor->CancelClick();
    EXPECT_EQ(Value(n.entry, 2, "Text").AsString(), reverts ? "Text of Plain\r\nsecond line" : "replaced");
    EXPECT_EQ(Value(n.entry, 2, "year").AsInt64(), reverts ? 2003 : 2007);
    // The counter goes from 5 to 6 in the reverting editors too, so the viewing has to be written
    // apart from the changes that Cancel drops.
    EXPECT_EQ(Value(n.entry, 2, "wieoft").AsInt64(), 6);
    // No edit date is written on this path, even in collections 2 and 6, where the replaced text
    // stays.
    EXPECT_TRUE(Value(n.entry, 2, "EDate").IsNull());
  }
}

TEST_F(EntryEditor, FavouriteMarkSequencesKeepOneRowExactlyWhileFavoritIsOne) {
  using Seq = std::vector<bool>;  // true: "Add to Favorites", false: "Remove"
  // The last step decides. {true, true} checks that a second "Add" makes no second row, {false} on
  // entry 2 that removing a mark that is not there does no harm, and {} that an untouched mark
  // stays.
  const Seq sequences[] = {{}, {true}, {false}, {true, false}, {false, true}, {true, true}};
  for (const Names& n : kCollections) {
    for (int id : {1, 2}) {  // 1 is a favourite, 2 is not
      for (const Seq& seq : sequences) {
        SCOPED_TRACE(std::string(n.entry) + " id " + std::to_string(id) + " steps " + std::to_string(seq.size()));
        // The reset at the end of each round makes this true for entry 1 and false for entry 2
        // whenever a new sequence starts.
        const bool was = Value(n.entry, id, "favorit").AsInt64() == 1;
        auto editor = Open(n.collection, id);
        for (bool add : seq) (add ? editor->AddFavouriteButton : editor->RemoveButton)->click();
        // For entry 2 with {true, false} the last step is "Remove", so the icon is hidden, favorit
        // is 0 and no favourites row is left.
        const bool expected = seq.empty() ? was : seq.back();
        // The icon follows the clicks before anything is saved; the field and the favourites row
        // are checked after OK.
        EXPECT_EQ(editor->FavouriteIcon->isVisible(), expected);
        editor->OkClick();
        EXPECT_EQ(Value(n.entry, id, "favorit").AsInt64(), expected ? 1 : 0);
        EXPECT_EQ(Rows(n.favourites, "ID", id), expected ? 1 : 0);
        // Back to the fixture's state, through a Cancel that writes no mark.
        auto reset = Open(n.collection, id);
        (id == 1 ? reset->AddFavouriteButton : reset->RemoveButton)->click();
        reset->OkClick();
        auto cancelled = Open(n.collection, id);
        (id == 1 ? cancelled->RemoveButton : cancelled->AddFavouriteButton)->click();
        // The click before asked for the opposite mark. The row count stays as it was, so a mark
        // reaches the favourites table through OK and not through Cancel, even where Cancel keeps
        // the text.
        cancelled->CancelClick();
        EXPECT_EQ(Rows(n.favourites, "ID", id), id == 1 ? 1 : 0);
      }
    }
  }
}

TEST_F(EntryEditor, FlagsFollowTheDetailsAtOk) {
  for (const Names& n : kCollections) {
    SCOPED_TRACE(n.entry);
    // Entry 1: note emptied, the selected file's description emptied: the file is still stored.
    auto one = Open(n.collection, 1);
    one->Notes->clear();
    ASSERT_EQ(one->FileList->rowCount(), 1);
    EXPECT_EQ(one->FileDescription->toPlainText(), "a file");
    one->FileDescription->clear();
    one->OkClick();
    EXPECT_EQ(Value(n.entry, 1, "Noteflag").AsString(), "No");
    // The flag follows the stored file row and not its description, so emptying the description
    // leaves "Yes".
    EXPECT_EQ(Value(n.entry, 1, "Fileflag").AsString(), "Yes");
    // The note and the picture share one row in the pictures table, so emptying the note must not
    // cost the entry its picture.
    EXPECT_EQ(Value(n.entry, 1, "Graphicflag").AsString(), "Yes");
    // Entry 2 gets its first note: a picture-and-note row of its own.
    auto two = Open(n.collection, 2);
    two->Notes->setPlainText("new note");
    two->CancelClick();  // written details are kept by every Cancel
    EXPECT_EQ(Value(n.entry, 2, "Noteflag").AsString(), "Yes");
    EXPECT_EQ(Value(n.entry, 2, "Fileflag").AsString(), "No");
    // Entry 2 must end with one row and entry 1 must still have its own. A note written to
    // whatever row the table stood on would break one of the two counts.
    EXPECT_EQ(Rows(n.pictures, "ID", 2), 1);
    EXPECT_EQ(Rows(n.pictures, "ID", 1), 1);
  }
}

TEST_F(EntryEditor, RatingIsPendingUntilOkAndThenPostedWithTheEntry) {
  quill::TCatalogue& f = *catalogue_;
  {
    auto editor = Open(1, 2);
    // The dialog works on the cheat table itself and passes each choice to the callback, so the
    // editor's stars change before anything is confirmed.
    Trateg dialog(f.cheat, [&](int r) { editor->ShowRating(r); });
    EXPECT_EQ(dialog.PendingRating(), 0);
    EXPECT_TRUE(dialog.StarsView->NoRatingShown());
    dialog.RateButtons[3]->click();
    EXPECT_EQ(dialog.StarsView->StarsShown(), 3);
    EXPECT_EQ(editor->Stars->StarsShown(), 3);
    EXPECT_FALSE(editor->Stars->NoRatingShown());
    // Leaving by Close drops the choice: both displays showed 3 stars, yet the rate stays 0 after
    // the editor's OK.
    dialog.CloseButton->click();
    editor->OkClick();
    EXPECT_EQ(Value("cheat", 2, "rate").AsInt64(), 0);
  }
  {
    auto editor = Open(1, 2);
    Trateg dialog(f.cheat, [&](int r) { editor->ShowRating(r); });
    // The index of the button is the rating, so RateButtons[4] gives 4 and RateButtons[0] below
    // gives 0.
    dialog.RateButtons[4]->click();
    dialog.OkButton->click();
    editor->OkClick();
    EXPECT_EQ(Value("cheat", 2, "rate").AsInt64(), 4);
  }
  {  // the PC-cheats editor's Cancel reverts a rating as well
    auto editor = Open(1, 2);
    // The callback is empty, so the dialog has to work without anyone listening.
    Trateg dialog(f.cheat, {});
    dialog.RateButtons[0]->click();
    dialog.OkButton->click();
    editor->CancelClick();
    // The dialog's OK put 0 into the open entry, but the editor's Cancel undoes it and the 4 of
    // the block before is back.
    EXPECT_EQ(Value("cheat", 2, "rate").AsInt64(), 4);
  }
  // Out-of-range values leave the display as it was.
  quill::TRatingStars stars(QStringLiteral("No rateing"));
  stars.ShowRating(2);
  // 7 is refused with false, and the 2 stars shown before stay.
  EXPECT_FALSE(stars.ShowRating(7));
  EXPECT_EQ(stars.StarsShown(), 2);
}

TEST_F(EntryEditor, StatisticsCountTheTextAndShowTheCounterBeforeThisViewing) {
  auto editor = Open(2, 2);
  editor->EntryText->setPlainText("Hello, World!");
  const quill::TStatisticsFigures s = editor->CountStatistics();
  // "Hello, World!" has 13 characters, among them 2 capitals and 8 small letters. The comparison
  // is by position, so the order of the counts matters.
  EXPECT_EQ(s.counts, (quill::TTextStatistics{2, 8, 0, 1, 1, 1, 13, 2}));
  EXPECT_EQ(s.rows, 1);
  Twords window(s, 5);
  EXPECT_EQ(window.Figures[6]->text(), "13");
  // The window does not follow the order of the counts to the end: the eighth count is 2, while
  // Figures[7] reads 1, the same as s.rows.
  EXPECT_EQ(window.Figures[7]->text(), "1");
  // This is the 5 handed to the constructor. The stored counter also stands at 5 while the editor
  // is open, since closing is what raises it.
  EXPECT_EQ(window.Figures[9]->text(), "5");
  editor->StatsButton->click();
  EXPECT_EQ(dialogs_, QStringList{" Stats"});
  editor->CancelClick();
}

TEST_F(EntryEditor, GameLinksAreKeptApartByCollection) {
  // Answers Yes to the delete question asked further down.
  boxes_.answer = true;
  auto pc = Open(1, 1);
  ASSERT_EQ(pc->LinkList->rowCount(), 1);
  EXPECT_EQ(pc->LinkList->item(0, 0)->text(), "http://pc.example/1");
  EXPECT_EQ(pc->LinkList->horizontalHeaderItem(0)->text(), "Gameurls for Barrage: The (Game)");
  // The untouched preset adds nothing; two equal addresses are two rows.
  pc->AddLinkButton->click();
  EXPECT_EQ(pc->LinkList->rowCount(), 1);
  for (int i = 0; i < 2; ++i) {
    pc->LinkAddress->setText("http://same.example/");
    pc->AddLinkButton->click();
    EXPECT_EQ(pc->LinkAddress->text(), "http://");
  }
  ASSERT_EQ(pc->LinkList->rowCount(), 3);
  // Column 1 holds the row's key. Two rows show the same address, so the key is the one way to
  // tell which of them is left after the delete.
  const QString secondKey = pc->LinkList->item(2, 1)->text();
  pc->LinkList->setCurrentCell(1, 0);
  pc->DeleteLinkButton->click();
  EXPECT_EQ(boxes_.questions.last(), "Delete selected Url?\r'http://same.example/'");
  ASSERT_EQ(pc->LinkList->rowCount(), 2);
  // Row 1 was deleted and row 2 moved up into its place, so row 1 must now carry the key noted
  // above.
  EXPECT_EQ(pc->LinkList->item(1, 1)->text(), secondKey);
  pc->OkClick();

  // The console cheat with the same id sees only its own link; walkthrough 1 has none.
  auto console = Open(6, 1);
  ASSERT_EQ(console->LinkList->rowCount(), 1);
  EXPECT_EQ(console->LinkList->item(0, 0)->text(), "http://console.example/1");
  console->CancelClick();
  auto walk = Open(2, 1);
  // A list without links still has one row, with empty text. A row count of 1 therefore does not
  // prove that there is a link, and Delete on that row must not ask.
  ASSERT_EQ(walk->LinkList->rowCount(), 1);
  EXPECT_EQ(walk->LinkList->item(0, 0)->text(), "");
  boxes_.questions.clear();
  walk->LinkList->setCurrentCell(0, 0);
  walk->DeleteLinkButton->click();
  EXPECT_TRUE(boxes_.questions.isEmpty());
  walk->CancelClick();
}

// Answers the save dialog without showing it: notes the proposed name and returns path. An empty
// path means that the user cancelled. The destructor sets the dialogs to null, so the object must
// outlive the clicks on Save.
class SaveAnswer : public quill::ISaveDialog {
 public:
  SaveAnswer() { quill::SetSaveDialogs(this); }
  ~SaveAnswer() override { quill::SetSaveDialogs(nullptr); }
  QString AskSaveFileName(QWidget*, const QString& proposed) override {
    proposals << proposed;
    return path;
  }
  QStringList proposals;
  QString path;
};

// Prints into a PDF at the given path, so that the real page output runs without a printer. Both
// ways of printing note their text in printed and end in PrintAsked.
class PdfPrinter : public quill::ITextPrinter {
 public:
  explicit PdfPrinter(QString path) : path_(std::move(path)) { quill::SetTextPrinters(this); }
  ~PdfPrinter() override { quill::SetTextPrinters(nullptr); }
  quill::TPrintResult PrintNow(const QString& text) override { return PrintAsked(nullptr, text); }
  quill::TPrintResult PrintAsked(QWidget*, const QString& text) override {
    printed << text;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path_);
    return quill::PrintPlainText(printer, text) ? quill::TPrintResult::Printed : quill::TPrintResult::Failed;
  }
  QStringList printed;

 private:
  QString path_;
};

TEST_F(EntryEditor, SaveAndPrintWriteTheTextWithTheFooter) {
  SaveAnswer save;
  PdfPrinter printer(folder_.path() + "entry.pdf");
  const QByteArray footer =
      "\r\n \r\n__________________________________\r\n \r\nTaken from Quillrun 2007\r\nhttp://quillrun.example\r\n"
      "__________________________________\r\n";
  {
    auto editor = Open(1, 1);
    save.path.clear();  // cancelled: nothing written
    editor->SaveButton->click();
    // The proposal is made even though the answer is a cancel. Of "Barrage: The (Game)" the colon,
    // the blanks and the brackets are dropped, and PC cheats get a fixed ending where the console
    // and own editors add the system.
    EXPECT_EQ(save.proposals, QStringList{"BarrageTheGame-pccheat"});
    save.path = folder_.path() + "out.txt";
    editor->SaveButton->click();
    QFile out(save.path);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "Text of Barrage: The (Game)\r\nsecond line" + footer);
    editor->PrintButton->click();
    ASSERT_EQ(printer.printed.size(), 1);
    // The printed text breaks its lines with \n and has no break after the last rule, unlike the
    // saved file with \r\n throughout.
    EXPECT_TRUE(printer.printed[0].endsWith("Taken from Quillrun 2007\nhttp://quillrun.example\n"
                                            "__________________________________"));
    EXPECT_GT(QFile(folder_.path() + "entry.pdf").size(), 0);
    editor->CancelClick();
  }
  auto console = Open(6, 1);
  console->SaveButton->click();
  EXPECT_EQ(save.proposals.last(), "Zelda-Wii");
  console->CancelClick();
  auto own = Open(9, 1);
  EXPECT_EQ(own->ProposedName(), "JoesNotes-PC");
  own->CancelClick();
  // A system that names folders cannot lead the proposed name out of the chosen folder.
  TZovuDevir& konsole = catalogue_->konsole;
  ASSERT_TRUE(konsole.Locate("id", TVariant(2), 0));
  // The change is posted before Open, because the editor reads its entry from this same table.
  konsole.Edit();
  konsole.FieldByName("System")->SetAsString("../../etc/x");
  konsole.Post();
  auto odd = Open(6, 2);
  // The dots and slashes of "../../etc/x" are dropped and "etcx" is left, so the name holds no
  // path separator.
  EXPECT_EQ(odd->ProposedName(), "Plain-etcx");
  odd->CancelClick();
}

TEST_F(EntryEditor, FindIsCaseSensitiveAndDoesNotWrap) {
  auto editor = Open(1, 2);
  int beeps = 0;
  // Counts the signal for a failed search instead of sounding it.
  editor->Beep = [&] { ++beeps; };
  editor->EntryText->setPlainText("line Line line");
  EXPECT_TRUE(editor->FindNext("line"));
  EXPECT_EQ(editor->EntryText->textCursor().selectionStart(), 0);
  EXPECT_TRUE(editor->FindNext("line"));
  // The words start at 0, 5 and 10. The second search skips "Line" at 5 because of its capital and
  // lands on 10.
  EXPECT_EQ(editor->EntryText->textCursor().selectionStart(), 10);
  EXPECT_FALSE(editor->FindNext("line"));
  // The failed search neither returns to 0 nor clears the selection; it beeps once and leaves the
  // cursor where it was.
  EXPECT_EQ(editor->EntryText->textCursor().selectionStart(), 10);
  EXPECT_EQ(beeps, 1);
  editor->CancelClick();
}

TEST_F(EntryEditor, SubmitAndGoOnlineHandOnlySafeUrls) {
  UrlRecorder urls;
  auto editor = Open(6, 1);
  editor->SubmitButton->click();
  ASSERT_EQ(urls.opened.size(), 1);
  const QUrl mail = urls.opened[0];
  EXPECT_EQ(mail.scheme(), "mailto");
  EXPECT_EQ(mail.path(), "editors@quillrun.example");
  // The subject is percent-encoded inside the address, so it has to be fully decoded before it is
  // compared.
  EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), "CheatUpdate for - Zelda - System: Wii");
  editor->GoOnlineButton->click();
  ASSERT_EQ(urls.opened.size(), 2);
  EXPECT_EQ(urls.opened[1].toString(), "http://devco.example/");
  editor->Homepage->setText("file:///etc/passwd");
  editor->GoOnlineButton->click();
  // The check applies to what the Homepage box holds at the click, not to the address the entry
  // was opened with, so the count stays at 2.
  EXPECT_EQ(urls.opened.size(), 2);
  editor->CancelClick();

  // A subject holding '&', '#' and '?' stays one subject.
  const QUrl tricky = quill::MailtoUrl("a@example.org", "CheatUpdate for - A&B #1? &body=x");
  EXPECT_EQ(QUrlQuery(tricky).queryItemValue("subject", QUrl::FullyDecoded), "CheatUpdate for - A&B #1? &body=x");
  // A bare '&' would end the subject and turn "body=x" into a parameter of its own. That none
  // exists shows the '&' was encoded.
  EXPECT_FALSE(QUrlQuery(tricky).hasQueryItem("body"));
}

TEST_F(EntryEditor, AnEntryGoneWhileOpenIsReportedAndNothingIsWritten) {
  auto editor = Open(2, 2);
  editor->EntryText->setPlainText("typed");
  {
    // A second table object on the same table deletes the row behind the editor's back.
    TZovuDevir other;
    other.SetDatabaseName("quillrun");
    other.SetTableName("walk");
    other.Open();
    ASSERT_TRUE(other.Locate("id", TVariant(2), 0));
    other.Delete();
    other.Close();
  }
  // Makes the editor's own table notice the deletion before it is moved to another row.
  catalogue_->walk.Refresh();
  catalogue_->walk.First();  // the table has moved on to another entry
  editor->OkClick();
  // OK must look for its entry by id and not write to the current row, which now belongs to
  // another entry.
  EXPECT_EQ(boxes_.messages, QStringList{QString::fromLatin1(quill::kEntryGone)});
  EXPECT_EQ(Rows("walk", "id", 2), 0);
  EXPECT_EQ(Value("walk", 1, "Text").AsString(), "Text of Doom\r\nsecond line");
  // Not even the viewing is counted on the entry that happens to be current: its counter keeps the
  // starting value of 5.
  EXPECT_EQ(Value("walk", 1, "wieoft").AsInt64(), 5);
  EXPECT_FALSE(editor->isVisible());
}

TEST_F(EntryEditor, CopyWithoutAnOwnBaseWindowSaysSoAndTheHelpButtonsOpenTheirWindows) {
  auto editor = Open(1, 1);  // a context without the copy window
  editor->CopyButton->click();
  EXPECT_EQ(boxes_.messages, QStringList{QString::fromLatin1(quill::kNotAvailableYet)});
  QStringList opened;
  // Replaces the hook set by Open in order to note the object name as well, which tells the three
  // windows apart although their titles are nearly the same.
  editor->RunDialog = [&](QDialog& d) {
    opened << d.objectName() + " " + d.windowTitle();
    return 0;
  };
  for (QPushButton* b : {editor->NotesInfoButton, editor->FileInfoButton, editor->FavouritesInfoButton}) b->click();
  // The two blanks after Tnoteinfo are intended: one is the separator, the other begins that
  // window's title.
  EXPECT_EQ(opened, (QStringList{"Tnoteinfo  Quillrun 2007", "Tfileinfo Quillrun 2007", "Tfavinfo Quillrun 2007"}));
  editor->CancelClick();
}

TEST_F(EntryEditor, ChangeWritesTheGameInfoAtOkAndSendHandsTheShownEntryToTheComposer) {
  auto editor = Open(1, 2);
  // Both the Change and the Send button come through this hook, so the type of the dialog decides
  // what is filled in. The dialog's own result is handed back, as running it would have done.
  editor->RunDialog = [](QDialog& d) {
    if (auto* info = qobject_cast<Tgameinf*>(&d)) {
      EXPECT_EQ(info->DeveloperBox->text(), "Devco");
      info->DeveloperBox->setText("Other Devs");
      info->UrlBox->setText("http://");
      info->OkClick();
    }
    if (auto* send = qobject_cast<Tsend*>(&d)) {
      EXPECT_EQ(send->TitleBox->text(), "Plain");
      send->EmailBox->setText("friend@example.org");
      send->SendClick();
    }
    return d.result();
  };
  editor->ChangeButton->click();
  // The boxes change as soon as the dialog is accepted; the table is checked after the editor's OK
  // further down.
  EXPECT_EQ(editor->Developer->text(), "Other Devs");
  EXPECT_EQ(editor->Homepage->text(), "http://");

  struct Recorder : quill::IMailComposer {
    bool Compose(const quill::TMailMessage& m) override {
      // The attachment is read inside Compose, so the test does not depend on how long the file
      // exists afterwards.
      QFile f(m.attachment);
      if (f.open(QIODevice::ReadOnly)) attached = f.readAll();
      return true;
    }
    QByteArray attached;
  } composer;
  quill::SetMailComposer(&composer);
  editor->SendButton->click();
  // The composer is a local object, so it is taken out again before it goes out of scope.
  quill::SetMailComposer(nullptr);
  // Sent before the editor's OK. The beginning alone is compared, as more text follows the entry's
  // own.
  EXPECT_TRUE(composer.attached.startsWith("Text of Plain\r\nsecond line\r\n")) << composer.attached.toStdString();

  editor->OkClick();
  EXPECT_EQ(Value("cheat", 2, "devel").AsString(), "Other Devs");
  EXPECT_TRUE(Value("cheat", 2, "devurl").IsNull());
}

}  // namespace
