// The new-entry dialogs, the file finder, the picture window and the attachment help windows as
// a user meets them, offscreen: every caption fits its button; when QUILLRUN_SCREENSHOT_DIR names
// a folder, a PNG of each window is written there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "app/support/Screenshots.h"
#include "app/editing/AttachmentWindows.h"
#include "app/editing/EditorFixture.h"
#include "app/editing/EditorWiring.h"
#include "app/editing/EntryEditor.h"
#include "app/editing/FileFinder.h"
#include "app/editing/NewEntryDialogs.h"

namespace {

// Adds nothing to EditorFixture, whose TearDown also fails the test if an error box is still on
// record. The windows are locals of the test body, so they are gone before TearDown releases the
// catalogue they were given.
class AttachScreenshots : public quilltest::EditorFixture {};

TEST_F(AttachScreenshots, EveryWindowShowsItsCaptionAndControls) {
  const QString tree = folder_.path() + "cheats";
  ASSERT_TRUE(QDir().mkpath(tree + "/older/more"));
  // The files lie at the top, one level down and two levels down, with three different extensions,
  // so the finder has a nested, mixed folder to search.
  for (const char* f : {"/Halo 2.txt", "/Zelda.rtf", "/older/Doom.txt", "/older/more/Quake.txt", "/older/notes.doc"}) {
    QFile file(tree + f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Cheat codes:\r\nIDDQD - god mode\r\nIDKFA - all keys\r\n");
  }
  QImage image(320, 200, QImage::Format_RGB32);
  image.fill(QColor(30, 60, 120));
  {
    QPainter p(&image);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Screenshot"));
  }
  // The picture window is given the encoded PNG, not the QImage, so the saved file is read back as
  // bytes. The file itself stays in the folder for the editor's picture button further down.
  QByteArray png;
  {
    QFile f(folder_.file("shot.png"));
    ASSERT_TRUE(image.save(folder_.file("shot.png")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    png = f.readAll();
  }

  auto context = [&](int collection, const QString& system = QString()) {
    quill::TNewEntryContext c;
    c.catalogue = catalogue_.get();
    c.activeCollection = collection;
    c.selectedSystem = system;
    c.startFolder = tree;
    return c;
  };
  std::vector<std::pair<const char*, std::unique_ptr<QDialog>>> windows;
  {
    auto d = std::make_unique<Taddnewtitl>(context(1));
    d->Title->setText("Doom 3");
    d->TextBox->setPlainText("God mode: type IDDQD\nAll weapons: IDKFA");
    windows.emplace_back("addnewtitl", std::move(d));
  }
  {
    auto d = std::make_unique<Taddnewtitl>(context(2));
    d->OkButton->click();  // " No Walktrough Title!"
    windows.emplace_back("addnewtitl-walk", std::move(d));
  }
  {
    auto d = std::make_unique<Taddkonsole>(context(6, "Wii"));
    d->Title->setText("Mario Kart");
    windows.emplace_back("addkonsole", std::move(d));
  }
  {
    auto d = std::make_unique<Taddown>(context(9));
    // The title is filled in so that the missing game type is what the click runs into.
    d->Title->setText("My notes");
    d->OkButton->click();  // " Choose Game Type!"
    windows.emplace_back("addown", std::move(d));
  }
  {
    auto d = std::make_unique<Taddnewtitl>(context(1));
    d->Pages->setCurrentIndex(1);
    windows.emplace_back("finder", std::move(d));
  }
  {
    auto d = std::make_unique<Taddnewtitl>(context(1));
    d->Pages->setCurrentIndex(1);
    // Same page as the window before, but with a search started, so both states of the finder are
    // checked.
    d->Finder->StartSearch();
    windows.emplace_back("finder-search", std::move(d));
  }
  windows.emplace_back("addhelp", std::make_unique<Taddhelp>());
  windows.emplace_back("picture", std::make_unique<quill::TPictureWindow>("Tshowpic", "Screenshot", png));
  windows.emplace_back("noteinfo", std::make_unique<quill::Tnoteinfo>());
  windows.emplace_back("fileinfo", std::make_unique<quill::Tfileinfo>());
  windows.emplace_back("favinfo", std::make_unique<quill::Tfavinfo>());
  {
    // The editor with a picture just loaded: shown in its group and on the "Screenshot" tab.
    const quill::TEditorTables t = quill::EditorTablesOf(*catalogue_, 1);
    // Entry 2 is written without a picture, so the pixmap tested below can only come from the
    // button click. The cursor is placed first because the editor works on the table's current
    // record.
    ASSERT_TRUE(t.entry->Locate("id", TVariant(2), 0));
    auto editor = quill::MakeEntryEditor(1, t, quill::TEditorContext{});
    // Stands in for the file dialog: the click gets its path at once instead of waiting for a
    // user.
    editor->ChooseOpenFile = [&](const QString&) { return folder_.file("shot.png"); };
    editor->show();
    editor->LoadPictureButton->click();
    editor->hide();
    EXPECT_FALSE(editor->Picture->pixmap().isNull());
    windows.emplace_back("editor-picture", std::move(editor));
  }
  // Drops the messages recorded while the windows were prepared. Error boxes are kept in a
  // separate list, so those still reach TearDown.
  boxes_.messages.clear();

  const QString out = quilltest::ScreenshotFolder();
  for (auto& [name, window] : windows) {
    SCOPED_TRACE(name);
    quilltest::ShowCheckAndShoot(*window, out, QStringLiteral("attach-%1.png").arg(name));
    // The cast yields null for a window that is no entry editor. Cancel runs while the catalogue
    // is still open, so the editor is done with its entry before the window closes.
    if (auto* editor = qobject_cast<TEntryEditor*>(window.get())) editor->CancelClick();
    window->close();
  }
}

}  // namespace
