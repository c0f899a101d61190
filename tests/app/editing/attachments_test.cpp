// The attachments of an entry through its editor's buttons, on a small catalogue: a stored
// file saved back byte for byte under its base name, never over an existing file without a
// Yes; a picture stored as its bytes and shown by the picture window; the flags after every
// add and delete; files and pictures refused (unreadable, not a picture, too large) before
// anything is written.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableWidget>

#include "app/editing/AttachmentWindows.h"
#include "app/editing/Attachments.h"
#include "app/editing/EditorFixture.h"
#include "app/editing/EditorWiring.h"
#include "app/editing/EntryEditor.h"
#include "app/editing/EntryTextFile.h"
#include "app/editing/GameLinks.h"
#include "app/data/RowWrite.h"
#include "engine/ZovuDevir.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class Attachments : public quilltest::EditorFixture {
 protected:
  std::unique_ptr<TEntryEditor> Open(int collection, int id) {
    const quill::TEditorTables t = quill::EditorTablesOf(*catalogue_, collection);
    EXPECT_TRUE(t.entry->Locate("id", TVariant(id), 0));
    quill::TEditorContext context;
    context.commit = [this] { catalogue_->Commit(); };
    auto editor = quill::MakeEntryEditor(collection, t, context);
    editor->ChooseOpenFile = [this](const QString& filter) {
      filters << filter;
      return nextOpen;
    };
    editor->ChooseSaveFile = [this](const QString& proposed, const QString&) {
      proposals << proposed;
      return nextSave;
    };
    editor->show();
    return editor;
  }
  QStringList FileNames(TEntryEditor& e) {
    QStringList out;
    for (int r = 0; r < e.FileList->rowCount(); ++r) out << e.FileList->item(r, 0)->text();
    return out;
  }
  QString nextOpen, nextSave;
  QStringList filters, proposals;
};

TEST_F(Attachments, AStoredFileIsSavedBackByteForByteUnderItsBaseNameAndTheFlagsFollowAddAndDelete) {
  QByteArray random(100 * 1024, '\0');
  QRandomGenerator gen(19);
  for (char& c : random) c = char(gen.bounded(256));
  WriteFile(folder_.file("trainer.zip"), random);
  WriteFile(folder_.file("save.txt"), "level 3");

  auto editor = Open(2, 2);  // an entry without details
  EXPECT_TRUE(FileNames(*editor).isEmpty());
  editor->FileToDiskButton->click();  // nothing stored: nothing asked, nothing written
  EXPECT_TRUE(proposals.isEmpty());

  nextOpen = folder_.file("trainer.zip");
  editor->FileToBaseButton->click();
  EXPECT_TRUE(filters.last().endsWith("Arj Files (*.arj)"));  // the walkthrough editor's extra filter
  nextOpen = folder_.file("save.txt");
  editor->FileToBaseButton->click();
  EXPECT_EQ(FileNames(*editor), (QStringList{"trainer.zip", "save.txt"}));
  EXPECT_EQ(editor->FileDescription->toPlainText(), "File description for...save.txt");
  EXPECT_EQ(catalogue_->walk.FieldByName("Fileflag")->AsString(), "Yes");
  const QString keyA = editor->FileList->item(0, 1)->text(), keyB = editor->FileList->item(1, 1)->text();
  EXPECT_NE(keyA, keyB);
  EXPECT_GT(keyA.toLongLong(), 0);

  // Saved back: the base name is proposed; the bytes are the stored file's.
  editor->FileList->setCurrentCell(0, 0);
  nextSave = folder_.file("back.zip");
  editor->FileToDiskButton->click();
  EXPECT_EQ(proposals, QStringList{"trainer.zip"});
  EXPECT_EQ(ReadAll(nextSave), random);
  // An existing file is replaced only after Yes.
  WriteFile(nextSave, "keep me");
  boxes_.answer = false;
  editor->FileToDiskButton->click();
  EXPECT_EQ(ReadAll(nextSave), "keep me");
  ASSERT_EQ(boxes_.questions.size(), 1);
  EXPECT_TRUE(boxes_.questions[0].contains("back.zip"));
  boxes_.answer = true;
  editor->FileToDiskButton->click();
  EXPECT_EQ(ReadAll(nextSave), random);

  // A target that cannot be written: the error box, nothing else.
  nextSave = folder_.file("no-such-folder/back.zip");
  editor->FileToDiskButton->click();
  EXPECT_EQ(boxes_.errors, QStringList{"Cannot save to file '" + nextSave + "'"});
  boxes_.errors.clear();

  // Delete: No keeps the row, Yes deletes it; the flag goes when the last file goes.
  boxes_.questions.clear();
  boxes_.answer = false;
  editor->DeleteFilesButton->click();
  EXPECT_EQ(boxes_.questions, QStringList{"Delete File?\n'trainer.zip'"});
  EXPECT_EQ(FileNames(*editor).size(), 2);
  boxes_.answer = true;
  editor->DeleteFilesButton->click();
  EXPECT_EQ(FileNames(*editor), QStringList{"save.txt"});
  EXPECT_EQ(catalogue_->walk.FieldByName("Fileflag")->AsString(), "Yes");
  editor->DeleteFilesButton->click();
  EXPECT_TRUE(FileNames(*editor).isEmpty());
  EXPECT_EQ(catalogue_->walk.FieldByName("Fileflag")->AsString(), "No");

  nextOpen = folder_.file("save.txt");
  editor->FileToBaseButton->click();
  editor->OkClick();
  EXPECT_EQ(Value("walk", 2, "Fileflag").AsString(), "Yes");
  EXPECT_EQ(Rows("lagerwf", "ID", 2), 1);
}

