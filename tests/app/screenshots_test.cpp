// The main window offscreen, on the starter catalogue and on a synthetic full-scale one: every
// browse tab shows rows, at the default size and at 1280x800 every column of every grid is seen
// whole and the status bar's panels show their texts whole, and the large view shows the current
// entry. When QUILLRUN_SCREENSHOT_DIR names a folder, a PNG of each tab and of the large view is
// written there for a person to look at (the program itself takes no arguments, so this is
// where screenshots come from); only then the full-scale catalogue (41,000 entries, about 15
// seconds to build) is made and shown as well.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QCheckBox>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QPixmap>
#include <QHeaderView>
#include <QScrollBar>
#include <QComboBox>
#include <QToolButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <memory>

#include "app/support/AppTestSupport.h"
#include "app/support/Catalogues.h"
#include "app/main/MainWindow.h"
#include "app/browse/SystemList.h"
#include "app/search/SearchTab.h"
#include "app/export/TextExport.h"
#include "app/export/LargeView.h"
#include "app/lists/Unit5.h"
#include "app/lists/cheatstats.h"
#include "app/lists/loglist.h"
#include "app/lists/myfavo.h"
#include "app/lists/pcfilt.h"
#include "app/editing/EditorWiring.h"
#include "app/editing/EntryEditor.h"
#include "app/editing/rate.h"
#include "app/editing/worte.h"
#include "app/platform/TextCodec.h"
#include "app/tools/game/GameWindow.h"
#include "app/tools/hexedit/ConvertDialog.h"
#include "app/tools/hexedit/HexEditorWindow.h"
#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/CatalogueText.h"
#include "cli/catalogue/Synthetic.h"

