// The bridge from datasets to Qt over a small stored table: the grid model (listed columns only,
// no memo loads, no cursor moves, following refreshes and changes), the link that keeps a grid's
// current row and the dataset's cursor in step, and the memo pane binder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <ostream>

#include "app/support/AppTestSupport.h"
#include "app/data/DatasetCursorLink.h"
#include "app/data/DatasetTableModel.h"
#include "app/data/MemoBinder.h"
#include "app/platform/TextCodec.h"
#include "engine/EasyDatabase.h"
#include "engine/ZovuDevir.h"

// Readable failure messages for Qt text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// A table dataset that counts how often a BLOB field's value is asked for.
// A table dataset that counts how often a BLOB field's value is asked for, and can fail those
// reads as a damaged BLOB file would.
class CountingTable : public TZovuDevir {
 public:
  mutable int blobReads = 0;
  bool failBlobs = false;

 protected:
  bool GetFieldData(const TField* field, TVariant& value) const override {
    if (field->IsBlob()) {
      ++blobReads;
      if (failBlobs) throw EEngineError("TEasyDataSet.ReadBLOBValue - damaged BLOB.");
    }
    return TZovuDevir::GetFieldData(field, value);
  }
};

// Counts a model's resets and changed-row notifications.
struct ModelSignals {
  explicit ModelSignals(QAbstractItemModel* model) {
    QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& from, const QModelIndex& to) {
                       ++changes;
                       firstRow = from.row();
                       lastRow = to.row();
                     });
  }
  int resets = 0, changes = 0, firstRow = -1, lastRow = -1;
};

class DataBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quilltest::App();
    ASSERT_TRUE(folder_.dir.isValid());
    db_.SetDatabaseName("bridge");
    db_.SetDatabaseFileName(folder_.file("quillrun.edb").toStdString());
    db_.SetPassword("bridge-test-pw");
    db_.Open();
    TZovuDevir create;
    create.SetDatabaseName("bridge");
    create.SetTableName("cheat");
    create.FieldDefs().Add("id", ftAutoInc);
    create.FieldDefs().Add("titel", ftString, 60);
    create.FieldDefs().Add("text", ftMemo);
    create.FieldDefs().Add("datum", ftDate);
    create.FieldDefs().Add("wieoft", ftInteger);
    create.IndexDefs().Add("@titel", "titel", 0);
    create.CreateTable();

    Open(writer_);
    // In title order: "Age of Empires" (id 2), "Barrage" (3), "Caf\xe9 Racer" (1).
    Add(writer_, "Caf\xe9 Racer", "Shift+C\r\nfor cash", EncodeDate(2007, 3, 5), 7);
    Add(writer_, "Age of Empires", "Type MARCO\r\nin chat", EncodeDate(2006, 12, 24), 0);
    Add(writer_, "Barrage", "God mode:\rIDDQD", EncodeDate(2007, 1, 2), 12);
    Open(browse_);
    browse_.AfterScroll = [this](TDataSet&) { ++scrolls_; };
  }
  void TearDown() override {
    browse_.Close();
    writer_.Close();
    db_.Close();
  }

  static void Open(TZovuDevir& t) {
    t.SetDatabaseName("bridge");
    t.SetTableName("cheat");
    t.SetIndexFieldNames("titel");
    t.Open();
  }
  static void Add(TZovuDevir& t, const std::string& title, const std::string& memo, double date, int views) {
    t.Append();
    t.FieldByName("titel")->SetAsString(title);
    t.FieldByName("text")->SetAsString(memo);
    t.FieldByName("datum")->SetAsDateTime(date);
    t.FieldByName("wieoft")->SetAsInteger(views);
    t.Post();
  }
  static std::vector<quill::TGridColumn> Columns() {
    return {{"Title", "titel", {}}, {"Text", "text", {}}, {"Cheatdate", "datum", {}}, {"Stats", "wieoft", {}}};
  }
  static QString Cell(const QAbstractItemModel& m, int row, int column) {
    return m.data(m.index(row, column)).toString();
  }

  quilltest::TempFolder folder_;
  TEasyDatabase db_;
  TZovuDevir writer_;
  CountingTable browse_;
  TDataSource source_{&browse_};
  int scrolls_ = 0;
};