TEST_F(Attachments, ProposedNamesAreBaseNamesAndStoredNamesHoldOnlyWhatTheCatalogueCan) {
  const std::pair<const char*, const char*> cases[] = {
      {"trainer.zip", "trainer.zip"},   {"..\\..\\evil.exe", "evil.exe"}, {"/etc/passwd", "passwd"},
      {"C:\\Games\\x\\save.dat", "save.dat"}, {"..", "file"}, {"", "file"}, {"dir/", "file"}};
  for (const auto& [stored, proposed] : cases) EXPECT_EQ(quill::ProposedDiskName(stored), proposed) << stored;
  EXPECT_EQ(quill::StoredFileName(QString::fromUtf8("/tmp/h\u00e9llo \u65e5.txt")), QString::fromUtf8("h\u00e9llo _.txt"));
}

TEST_F(Attachments, APictureIsStoredAsLoadedReadBackAndShownAndFlaggedButAnUndecodableOneIsRefused) {
  QImage image(37, 23, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  image.setPixel(5, 7, qRgb(250, 0, 120));
  ASSERT_TRUE(image.save(folder_.file("shot.png")));
  const QByteArray png = ReadAll(folder_.file("shot.png"));
  WriteFile(folder_.file("broken.bmp"), "BM this is no bitmap");

  auto editor = Open(6, 2);  // no picture-and-note row yet
  EXPECT_FALSE(editor->Picture->isVisibleTo(editor.get()));
  QStringList shown;
  editor->RunDialog = [&](QDialog& d) {
    shown << d.objectName();
    if (auto* w = qobject_cast<quill::TPictureWindow*>(&d)) {
      EXPECT_EQ(w->windowTitle(), "Game Picture");
      EXPECT_EQ(w->Picture->pixmap().size(), QSize(37, 23));
    }
    return 0;
  };
  editor->ShowPictureButton->click();  // nothing stored: nothing opens
  EXPECT_TRUE(shown.isEmpty());

  // A bitmap first, then a PNG in its place.
  ASSERT_TRUE(image.save(folder_.file("first.bmp")));
  nextOpen = folder_.file("first.bmp");
  editor->LoadPictureButton->click();
  EXPECT_EQ(quill::PictureBytes({&catalogue_->konsole, &catalogue_->lagerk, &catalogue_->lagerkf, 2}),
            ReadAll(folder_.file("first.bmp")));
  nextOpen = folder_.file("shot.png");
  editor->LoadPictureButton->click();
  EXPECT_TRUE(filters.last().contains("*.png"));
  EXPECT_TRUE(editor->Picture->isVisibleTo(editor.get()));
  EXPECT_EQ(catalogue_->konsole.FieldByName("Graphicflag")->AsString(), "Yes");
  editor->ShowPictureButton->click();
  EXPECT_EQ(shown, QStringList{"Tshowpick"});

  // Not a picture: a clear message, and the stored picture stays.
  nextOpen = folder_.file("broken.bmp");
  editor->LoadPictureButton->click();
  ASSERT_EQ(boxes_.messages.size(), 1);
  EXPECT_TRUE(boxes_.messages[0].contains("not a picture")) << boxes_.messages[0].toStdString();
  // Unreadable: the "Cannot open file" error box.
  nextOpen = folder_.file("missing.png");
  editor->LoadPictureButton->click();
  EXPECT_EQ(boxes_.errors, QStringList{"Cannot open file '" + folder_.file("missing.png") + "'"});
  boxes_.errors.clear();
  editor->OkClick();

  TZovuDevir pictures;
  pictures.SetDatabaseName("quillrun");
  pictures.SetTableName("lagerk");
  pictures.Open();
  ASSERT_TRUE(pictures.Locate("ID", TVariant(2), 0));
  EXPECT_EQ(pictures.FieldByName("Graphicname")->AsString(), "shot.png");
  const std::string stored = pictures.FieldByName("Graphic")->AsString();
  pictures.Close();
  EXPECT_EQ(QByteArray(stored.data(), qsizetype(stored.size())), png);
  const QImage back = QImage::fromData(QByteArray(stored.data(), qsizetype(stored.size())));
  EXPECT_EQ(back.size(), QSize(37, 23));
  EXPECT_EQ(back.pixel(5, 7), qRgb(250, 0, 120));
  EXPECT_EQ(back.pixel(0, 0), qRgb(10, 200, 30));
  EXPECT_EQ(Value("konsole", 2, "Graphicflag").AsString(), "Yes");
}

TEST_F(Attachments, AFileLargerThanTheCatalogueHoldsIsRefusedBeforeAnythingIsWritten) {
  const QString big = folder_.file("huge.zip");
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    if (!f.resize(quill::kMaxStoredFileSize + 1)) GTEST_SKIP() << "no sparse file here";
  }
  auto editor = Open(1, 2);
  nextOpen = big;
  editor->FileToBaseButton->click();
  editor->LoadPictureButton->click();
  EXPECT_EQ(boxes_.messages.size(), 2);
  for (const QString& m : boxes_.messages) EXPECT_TRUE(m.contains("larger than the catalogue")) << m.toStdString();
  EXPECT_TRUE(FileNames(*editor).isEmpty());
  editor->CancelClick();
  EXPECT_EQ(Rows("lagerf", "id", 2), 0);
  EXPECT_EQ(Rows("lager", "ID", 2), 0);
  EXPECT_EQ(Value("cheat", 2, "Fileflag").AsString(), "No");
  // Nor is it read into a new entry's text.
  const quill::TEntryTextFile text = quill::ReadEntryTextFile(big);
  EXPECT_FALSE(text.ok);
  EXPECT_TRUE(text.error.contains("larger than the catalogue")) << text.error.toStdString();
  QFile::remove(big);
}