namespace {

namespace qc = quill::catalogue;

constexpr char kPassword[] = "screenshot-pw";

// The list windows on the starter catalogue: what's new, filter condition and its help,
// favourites, history log and statistics, each with something listed.
void ShootListWindows(TForm1& form, const QString& folder, const QString& out) {
  const auto shoot = [&out](QWidget& w, const char* name) {
    w.show();
    QApplication::processEvents();
    if (!out.isEmpty()) EXPECT_TRUE(w.grab().save(out + QLatin1Char('/') + QLatin1String(name)));
    w.close();
  };
  {
    Tpcfilter news(6, form.Catalogue(), {}, &form);
    news.DateEdit1->setDate(QDate(2006, 1, 1));
    news.Run(quill::TNewsKind::Added);
    QTableView* grid = news.Results->Grid();
    EXPECT_GT(grid->model()->rowCount(), 0);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    news.Results->RowSelected(grid->currentIndex());
    shoot(news, "whatsnew.png");
  }
  {
    TSortby filter(1, form.Catalogue(), {}, &form);
    filter.ConditionButtons[1]->click();
    QTableView* grid = filter.Results->Grid();
    EXPECT_GT(grid->model()->rowCount(), 0);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    filter.Results->RowSelected(grid->currentIndex());
    shoot(filter, "filtercondition.png");
    TFilterInfo info(&filter);
    shoot(info, "filterinfo.png");
  }
  {
    Tmyfav favourites(3, form.Catalogue(), {}, {}, &form);
    EXPECT_GT(favourites.Grids[2]->model()->rowCount(), 0);
    shoot(favourites, "favourites.png");
  }
  {
    QFile log(folder + QStringLiteral("cheatlog.txt"));
    EXPECT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("  07.02.01   |  10:00:00   |  10\r\n  07.02.02   |  11:00:00   |  20\r\n  07.02.03   |  12:00:00   |  30\r\n");
    log.close();
    Tlogliste history(folder, &form);
    history.SumButton->click();
    shoot(history, "historylog.png");
  }
  {
    Tcheatstats stats(form.Catalogue(), &form);
    shoot(stats, "statistics.png");
  }
}

std::unique_ptr<TForm1> OpenWindow(const QString& folder, quilltest::MessageRecorder& boxes) {
  quill::TQuillSettings settings;
  settings.databasePassword = kPassword;
  auto form = std::make_unique<TForm1>(folder, settings, nullptr);
  EXPECT_TRUE(form->TablesOpen()) << boxes.messages.join(" / ").toStdString();
  EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join(" / ").toStdString();
  form->show();  // at its default size
  QApplication::processEvents();
  return form;
}

// Each tab at each size: no grid scrolls sideways, no heading and no text of the first
// `rowsChecked` rows is cut, and after a click on the last row every panel shows its text
// whole. Pictures named prefix + "tabN.png" are written at 1280x800 when out is set.
void CheckEveryTab(TForm1& form, const std::vector<QSize>& sizes, int rowsChecked, const QString& out,
                   const QString& prefix) {
  for (const QSize size : sizes) {
    form.resize(size);
    for (int i = 0; i < form.PageControl1->count(); ++i) {
      form.PageControl1->setCurrentIndex(i);
      QApplication::processEvents();
      SCOPED_TRACE(testing::Message() << prefix.toStdString() << "tab " << i + 1 << " at " << size.width() << "x"
                                      << size.height());
      if (auto* grid = form.PageControl1->currentWidget()->findChild<QTableView*>()) {
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics(grid->horizontalHeader()->font());
        const QFontMetrics cells(grid->font());
        const int rows = grid->model()->rowCount();
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
          if (grid->isColumnHidden(c)) continue;
          const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
          EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(caption)) << "column " << c;
          for (int r = 0; r < std::min(rows, rowsChecked); ++r) {
            const QString text = grid->model()->index(r, c).data().toString();
            EXPECT_LE(cells.horizontalAdvance(text) + 8, grid->columnWidth(c)) << "row " << r << " " << text.toStdString();
          }
        }
        // The last row, clicked: the longest position the panel shows.
        if (rows > 0) {
          grid->setCurrentIndex(grid->model()->index(rows - 1, grid->model()->columnCount() - 1));
          const auto tab = static_cast<quill::TTab>(i);  // the tabs stand in TTab order
          if (tab == quill::TTab::SearchEngine) {
            form.SearchTab().ShowResult(rows - 1);
          } else {
            form.RowSelected(tab, TForm1::TRowEvent::Click);
            EXPECT_FALSE(form.PanelText(0).isEmpty());
          }
          QApplication::processEvents();
        }
      }
      for (int p = 0; p < 3; ++p) {
        const QLabel* panel = form.Panel(p);
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()))
            << "panel " << p << " " << panel->text().toStdString();
      }
      if (out.isEmpty() || size != QSize(1280, 800)) continue;
      QDir().mkpath(out);
      const QString name = QStringLiteral("%1/%2tab%3.png").arg(out, prefix).arg(i + 1);
      EXPECT_TRUE(form.grab().save(name)) << name.toStdString();
    }
  }
}

// A search with results, and a chosen console system, so that both show in the pictures.
void SearchAndChooseASystem(TForm1& form) {
  form.ComboBox->setEditText(QStringLiteral("age"));
  form.SearchTab().Search();
  EXPECT_GT(form.StringGrid1->rowCount(), 2);
  form.InspectorBar1->Button(QStringLiteral("Playstation 2"))->click();
  EXPECT_EQ(form.InspectorBar1->Chosen(), "Playstation 2");
}