TEST_F(DataBridgeTest, ModelShowsListedColumnsWithoutMovingTheCursorOrLoadingMemos) {
  browse_.SetRecNo(2);
  scrolls_ = 0;
  browse_.blobReads = 0;
  quill::TDatasetTableModel model(&source_, Columns());

  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Title");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Cheatdate");
  const QString dates[] = {quill::FromWindows1252(DateToText(EncodeDate(2006, 12, 24))),
                           quill::FromWindows1252(DateToText(EncodeDate(2007, 1, 2))),
                           quill::FromWindows1252(DateToText(EncodeDate(2007, 3, 5)))};
  const struct {
    const char* title;
    const char* views;
  } rows[] = {{"Age of Empires", "0"}, {"Barrage", "12"}, {"Caf\u00e9 Racer", "7"}};
  // Twice over, so that the second pass reads from what the first one kept.
  for (int pass = 0; pass < 2; ++pass) {
    for (int r = 0; r < 3; ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(Cell(model, r, 0), QString::fromUtf8(rows[r].title));
      EXPECT_EQ(Cell(model, r, 1), QString());  // the memo column stays empty
      EXPECT_EQ(Cell(model, r, 2), dates[r]);
      EXPECT_EQ(Cell(model, r, 3), rows[r].views);
    }
  }
  EXPECT_EQ(model.Value(1, 3).AsInt64(), 12);
  EXPECT_TRUE(model.Value(0, 1).IsNull());
  EXPECT_EQ(Cell(model, 3, 0), QString());  // beyond the records
  EXPECT_EQ(browse_.blobReads, 0);
  EXPECT_EQ(browse_.RecNo(), 2);
  EXPECT_EQ(scrolls_, 0);
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

  // A column may render its value for other roles (the origin icon).
  quill::TDatasetTableModel rendered(
      &source_, {{"", "wieoft", [](const TVariant& v, int role) -> QVariant {
                    if (role != Qt::DecorationRole) return {};
                    return v.AsInt64() > 5 ? QStringLiteral("often") : QStringLiteral("rarely");
                  }}});
  EXPECT_EQ(rendered.data(rendered.index(0, 0), Qt::DecorationRole).toString(), "rarely");
  EXPECT_EQ(rendered.data(rendered.index(1, 0), Qt::DecorationRole).toString(), "often");
  EXPECT_FALSE(rendered.data(rendered.index(1, 0), Qt::DisplayRole).isValid());
}

TEST_F(DataBridgeTest, ModelFollowsRefreshesChangesAndActivity) {
  quill::TDatasetTableModel model(&source_, Columns());
  ModelSignals seen(&model);
  ASSERT_EQ(Cell(model, 1, 0), "Barrage");

  // Scrolling changes nothing the grid shows.
  browse_.Next();
  browse_.First();
  EXPECT_EQ(seen.resets, 0);

  // A row posted through another dataset shows after a refresh, in title order.
  Add(writer_, "Alpha Centauri", "", EncodeDate(2007, 6, 1), 1);
  browse_.Refresh();
  EXPECT_EQ(seen.resets, 1);
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(Cell(model, 1, 0), "Alpha Centauri");
  EXPECT_EQ(Cell(model, 2, 0), "Barrage");

  // A change elsewhere that keeps the count: no reset, every row changed, the new text read.
  ASSERT_TRUE(writer_.Locate("titel", TVariant("Barrage"), 0));
  writer_.Edit();
  writer_.FieldByName("wieoft")->SetAsInteger(99);
  writer_.Post();
  browse_.Refresh();
  EXPECT_EQ(seen.resets, 1);
  EXPECT_GE(seen.changes, 1);
  EXPECT_EQ(seen.firstRow, 0);
  EXPECT_EQ(seen.lastRow, 3);
  EXPECT_EQ(Cell(model, 2, 3), "99");

  // A post through the grid's own dataset: that record's row shows the new value.
  browse_.SetRecNo(1);
  browse_.Edit();
  browse_.FieldByName("titel")->SetAsString("Aardvark");
  EXPECT_EQ(Cell(model, 0, 0), "Age of Empires");  // typed, not yet stored
  browse_.Post();
  EXPECT_EQ(Cell(model, 0, 0), "Aardvark");

  // Closing empties the grid, opening fills it again.
  browse_.Close();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(Cell(model, 0, 0), QString());
  browse_.Open();
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(Cell(model, 3, 0), "Caf\u00e9 Racer");

  // Detached from its source, the model is empty.
  model.SetDataSource(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DataBridgeTest, CursorLinkKeepsTheGridRowAndTheCursorInStep) {
  quill::TDatasetTableModel model(&source_, Columns());
  QTableView view;
  view.setModel(&model);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  view.resize(400, 200);
  view.show();
  quill::TDatasetCursorLink link(&source_, &view);
  std::vector<int> movedTo;
  QObject::connect(&link, &quill::TDatasetCursorLink::cursorMovedByView, [&](int recNo) { movedTo.push_back(recNo); });
  EXPECT_EQ(view.currentIndex().row(), 0);  // the link starts on the dataset's record

  // Selecting row 2 moves the cursor to RecNo 3, once.
  scrolls_ = 0;
  view.setCurrentIndex(model.index(2, 0));
  EXPECT_EQ(browse_.RecNo(), 3);
  EXPECT_EQ(browse_.FieldByName("titel")->AsString(), "Caf\xe9 Racer");
  EXPECT_EQ(scrolls_, 1);
  EXPECT_EQ(movedTo, std::vector<int>{3});
  EXPECT_TRUE(view.selectionModel()->isRowSelected(2, QModelIndex()));

  // An arrow key moves both.
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  QApplication::sendEvent(&view, &up);
  EXPECT_EQ(browse_.RecNo(), 2);
  EXPECT_EQ(view.currentIndex().row(), 1);

  // The cursor moving selects the row, without a move back into the dataset.
  movedTo.clear();
  scrolls_ = 0;
  browse_.First();
  EXPECT_EQ(view.currentIndex().row(), 0);
  browse_.Next();
  EXPECT_EQ(view.currentIndex().row(), 1);
  ASSERT_TRUE(browse_.Locate("titel", TVariant("Caf\xe9 Racer"), 0));
  EXPECT_EQ(view.currentIndex().row(), 2);
  EXPECT_EQ(scrolls_, 3);
  EXPECT_TRUE(movedTo.empty());

  // A refresh that adds a row resets the model; the grid stays on the dataset's record.
  Add(writer_, "Aaa First", "", EncodeDate(2007, 6, 1), 1);
  browse_.Refresh();
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(browse_.RecNo(), 4);
  EXPECT_EQ(view.currentIndex().row(), 3);
  EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);

  // An empty dataset leaves nothing selected.
  browse_.Close();
  EXPECT_FALSE(view.currentIndex().isValid());
}

