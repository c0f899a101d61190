// The main window offscreen, on the starter catalogue and on a synthetic full-scale one: every
// browse tab shows rows, at the default size and at 1280x800 every column of every grid is seen
// whole and the status bar's panels show their texts whole, and the large view shows the current
// entry. When QUILLRUN_SCREENSHOT_DIR names a folder, a PNG of each tab and of the large view is
// written there for a person to look at (the program itself takes no arguments, so this is
// where screenshots come from); only then the full-scale catalogue (41,000 entries, about 15
// seconds to build) is made and shown as well.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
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
#include "app/platform/TextCodec.h"
#include "cli/catalogue/CatalogueBuilder.h"
#include "cli/catalogue/Synthetic.h"

namespace {

namespace qc = quill::catalogue;

constexpr char kPassword[] = "screenshot-pw";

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

  form->close();
  form.reset();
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