TEST(Screenshots, StarterCatalogueFillsEveryBrowseTab) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  quilltest::WriteStarterCatalogue(folder.path(), kPassword);
  auto form = OpenWindow(folder.path(), boxes);
  ASSERT_TRUE(form->TablesOpen());

  const struct {
    QTableView* grid;
    size_t expected;
  } grids[] = {{form->GridCheats, quilltest::StarterData().cheat.size()},
               {form->GridWalk, quilltest::StarterData().walk.size()},
               {form->GridKonsole, quilltest::StarterData().konsole.size()},
               {form->GridOwn, quilltest::StarterData().own.size()},
               {form->GridLinks, quilltest::StarterData().links.size()}};
  for (const auto& g : grids) EXPECT_EQ(size_t(g.grid->model()->rowCount()), g.expected);

  SearchAndChooseASystem(*form);
  const QString out = qEnvironmentVariable("QUILLRUN_SCREENSHOT_DIR");
  CheckEveryTab(*form, {form->size(), QSize(1280, 800)}, 1000, out, QString());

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

  ShootListWindows(*form, folder.path(), out);

  // The four editors on the first entry of their collection, then the rating and statistics
  // windows of the PC-cheats editor.
  quill::TCatalogue& catalogue = form->Catalogue();
  const struct {
    int collection;
    const char* name;
  } editors[] = {{1, "editpc"}, {2, "editwalk"}, {6, "editkon"}, {9, "editown"}};
  for (const auto& e : editors) {
    const quill::TEditorTables tables = quill::EditorTablesOf(catalogue, e.collection);
    tables.entry->First();
    ASSERT_FALSE(tables.entry->IsEmpty()) << e.name;
    const QString title = quill::FromWindows1252(tables.entry->FieldByName("Titel")->AsString());
    quill::TQuillSettings settings;
    settings.homeSite = QStringLiteral("https://quillrun.example/");
    quill::TEditorContext context = quill::EditorContextOf(catalogue, settings);
    auto editor = quill::MakeEntryEditor(e.collection, tables, context);
    editor->show();
    QApplication::processEvents();
    EXPECT_TRUE(editor->windowTitle().endsWith(title)) << e.name;
    if (!out.isEmpty()) EXPECT_TRUE(editor->grab().save(QStringLiteral("%1/%2.png").arg(out, e.name)));
    if (e.collection == 1) {
      for (const auto& [page, name] : {std::pair{2, "editpc-files"}, std::pair{4, "editpc-links"}}) {
        editor->Pages->setCurrentIndex(page);
        QApplication::processEvents();
        if (!out.isEmpty()) EXPECT_TRUE(editor->grab().save(QStringLiteral("%1/%2.png").arg(out, name)));
      }
      editor->Pages->setCurrentIndex(0);
      Trateg rating(*tables.entry, [&](int r) { editor->ShowRating(r); });
      rating.RateButtons[4]->click();
      rating.show();
      QApplication::processEvents();
      EXPECT_EQ(rating.StarsView->StarsShown(), 4);
      if (!out.isEmpty()) EXPECT_TRUE(rating.grab().save(out + QStringLiteral("/rating.png")));
      rating.close();
      Trateinfo info;
      info.show();
      QApplication::processEvents();
      if (!out.isEmpty()) EXPECT_TRUE(info.grab().save(out + QStringLiteral("/rateinfo.png")));
      Twords stats(editor->CountStatistics(), tables.entry->FieldByName("wieoft")->AsInteger());
      stats.show();
      QApplication::processEvents();
      EXPECT_GT(stats.Figures[6]->text().toInt(), 0);
      if (!out.isEmpty()) EXPECT_TRUE(stats.grab().save(out + QStringLiteral("/stats.png")));
    }
    editor->CancelClick();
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

TEST(Screenshots, FullScaleCatalogueAt1280x800) {
  const QString out = qEnvironmentVariable("QUILLRUN_SCREENSHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "made only with QUILLRUN_SCREENSHOT_DIR (the catalogue takes ~15 s to build)";
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  {
    qc::CatalogueWriter w(std::filesystem::path(QFile::encodeName(folder.path()).toStdString()) / "quillrun.edb",
                          kPassword);
    qc::writeSynthetic(qc::SyntheticScale::Full, 2007, w);
    w.Commit();
  }
  auto form = OpenWindow(folder.path(), boxes);
  ASSERT_TRUE(form->TablesOpen());
  EXPECT_EQ(form->GridCheats->model()->rowCount(), qc::shapeOf(qc::SyntheticScale::Full).cheat);
  SearchAndChooseASystem(*form);
  CheckEveryTab(*form, {QSize(1280, 800)}, 2000, out, QStringLiteral("full-"));
  form->close();
  form.reset();
  EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join(" / ").toStdString();
}

}  // namespace
