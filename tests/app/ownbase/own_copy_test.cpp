// Copying an entry into the own base and cloning an own entry, on the editing catalogue: the
// fields each collection gives its copy, a copy over the own row with the same title and system
// (which keeps that row's details, flags and favourite) against a second row, the editor's
// "Copy" button, and the clone.
#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <memory>

#include "app/editing/EditorFixture.h"
#include "app/editing/EditorWiring.h"
#include "app/editing/EntryEditor.h"
#include "app/ownbase/OwnBaseRows.h"
#include "app/ownbase/copyown.h"
#include "app/platform/Settings.h"

namespace {

double Today() {
  const QDate d = QDate::currentDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

class OwnCopy : public quilltest::EditorFixture {
 protected:
  int OwnCount() {
    catalogue_->own.Refresh();
    return catalogue_->own.RecordCount();
  }
  // The highest id of the own base: the row written last.
  int LastOwnId() {
    int last = 0;
    TZovuDevir& own = catalogue_->own;
    for (own.First(); !own.Eof(); own.Next()) last = std::max(last, own.FieldByName("id")->AsInteger());
    return last;
  }
  void Rename(TZovuDevir& table, int id, const char* title) {
    ASSERT_TRUE(table.Locate("id", TVariant(id), 0));
    table.Edit();
    table.FieldByName("Titel")->SetAsString(title);
    table.Post();
  }
  // Copies the entry with id of the collection through the dialog; answers the dialog's state
  // before the copy (whether it would overwrite).
  bool CopyThroughDialog(int collection, int id) {
    EXPECT_TRUE(catalogue_->Collection(collection).entry->Locate("id", TVariant(id), 0));
    Tcopyownb dialog(*catalogue_, collection);
    dialog.show();
    const bool overwrite = dialog.OverwriteMark();
    EXPECT_EQ(dialog.OverwriteLabel->isVisible(), overwrite);
    EXPECT_EQ(dialog.Grid->item(0, 2)->text(), overwrite ? "found" : "");
    dialog.CopyClick();
    EXPECT_FALSE(dialog.CopyButton->isEnabled());
    EXPECT_TRUE(dialog.DoneLabel->isVisible());
    EXPECT_FALSE(dialog.OverwriteLabel->isVisible());
    // The grid lists every own row with the title, the one just written included.
    const auto rows = quill::OwnRowsTitled(dialog.TitleBox->text().toStdString());
    EXPECT_EQ(dialog.Grid->rowCount(), int(rows.size()));
    dialog.reject();
    return overwrite;
  }
};

TEST_F(OwnCopy, EachCollectionGivesItsCopyTheFieldsOfTheOwnBase) {
  // The console cheat's kind is the entry's own, not a fixed one.
  ASSERT_TRUE(catalogue_->konsole.Locate("id", TVariant(1), 0));
  catalogue_->konsole.Edit();
  catalogue_->konsole.FieldByName("art")->SetAsString("Hint");
  catalogue_->konsole.Post();
  struct Case {
    int collection, id;
    const char *title, *system, *art;
    bool cheatFields;  // developer, home page, year and rating come along
    int rate;
  };
  const Case cases[] = {
      {1, 1, "Barrage: The (Game)", "PC", "Cheat", true, 3},
      {2, 1, "Doom", "Walk", "Walkthrough", false, 0},
      {6, 1, "Zelda", "Wii", "Hint", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const int before = OwnCount();
    EXPECT_FALSE(CopyThroughDialog(c.collection, c.id));
    ASSERT_EQ(OwnCount(), before + 1);
    const int id = LastOwnId();
    EXPECT_EQ(Value("own", id, "Titel").AsString(), c.title);
    EXPECT_EQ(Value("own", id, "Text").AsString(), std::string("Text of ") + c.title + "\r\nsecond line");
    EXPECT_DOUBLE_EQ(Value("own", id, "ADate").AsDouble(), Today());
    EXPECT_EQ(Value("own", id, "System").AsString(), c.system);
    EXPECT_EQ(Value("own", id, "Art").AsString(), c.art);
    EXPECT_EQ(Value("own", id, "Devel").AsString(), c.cheatFields ? "Devco" : "");
    EXPECT_EQ(Value("own", id, "Devurl").AsString(), c.cheatFields ? "http://devco.example/" : "");
    EXPECT_EQ(Value("own", id, "year").IsNullOrEmpty(), !c.cheatFields);
    if (c.cheatFields) EXPECT_EQ(Value("own", id, "year").AsInt64(), 2003);
    EXPECT_EQ(Value("own", id, "rate").AsInt64(), c.rate);
    for (const char* flag : {"NoteFlag", "FileFlag", "FileFlag1", "Graphicflag"})
      EXPECT_EQ(Value("own", id, flag).AsString(), "No") << flag;
    EXPECT_EQ(Value("own", id, "wieoft").AsInt64(), 0);
    EXPECT_EQ(Value("own", id, "own").AsInt64(), 1);
    EXPECT_EQ(Value("own", id, "favorit").AsInt64(), 0);
    // The source's details stay with the source.
    EXPECT_EQ(Rows("lagero", "ID", id), 0);
    EXPECT_EQ(Rows("lagerof", "ID", id), 0);
    EXPECT_EQ(Rows("favorito", "ID", id), 0);
  }
}

TEST_F(OwnCopy, SameTitleAndSystemOverwritesInPlaceKeepingDetailsAnythingElseAddsARow) {
  // Own entry 1, "Joe's Notes" (PC), has a note, a picture, a file and is a favourite.
  Rename(catalogue_->cheat, 2, "Joe's Notes");
  const int before = OwnCount();
  EXPECT_TRUE(CopyThroughDialog(1, 2));
  EXPECT_EQ(OwnCount(), before);
  EXPECT_EQ(Value("own", 1, "Text").AsString(), "Text of Plain\r\nsecond line");
  EXPECT_EQ(Value("own", 1, "rate").AsInt64(), 0);  // the source's rating
  // Its details are still attached, and its flags and favourite say so.
  EXPECT_EQ(Rows("lagero", "ID", 1), 1);
  EXPECT_EQ(Rows("lagerof", "ID", 1), 1);
  for (const char* flag : {"NoteFlag", "FileFlag", "Graphicflag"}) EXPECT_EQ(Value("own", 1, flag).AsString(), "Yes") << flag;
  EXPECT_EQ(Value("own", 1, "favorit").AsInt64(), 1);
  EXPECT_EQ(Rows("favorito", "ID", 1), 1);

  // Another system, or the title in other letters: a second row.
  Rename(catalogue_->konsole, 2, "Joe's Notes");  // Wii
  Rename(catalogue_->cheat, 1, "JOE'S NOTES");
  for (auto [collection, id] : {std::pair{6, 2}, std::pair{1, 1}}) {
    const int count = OwnCount();
    EXPECT_FALSE(CopyThroughDialog(collection, id));
    EXPECT_EQ(OwnCount(), count + 1);
  }
  EXPECT_EQ(quill::OwnRowsTitled("Joe's Notes").size(), 2u);
  // The same-system row is found whichever of the rows with the title comes first.
  EXPECT_TRUE(CopyThroughDialog(6, 2));
  EXPECT_EQ(quill::OwnRowsTitled("Joe's Notes").size(), 2u);
}

TEST_F(OwnCopy, TheEditorsCopyButtonCopiesItsEntry) {
  quill::TQuillSettings settings;
  for (int collection : {1, 2, 6}) {
    SCOPED_TRACE(collection);
    const quill::TEditorTables tables = quill::EditorTablesOf(*catalogue_, collection);
    ASSERT_TRUE(tables.entry->Locate("id", TVariant(2), 0));
    auto editor = quill::MakeEntryEditor(collection, tables, quill::EditorContextOf(*catalogue_, settings));
    ASSERT_NE(editor->CopyButton, nullptr);
    QString opened;
    editor->RunDialog = [&](QDialog& d) {
      opened = d.windowTitle();
      if (auto* copy = qobject_cast<Tcopyownb*>(&d)) {
        copy->show();
        copy->CopyClick();
      }
      return int(QDialog::Rejected);
    };
    editor->show();
    const int before = OwnCount();
    editor->CopyButton->click();
    EXPECT_EQ(opened, "Copy File to Own Base");
    // "Plain" of the PC cheats meets own entry 2 ("Plain", PC) and overwrites it.
    EXPECT_EQ(OwnCount(), before + (collection == 1 ? 0 : 1));
    editor->CancelClick();
  }
  // The own editor has no "Copy".
  ASSERT_TRUE(catalogue_->own.Locate("id", TVariant(1), 0));
  auto own = quill::MakeEntryEditor(9, quill::EditorTablesOf(*catalogue_, 9), quill::EditorContextOf(*catalogue_, settings));
  EXPECT_EQ(own->CopyButton, nullptr);
  own->CancelClick();
}

TEST_F(OwnCopy, CloneWritesTheOwnRowsTitleTextSystemAndKindAndNothingElse) {
  TEasyQuery& ownsql = catalogue_->ownsql;
  ASSERT_TRUE(ownsql.Locate("id", TVariant(1), 0));
  const int before = OwnCount();
  ASSERT_TRUE(quill::CloneOwnEntry(*catalogue_));
  ASSERT_EQ(OwnCount(), before + 1);
  EXPECT_EQ(ownsql.RecordCount(), before + 1);
  const int id = LastOwnId();
  EXPECT_EQ(Value("own", id, "Titel").AsString(), "Joe's Notes");
  EXPECT_EQ(Value("own", id, "Text").AsString(), "Text of Joe's Notes\r\nsecond line");
  EXPECT_EQ(Value("own", id, "System").AsString(), "PC");
  EXPECT_EQ(Value("own", id, "Art").AsString(), "Cheat");
  EXPECT_DOUBLE_EQ(Value("own", id, "ADate").AsDouble(), Today());
  EXPECT_EQ(Value("own", id, "Devel").AsString(), "");
  for (const char* field : {"rate", "wieoft", "favorit"}) EXPECT_EQ(Value("own", id, field).AsInt64(), 0) << field;
  for (const char* flag : {"NoteFlag", "FileFlag", "FileFlag1", "Graphicflag"})
    EXPECT_EQ(Value("own", id, flag).AsString(), "No") << flag;
  EXPECT_EQ(Rows("lagero", "ID", id), 0);
  EXPECT_EQ(Rows("favorito", "ID", id), 0);
  // The source is left as it was.
  EXPECT_EQ(Value("own", 1, "favorit").AsInt64(), 1);
}

}  // namespace
