// The search walk driving the search engine tab's widgets, with the stop button's click
// delivered through the application's event loop while the walk runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/support/AppTestSupport.h"
#include "app/search/SearchResultList.h"
#include "app/search/SearchWalk.h"

namespace {

using quill::TSearchCollection;
using quill::TSearchWidgetsView;
using quill::TSearchWalk;

// A PC-cheats table: titles at position 0, ids at 19.
class Titles : public quill::ISearchRecordSource {
 public:
  explicit Titles(int count) {
    for (int i = 0; i < count; ++i) titles_.push_back("Age " + std::to_string(i));
  }
  int RecordCount() override { return static_cast<int>(titles_.size()); }
  void First() override { pos_ = 0; }
  bool Eof() override { return pos_ >= titles_.size(); }
  void Next() override {
    // There is no clamp at the end, so callers must check Eof() before they read. The hook gets
    // the position after the move.
    ++pos_;
    if (onMove) onMove(pos_);
  }
  std::string FieldText(int position) override {
    if (position == 0) return titles_.at(pos_);
    // Ids start at 100, so record 5 has id 105 and an id cannot be confused with a row or record
    // number.
    if (position == 19) return std::to_string(100 + pos_);
    return {};
  }
  std::function<void(size_t)> onMove;

 private:
  std::vector<std::string> titles_;
  size_t pos_ = 0;
};

TEST(SearchWidgetsTest, StopThroughEventLoopThenFullSearch) {
  // Qt needs the application object before a widget is created, and the queued stop below is
  // addressed to it.
  quilltest::App();
  QTableWidget list(2, 5);
  QProgressBar gauge;
  gauge.hide();
  QPlainTextEdit pane(QStringLiteral("old text"));
  QString panels[3];
  // The view is given pointers to the widgets, so they are declared before it and outlive it.
  TSearchWidgetsView view({&list, &gauge, nullptr, &pane, [&](int p, const QString& t) { panels[p] = t; }});
  Titles cheat(6);
  TSearchWalk walk(&view);
  walk.SetSource(TSearchCollection::PcCheats, &cheat);
  walk.SetServeInterval(0);
  // The stop button's click arrives as an event while the walk stands at record 3.
  cheat.onMove = [&](size_t pos) {
    // Queued, so the call does not run inside Next(). With the interval at 0, the view serves
    // events before record 3 is read, and Stop() arrives there.
    if (pos == 3) QMetaObject::invokeMethod(qApp, [&] { walk.Stop(); }, Qt::QueuedConnection);
  };

  walk.Search(QStringLiteral("age"), quill::TSearchOptions{});

  EXPECT_EQ(walk.State(), quill::TSearchState::Stopped);
  ASSERT_EQ(list.rowCount(), 5);  // header, three results, the spare row
  EXPECT_EQ(list.item(1, 0)->text(), QStringLiteral("Age 0"));
  EXPECT_EQ(list.item(1, 1)->text(), QStringLiteral("PC"));
  EXPECT_EQ(list.item(1, 3)->text(), QStringLiteral("2"));
  // Row 3 is the third result, record 2, and its id is 100 + 2.
  EXPECT_EQ(list.item(3, 4)->text(), QStringLiteral("102"));
  EXPECT_EQ(list.item(4, 0)->text(), QString());
  EXPECT_TRUE(pane.toPlainText().isEmpty());
  EXPECT_FALSE(gauge.isHidden());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(panels[1], QStringLiteral("Searching in PC-Cheats...."));

  // Without the hook nothing stops the second search, so it reaches the end of the table.
  cheat.onMove = nullptr;
  walk.Search(QStringLiteral("age"), quill::TSearchOptions{});

  // One header and six results make 7.
  EXPECT_EQ(list.rowCount(), 7);  // the spare row went
  EXPECT_TRUE(gauge.isHidden());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(panels[0], QStringLiteral(" Cheats found: 6"));
  // Row 0 is the header, so row 6 holds record 5.
  const std::optional<quill::TSearchResult> row = TSearchWidgetsView::ResultAtRow(list, 6);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->title, QStringLiteral("Age 5"));
  EXPECT_EQ(row->id, QStringLiteral("105"));
  EXPECT_EQ(row->collection, TSearchCollection::PcCheats);
  EXPECT_FALSE(TSearchWidgetsView::ResultAtRow(list, 0).has_value());
  // A row whose kind cell is empty gives no result, even though its title and id are still there.
  list.item(2, 3)->setText(QString());
  EXPECT_FALSE(TSearchWidgetsView::ResultAtRow(list, 2).has_value());
}

}  // namespace
