// The main window on the starter catalogue, offscreen: every browse tab shows rows and the large
// view shows the current entry; when QUILLRUN_SCREENSHOT_DIR names a folder, a PNG of each tab and
// of the large view is written there for a person to look at (the program itself takes no
// arguments, so this is where screenshots come from).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QPixmap>
#include <QTabWidget>
#include <QTableView>
#include <memory>

#include "app/support/AppTestSupport.h"
#include "app/main/MainWindow.h"
#include "app/export/TextExport.h"
#include "app/export/LargeView.h"
#include "app/platform/TextCodec.h"
#include "app/tools/game/GameWindow.h"
#include "app/tools/hexedit/ConvertDialog.h"
#include "app/tools/hexedit/HexEditorWindow.h"
#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/CatalogueText.h"

namespace {

namespace qc = quill::catalogue;

constexpr char kPassword[] = "screenshot-pw";

TEST(Screenshots, StarterCatalogueFillsEveryBrowseTab) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;

  const qc::ReadResult read = qc::readCatalogue(QUILL_SOURCE_DIR "/data");
  ASSERT_TRUE(read.ok());
  {
    qc::CatalogueWriter writer(std::filesystem::path(folder.path().toStdString()) / "quillrun.edb", kPassword);
    qc::writeCatalogue(read.catalogue, writer);
    writer.Commit();
  }

  quill::TQuillSettings settings;
  settings.databasePassword = kPassword;
  auto form = std::make_unique<TForm1>(folder.path(), settings, nullptr);
  ASSERT_TRUE(form->TablesOpen()) << boxes.messages.join(" / ").toStdString();
  EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join(" / ").toStdString();
  form->resize(1000, 700);
  form->show();
  QApplication::processEvents();

  const struct {
    QTableView* grid;
    size_t expected;
  } grids[] = {{form->GridCheats, read.catalogue.cheat.size()},
               {form->GridWalk, read.catalogue.walk.size()},
               {form->GridKonsole, read.catalogue.konsole.size()},
               {form->GridOwn, read.catalogue.own.size()},
               {form->GridLinks, read.catalogue.links.size()}};
  for (const auto& g : grids) EXPECT_EQ(size_t(g.grid->model()->rowCount()), g.expected);

  const QString out = qEnvironmentVariable("QUILLRUN_SCREENSHOT_DIR");
  for (int i = 0; i < form->PageControl1->count(); ++i) {
    form->PageControl1->setCurrentIndex(i);
    QApplication::processEvents();
    if (out.isEmpty()) continue;
    QDir().mkpath(out);
    const QString name = QStringLiteral("%1/tab%2.png").arg(out).arg(i + 1);
    EXPECT_TRUE(form->grab().save(name)) << name.toStdString();
  }

  // The large view on the PC cheat the window shows first.
  {
    form->Catalogue().cheat.First();
    Tcheatgros view(quill::ReadQuickViewEntry(form->Catalogue().cheat, 1), QStringLiteral("https://quillrun.example/"));
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    const QString title = quill::FromWindows1252(form->Catalogue().cheat.FieldByName("Titel")->AsString());
    EXPECT_EQ(view.ProposedName(), quill::ProposedFileName(1, title, QString()));
    if (!out.isEmpty()) {
      EXPECT_TRUE(view.grab().save(out + QStringLiteral("/largeview.png")));
    }
    view.close();
  }

  form->close();
  form.reset();
  EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join(" / ").toStdString();
}

// The two tools: the game during a seeded game with its "Next" window and the other block
// types, the hex editor on some data with a selection and its Edit menu, the convert dialog.
TEST(Screenshots, ToolWindows) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  const QString out = qEnvironmentVariable("QUILLRUN_SCREENSHOT_DIR");
  if (!out.isEmpty()) QDir().mkpath(out);
  auto save = [&](QWidget* w, const char* name) {
    QApplication::processEvents();
    if (!out.isEmpty()) EXPECT_TRUE(w->grab().save(out + u'/' + QLatin1String(name)));
  };
  {
    Tform99 game(nullptr, 2007);
    game.show();
    game.NewGameClick();
    game.TETRIS1->SetScreenNumber(2);
    for (int i = 0; i < 45 && game.Timer1.isActive(); ++i) {
      if (i % 9 == 0) game.LeftButton->click();
      if (i % 13 == 0) game.RotateButton->click();
      game.Timer1Timer();
    }
    game.ShowNextBox->setChecked(true);
    game.PreviewSlider->setValue(20);
    save(&game, "game.png");
    save(game.TETRIS1->NextWindow(), "game-next.png");
    game.TETRIS1->SetBlocktype(quill::btRaised);
    save(game.TETRIS1, "game-raised.png");
    game.TETRIS1->SetBlocktype(quill::btEllipse);
    game.ShowBorderBox->setChecked(true);
    save(game.TETRIS1, "game-ellipse-border.png");
    game.CloseGameClick();
  }
  {
    Thexed hex;
    QByteArray data("Quillrun 2007 \x00\x01\x02\xFF hex editor: caf\xE9 \xC4rger \x7F\r\n", 44);
    for (int i = 0; i < 600; ++i) data.append(char(i * 7));
    hex.Document().ReplaceData(data);
    hex.Document().SetInsertMode(false);
    hex.Document().SetCaret(3);
    hex.Document().WriteAtCaret("LL");
    hex.Document().Select(16, 27);
    hex.resize(760, 460);
    hex.show();
    QApplication::processEvents();
    hex.Editor->DocumentChanged();
    save(&hex, "hexeditor.png");
    hex.Item(QStringLiteral("View/Line size/32 Bytes per line"))->trigger();
    hex.Item(QStringLiteral("View/Grid"))->trigger();
    hex.Item(QStringLiteral("View/Offset display/Dec"))->trigger();
    hex.resize(1100, 460);
    save(&hex, "hexeditor-32-grid.png");
    QMenu* edit = hex.findChild<QMenu*>(QStringLiteral("Edit"));
    ASSERT_NE(edit, nullptr);
    hex.UpdateMenus();
    edit->popup(hex.mapToGlobal(QPoint(40, 20)));
    save(edit, "hexeditor-edit-menu.png");
    edit->hide();
    TForm2 convert(QStringLiteral("Convert Selection"));
    convert.show();
    convert.FromList->setCurrentRow(0);
    convert.ToList->setCurrentRow(1);
    save(&convert, "hexeditor-convert.png");
    hex.Document().ClearSelection();
    hex.Document().Undo();
    hex.Document().Undo();
  }
  EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join(" / ").toStdString();
}

}  // namespace