TEST_F(DataBridgeTest, MemoBinderLoadsTheCurrentMemoOnlyWhileShown) {
  QWidget page;  // stands for a tab page
  auto* pane = new QPlainTextEdit(&page);
  (new QVBoxLayout(&page))->addWidget(pane);
  browse_.blobReads = 0;
  quill::TMemoBinder binder(&source_, "Text", pane);  // field names without regard to case
  EXPECT_TRUE(pane->isReadOnly());

  // Hidden: scrolling loads nothing; showing loads the current record's memo once.
  browse_.Next();
  browse_.Next();
  EXPECT_EQ(browse_.blobReads, 0);
  page.show();
  EXPECT_EQ(browse_.blobReads, 1);
  EXPECT_EQ(pane->toPlainText(), QString::fromUtf8("Shift+C\nfor cash"));

  // Shown: each move loads the memo of the new record.
  browse_.First();
  EXPECT_EQ(pane->toPlainText(), "Type MARCO\nin chat");
  browse_.Next();
  EXPECT_EQ(pane->toPlainText(), "God mode:\nIDDQD");
  const int afterMoves = browse_.blobReads;
  EXPECT_EQ(afterMoves, 3);

  // Hidden again (another tab): moves are remembered, not loaded.
  page.hide();
  browse_.First();
  browse_.Next();
  browse_.Next();
  EXPECT_EQ(browse_.blobReads, afterMoves);
  page.show();
  EXPECT_EQ(browse_.blobReads, afterMoves + 1);
  EXPECT_EQ(pane->toPlainText(), QString::fromUtf8("Shift+C\nfor cash"));

  // A memo changed elsewhere shows after a refresh on the same record.
  ASSERT_TRUE(writer_.Locate("titel", TVariant("Caf\xe9 Racer"), 0));
  writer_.Edit();
  writer_.FieldByName("text")->SetAsString("New \x80 text");
  writer_.Post();
  browse_.Refresh();
  EXPECT_EQ(pane->toPlainText(), QString::fromUtf8("New \u20ac text"));

  // No record, no text; the setter form takes the same texts.
  QStringList texts;
  quill::TMemoBinder toSetter(&source_, "text", [&](const QString& t) { texts << t; });
  toSetter.SetShown(true);
  browse_.First();
  browse_.Close();
  EXPECT_EQ(pane->toPlainText(), QString());
  ASSERT_GE(texts.size(), 2);
  EXPECT_EQ(texts[texts.size() - 2], "Type MARCO\nin chat");
  EXPECT_EQ(texts.back(), QString());
}

TEST_F(DataBridgeTest, FailuresInsideTheBridgeReachTheErrorBoxNotTheDataset) {
  quilltest::MessageRecorder boxes;
  quill::TDatasetTableModel model(&source_, Columns());
  QTableView view;
  view.setModel(&model);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  quill::TDatasetCursorLink link(&source_, &view);
  QPlainTextEdit pane;
  pane.show();
  quill::TMemoBinder binder(&source_, "text", &pane);
  ASSERT_EQ(pane.toPlainText(), "Type MARCO\nin chat");

  // A move the dataset refuses: one error box, the grid back on the dataset's record.
  browse_.BeforeScroll = [](TDataSet&) { throw EEngineError("TDataSet.Scroll - refused."); };
  view.setCurrentIndex(model.index(2, 0));
  EXPECT_EQ(browse_.RecNo(), 1);
  EXPECT_EQ(view.currentIndex().row(), 0);
  EXPECT_EQ(boxes.errors, QStringList{"TDataSet.Scroll - refused."});
  browse_.BeforeScroll = nullptr;

  // A memo that cannot be read: the move itself completes, the pane empties, and the box comes
  // once control is back in the event loop.
  boxes.errors.clear();
  browse_.failBlobs = true;
  browse_.Next();
  EXPECT_EQ(browse_.RecNo(), 2);
  EXPECT_EQ(view.currentIndex().row(), 1);
  EXPECT_EQ(pane.toPlainText(), QString());
  EXPECT_TRUE(boxes.errors.isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes.errors, QStringList{"TEasyDataSet.ReadBLOBValue - damaged BLOB."});
  browse_.failBlobs = false;
}

}  // namespace
