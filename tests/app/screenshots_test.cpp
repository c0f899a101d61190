// The main window on the starter catalogue, offscreen: every browse tab shows rows and the large
// view shows the current entry; when QUILLRUN_SCREENSHOT_DIR names a folder, a PNG of each tab and
// of the large view is written there for a person to look at (the program itself takes no
// arguments, so this is where screenshots come from).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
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

namespace {

constexpr char kPassword[] = "screenshot-pw";

TEST(Screenshots, StarterCatalogueFillsEveryBrowseTab) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;

  quilltest::WriteStarterCatalogue(folder.path(), kPassword);

  quill::TQuillSettings settings;
  settings.databasePassword = kPassword;
  auto form = std::make_unique<TForm1>(folder.path(), settings, nullptr);
  ASSERT_TRUE(form->TablesOpen()) << boxes.messages.join(" / ").toStdString();
  EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join(" / ").toStdString();
  form->show();  // at its default size
  QApplication::processEvents();

  const struct {
    QTableView* grid;
    size_t expected;
  } grids[] = {{form->GridCheats, quilltest::StarterData().cheat.size()},
               {form->GridWalk, quilltest::StarterData().walk.size()},
               {form->GridKonsole, quilltest::StarterData().konsole.size()},
               {form->GridOwn, quilltest::StarterData().own.size()},
               {form->GridLinks, quilltest::StarterData().links.size()}};
  for (const auto& g : grids) EXPECT_EQ(size_t(g.grid->model()->rowCount()), g.expected);

  // A search with results, and a chosen console system, so that both show in the pictures.
  form->ComboBox->setEditText(QStringLiteral("age"));
  form->SearchTab().Search();
  ASSERT_GT(form->StringGrid1->rowCount(), 2);
  form->InspectorBar1->Button(QStringLiteral("Playstation 2"))->click();
  ASSERT_EQ(form->InspectorBar1->Chosen(), "Playstation 2");

  // At the default size and at 1280x800 every column of each tab's grid is seen whole: nothing
  // to scroll sideways, no heading cut. The pictures are taken at 1280x800.
  const QString out = qEnvironmentVariable("QUILLRUN_SCREENSHOT_DIR");
  for (const QSize size : {form->size(), QSize(1280, 800)}) {
    form->resize(size);
    for (int i = 0; i < form->PageControl1->count(); ++i) {
      form->PageControl1->setCurrentIndex(i);
      QApplication::processEvents();
      SCOPED_TRACE(testing::Message() << "tab " << i + 1 << " at " << size.width() << "x" << size.height());
      if (auto* grid = form->PageControl1->currentWidget()->findChild<QTableView*>()) {
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics(grid->horizontalHeader()->font());
        const QFontMetrics cells(grid->font());
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
          if (grid->isColumnHidden(c)) continue;
          const QString caption = grid->model()->headerData(c, Qt::Horizontal).toString();
          EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(caption)) << "column " << c;
          // No text of the catalogue's rows is cut.
          for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString text = grid->model()->index(r, c).data().toString();
            EXPECT_LE(cells.horizontalAdvance(text) + 8, grid->columnWidth(c)) << "row " << r << " " << text.toStdString();
          }
        }
      }
      if (out.isEmpty() || size != QSize(1280, 800)) continue;
      QDir().mkpath(out);
      const QString name = QStringLiteral("%1/tab%2.png").arg(out).arg(i + 1);
      EXPECT_TRUE(form->grab().save(name)) << name.toStdString();
    }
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

}  // namespace