TEST_F(Attachments, CancelInAnEditorThatRevertsStillLeavesTheFlagsAsTheDetailsAre) {
  WriteFile(folder_.file("a.txt"), "a");
  auto editor = Open(1, 2);  // the PC-cheats editor reverts the entry's fields on Cancel
  nextOpen = folder_.file("a.txt");
  editor->FileToBaseButton->click();
  editor->CancelClick();
  EXPECT_EQ(Rows("lagerf", "id", 2), 1);
  EXPECT_EQ(Value("cheat", 2, "Fileflag").AsString(), "Yes");
  EXPECT_EQ(Value("cheat", 2, "wieoft").AsInt64(), 6);
}

}  // namespace

namespace {

// A row whose writing fails is dropped: the table is back in browse state, holds no part of it,
// and the next row is stored alone.
TEST_F(Attachments, ARowWhoseWritingFailsIsDroppedAndTheTableIsBackInBrowseState) {
  TZovuDevir& gamelink = catalogue_->gamelink;
  if (!gamelink.Active()) gamelink.Open();
  const int before = gamelink.RecordCount();
  gamelink.Append();
  EXPECT_THROW(quill::WriteRow(gamelink,
                               [&] {
                                 gamelink.FieldByName("url")->SetAsString("http://half.example/");
                                 gamelink.FieldByName("tabelle")->SetAsString("not a number");
                               }),
               std::exception);
  EXPECT_EQ(gamelink.State(), dsBrowse);
  EXPECT_EQ(gamelink.RecordCount(), before);
  ASSERT_TRUE(quill::AddGameLink(gamelink, 1, 1, "http://whole.example/"));
  EXPECT_EQ(gamelink.State(), dsBrowse);
  EXPECT_EQ(gamelink.RecordCount(), before + 1);
  for (const quill::TGameLinkRow& row : quill::ReadGameLinks(gamelink, 1, 1))
    EXPECT_NE(row.url, "http://half.example/");
}

}  // namespace
