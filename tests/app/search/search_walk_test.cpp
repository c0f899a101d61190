// The search engine's walk over the four entry collections, and the search box history.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/support/AppTestSupport.h"
#include "app/search/SearchHistory.h"
#include "app/search/SearchWalk.h"

namespace {

using quill::ISearchRecordSource;
using quill::ISearchView;
using quill::TSearchCollection;
using quill::TSearchHistory;
using quill::TSearchOptions;
using quill::TSearchResult;
using quill::TSearchState;
using quill::TSearchWalk;

// Fields at the positions the search reads; every record gets 24 fields.
struct Entry {
  // Goes to position 0 whatever the collection is.
  std::string title;
  std::string searched;  // position 2 of cheat/walk/konsole, position 1 (Text) of own
  // The position depends on the collection: 19 for PC cheats and walks, 23 for console entries, 17
  // for own entries.
  std::string id;
  std::string system;    // konsole 14, own 13
  std::string text = "cheat text";  // position 1 of cheat/walk/konsole
};

// In-memory record source that lays each Entry out at the positions its collection uses. It also
// logs which records were read, counts the calls of First(), and can throw or call back at a
// chosen record, so a test can check what the walk touched and act in the middle of it.
class FakeTable : public ISearchRecordSource {
 public:
  FakeTable(TSearchCollection collection, std::vector<Entry> entries) {
    for (const Entry& e : entries) {
      // 24 fields make 23 the highest valid position, which the console id uses. Positions not
      // filled below stay empty strings.
      std::vector<std::string> f(24);
      f[0] = e.title;
      f[1] = e.text;
      switch (collection) {
        case TSearchCollection::PcCheats:
        case TSearchCollection::PcWalk:
          // No system is stored for these two collections, so the "PC" and "Walk-PC" shown in the
          // results cannot come from the table.
          f[2] = e.searched;
          f[19] = e.id;
          break;
        case TSearchCollection::Console:
          f[2] = e.searched;
          f[14] = e.system;
          f[23] = e.id;
          break;
        case TSearchCollection::OwnBase:
          // Replaces the text set above, because the searched field of an own entry is at position
          // 1 instead of 2.
          f[1] = e.searched;
          f[2] = "unsearched developer";
          f[13] = e.system;
          f[15] = "1";
          f[17] = e.id;
          break;
      }
      records_.push_back(f);
    }
  }

  int RecordCount() override { return static_cast<int>(records_.size()); }
  void First() override {
    pos_ = 0;
    ++firsts;
  }
  bool Eof() override { return pos_ >= records_.size(); }
  void Next() override {
    // The cursor stops one past the last record, where Eof() is true. The callback runs after the
    // move and so sees the new position.
    if (pos_ < records_.size()) ++pos_;
    if (onNext) onNext();
  }
  std::string FieldText(int position) override {
    // Throws before the read is logged. The default of -1 turns this off.
    if (throwAt >= 0 && static_cast<int>(pos_) == throwAt) throw std::runtime_error("damaged record");
    reads.push_back(static_cast<int>(pos_));
    // at() throws std::out_of_range for a read at the end of the table, so a walk that goes one
    // record too far fails the test.
    return records_.at(pos_).at(static_cast<size_t>(position));
  }

  size_t Position() const { return pos_; }
  int firsts = 0;
  int throwAt = -1;
  std::vector<int> reads;  // record index of every field read
  std::function<void()> onNext;

 private:
  std::vector<std::vector<std::string>> records_;
  size_t pos_ = 0;
};

// Keeps the state a window would show: status panels, progress bar, cursor and the result list
// (row 0 the header, then the results, then the spare empty row while there is one).
class FakeView : public ISearchView {
 public:
  void SetStatusText(int panel, const QString& text) override { panels[panel] = text; }
  void SetProgressVisible(bool visible) override { progressVisible = visible; }
  void SetProgressRange(int maximum) override { progressMax = maximum; }
  void SetProgress(int value) override { progress = value; }
  void SetBusyCursor(bool busy) override { this->busy = busy; }
  // Leaves the header and one empty row. This has to come before ResultAdded() or
  // RemoveSpareRow(), since both work on the last row.
  void ClearResults() override {
    ++clears;
    rows = {"Title"};
    rows.push_back(QString());
  }
  void ResultAdded(const TSearchResult& row) override {
    // The result goes into the spare row and a new spare row follows: {"Title", ""} becomes
    // {"Title", "Age", ""}.
    rows.back() = row.title;
    rows.push_back(QString());
  }
  void RemoveSpareRow() override { rows.removeLast(); }
  void ServeEvents() override {
    ++serves;
    // Runs on the walk's own call stack, so a Stop() or Search() made from this hook reaches the
    // walk while it is still inside Search().
    if (onServe) onServe();
  }

  QString panels[3];
  bool progressVisible = false, busy = false;
  // -1 shows that the walk has not set a value yet.
  int progressMax = -1, progress = -1, clears = 0, serves = 0;
  QStringList rows;
  std::function<void()> onServe;
};

// Sample data with at least one match for "age" in each collection. Attach() hands out the
// addresses of the members, so the catalogue must outlive the searches made with it.
struct Catalogue {
  FakeTable cheat{TSearchCollection::PcCheats,
                  {{"Age of Kings", "Ensemble", "11", ""},
                   {"Barrage", "Mad Catz", "12", ""},
                   {"Doom 3", "id", "13", "", "type age to win"},  // Text is not searched
                   {"Zoo Age", "Blue Fang", "14", ""}}};         // the last record matches
  FakeTable walk{TSearchCollection::PcWalk, {{"Age of Empires", "Ensemble", "21", ""}, {"Quake", "id", "22", ""}}};
  FakeTable konsole{TSearchCollection::Console, {{"Mario", "Nintendo", "31", "Wii"}, {"Dark Age", "X", "32", "XBox"}}};
  FakeTable own{TSearchCollection::OwnBase, {{"My notes", "the age of pirates", "41", "PC"}}};

  void Attach(TSearchWalk& walk_) {
    walk_.SetSource(TSearchCollection::PcCheats, &cheat);
    walk_.SetSource(TSearchCollection::PcWalk, &walk);
    walk_.SetSource(TSearchCollection::Console, &konsole);
    walk_.SetSource(TSearchCollection::OwnBase, &own);
  }
};

TEST(SearchWalkTest, ListsMatchesOfEveryCollectionInOrderWithCount) {
  Catalogue cat;
  FakeView view;
  TSearchWalk walk(&view);
  cat.Attach(walk);
  cat.cheat.Next();  // the walk starts at the first record wherever the cursor stands

  // The default options match whole words: "Barrage" contains "age" but is not listed. "My notes"
  // is listed for its searched text, as its title does not match.
  walk.Search(QStringLiteral("age"), TSearchOptions{});

  std::vector<std::vector<QString>> rows;
  for (const TSearchResult& r : walk.Results()) rows.push_back({r.title, r.system, r.kind, r.id});
  const std::vector<std::vector<QString>> expected = {
      {"Age of Kings", "PC", "2", "11"},    {"Zoo Age", "PC", "2", "14"},
      {"Age of Empires", "Walk-PC", "3", "21"}, {"Dark Age", "XBox", "4", "32"},
      {"My notes", "PC", "1", "41"},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(view.rows, (QStringList{"Title", "Age of Kings", "Zoo Age", "Age of Empires", "Dark Age", "My notes"}));
  // Two PC cheats, one walk, one console entry and one own entry make 5.
  EXPECT_EQ(view.panels[0], QStringLiteral(" Cheats found: 5"));
  EXPECT_EQ(view.panels[1], QString());
  EXPECT_FALSE(view.progressVisible);
  EXPECT_FALSE(view.busy);
  EXPECT_EQ(walk.State(), TSearchState::Finished);
  EXPECT_FALSE(walk.Running());
  // Every table is left at its first record.
  for (FakeTable* t : {&cat.cheat, &cat.walk, &cat.konsole, &cat.own}) EXPECT_EQ(t->Position(), 0u);
}

TEST(SearchWalkTest, EveryRecordIsTestedOnceAndAMatchingLastRecordListedOnce) {
  FakeView view;
  TSearchWalk walk(&view);
  // The match is the last record, where a loop that tests once more after reaching the end would
  // list it twice.
  FakeTable cheat(TSearchCollection::PcCheats, {{"Doom", "", "1", ""}, {"Age", "", "2", ""}});
  walk.SetSource(TSearchCollection::PcCheats, &cheat);
  walk.SetServeInterval(0);  // serve before every record: the most chances to go wrong

  walk.Search(QStringLiteral("age"), TSearchOptions{});

  ASSERT_EQ(walk.Results().size(), 1u);
  EXPECT_EQ(walk.Results()[0].id, QStringLiteral("2"));
  EXPECT_EQ(view.rows, (QStringList{"Title", "Age"}));
  // The range is the record count and the bar ends full, 2 of 2.
  EXPECT_EQ(view.progressMax, 2);
  EXPECT_EQ(view.progress, 2);
}

TEST(SearchWalkTest, StopAtKthRecordKeepsPartialListAndShowsNoCount) {
  std::vector<Entry> entries;
  // Each title matches "age", so the number of results tells how many records were tested before
  // the stop.
  for (int i = 0; i < 10; ++i) entries.push_back({"Age " + std::to_string(i), "", std::to_string(i), ""});
  FakeTable cheat(TSearchCollection::PcCheats, entries);
  FakeTable walkTable(TSearchCollection::PcWalk, {{"Age of Empires", "", "21", ""}});
  FakeView view;
  TSearchWalk walk(&view);
  walk.SetSource(TSearchCollection::PcCheats, &cheat);
  walk.SetSource(TSearchCollection::PcWalk, &walkTable);
  walk.SetServeInterval(0);
  // The stop button is pressed while the window serves its events before record 4.
  view.onServe = [&] {
    if (cheat.Position() == 4) walk.Stop();
  };

  walk.Search(QStringLiteral("age"), TSearchOptions{});

  EXPECT_EQ(walk.State(), TSearchState::Stopped);
  // Records 0 to 3 were tested before the events served ahead of record 4 stopped the walk.
  ASSERT_EQ(walk.Results().size(), 4u);
  EXPECT_EQ(walk.Results().back().title, QStringLiteral("Age 3"));
  EXPECT_EQ(view.rows, (QStringList{"Title", "Age 0", "Age 1", "Age 2", "Age 3", ""}));  // spare row stays
  EXPECT_EQ(view.panels[0], QString());
  EXPECT_EQ(view.panels[1], QStringLiteral("Searching in PC-Cheats...."));
  // A stopped search leaves its progress bar and status text on display, but gives the normal
  // cursor back.
  EXPECT_TRUE(view.progressVisible);
  EXPECT_FALSE(view.busy);
  EXPECT_EQ(*std::max_element(cheat.reads.begin(), cheat.reads.end()), 3);  // nothing read after the stop
  // The stop ends the whole search, not just the current collection: this table holds a match and
  // is still not read.
  EXPECT_TRUE(walkTable.reads.empty());
  // The cursor returns to the first record after a stop too.
  EXPECT_EQ(cheat.Position(), 0u);
  EXPECT_FALSE(walk.Running());

  // The next search starts over with an empty list.
  view.onServe = nullptr;
  walk.Search(QStringLiteral("age 9"), TSearchOptions{});
  // One matching word is enough: the ten numbered titles and "Age of Empires" contain "age", so 10
  // + 1 = 11. If both words were required, "Age 9" alone would be found.
  EXPECT_EQ(walk.Results().size(), 11u);
  EXPECT_EQ(view.panels[0], QStringLiteral(" Cheats found: 11"));
}

TEST(SearchWalkTest, SearchPressedWhileRunningOnlyStops) {
  std::vector<Entry> entries(6, Entry{"Age", "", "1", ""});
  FakeTable cheat(TSearchCollection::PcCheats, entries);
  FakeView view;
  TSearchWalk walk(&view);
  walk.SetSource(TSearchCollection::PcCheats, &cheat);
  walk.SetServeInterval(0);
  TSearchHistory history;
  int nested = 0;
  view.onServe = [&] {
    // The counter is touched only at record 2, and its check lets the inner Search() run once.
    // That call acts as a stop request, and its own query is dropped.
    if (cheat.Position() == 2 && nested++ == 0) walk.Search(QStringLiteral("doom"), TSearchOptions{}, &history);
  };

  walk.Search(QStringLiteral("age"), TSearchOptions{}, &history);

  EXPECT_EQ(walk.State(), TSearchState::Stopped);
  EXPECT_EQ(walk.Results().size(), 2u);
  // One clear and one history item show that the inner call neither emptied the list nor recorded
  // "doom".
  EXPECT_EQ(view.clears, 1);
  EXPECT_EQ(history.Items(), QStringList{"age"});
}

TEST(SearchWalkTest, NothingFoundShowsZeroCountAndKeepsSpareRow) {
  struct Case {
    const char* name;
    bool includeAll;
    const char* query;
  };
  // Both cases end as Finished with an empty list, but the first reads no PC cheat record while
  // the second reads them and finds no match.
  for (const Case& c : {Case{"no collection included", false, "age"}, Case{"no record matches", true, "unreal"}}) {
    SCOPED_TRACE(c.name);
    Catalogue cat;
    FakeView view;
    TSearchWalk walk(&view);
    cat.Attach(walk);
    for (TSearchCollection col : {TSearchCollection::PcCheats, TSearchCollection::PcWalk, TSearchCollection::Console,
                                  TSearchCollection::OwnBase})
      walk.SetIncluded(col, c.includeAll);

    walk.Search(QString::fromLatin1(c.query), TSearchOptions{});

    EXPECT_EQ(walk.State(), TSearchState::Finished);
    EXPECT_TRUE(walk.Results().empty());
    // The zero count is written with two leading spaces, a count above zero with one.
    EXPECT_EQ(view.panels[0], QStringLiteral("  Cheats found: 0"));
    EXPECT_EQ(view.rows, (QStringList{"Title", ""}));
    EXPECT_FALSE(view.progressVisible);
    EXPECT_EQ(cat.cheat.reads.empty(), !c.includeAll);
  }
}

TEST(SearchWalkTest, BlankQueryDoesNothing) {
  Catalogue cat;
  FakeView view;
  TSearchWalk walk(&view);
  cat.Attach(walk);
  view.panels[0] = QStringLiteral(" Cheats found: 3");
  TSearchHistory history(QStringList{"older"});

  walk.Search(QStringLiteral(" \t \r\n"), TSearchOptions{}, &history);

  // Idle instead of Finished: the search returned before it touched the view, the tables or the
  // history, so the previous count stays on display.
  EXPECT_EQ(walk.State(), TSearchState::Idle);
  EXPECT_EQ(view.clears, 0);
  EXPECT_EQ(view.serves, 0);
  EXPECT_EQ(view.panels[0], QStringLiteral(" Cheats found: 3"));
  EXPECT_EQ(history.Items(), QStringList{"older"});
  EXPECT_EQ(cat.cheat.firsts, 0);
}

TEST(SearchWalkTest, EventsAreServedByTimeNotPerRecord) {
  std::vector<Entry> entries(400, Entry{"Age of Kings", "Ensemble", "1", ""});
  FakeTable cheat(TSearchCollection::PcCheats, entries);
  std::int64_t now = 0;
  cheat.onNext = [&] { now += 1; };  // one millisecond per record
  FakeView view;
  TSearchWalk walk(&view);
  walk.SetSource(TSearchCollection::PcCheats, &cheat);
  // The walk takes its time from this counter, so the number of serves does not depend on the
  // speed of the machine.
  walk.SetClock([&] { return now; });
  walk.SetServeInterval(40);

  // Mixes plain, quoted, required and excluded terms. "Age of Kings" satisfies them, so each of
  // the 400 records adds a result.
  walk.Search(QStringLiteral("age of kings \"age of\" +kings -doom"), TSearchOptions{});

  EXPECT_EQ(walk.Results().size(), 400u);
  // Once at the start, then once per 40 ms of walking.
  EXPECT_GE(view.serves, 10);
  // 400 records at 1 ms each make 400 / 40 = 10 intervals, plus the one at the start. The last
  // interval ends together with the table, so 10 is accepted as well.
  EXPECT_LE(view.serves, 11);
}

TEST(SearchWalkTest, FailingRecordEndsSearchAndLeavesWalkUsable) {
  FakeTable cheat(TSearchCollection::PcCheats, {{"Age", "", "1", ""}, {"Age", "", "2", ""}, {"Age", "", "3", ""}});
  cheat.throwAt = 1;
  FakeView view;
  TSearchWalk walk(&view);
  walk.SetSource(TSearchCollection::PcCheats, &cheat);

  // Record 0 is read normally, then record 1 throws. The exception reaches the caller, and the
  // running state and busy cursor must be reset on the way out.
  EXPECT_THROW(walk.Search(QStringLiteral("age"), TSearchOptions{}), std::runtime_error);
  EXPECT_FALSE(walk.Running());
  EXPECT_FALSE(view.busy);

  cheat.throwAt = -1;
  walk.Search(QStringLiteral("age"), TSearchOptions{});
  // Three, not four: the result found before the failure is cleared by the new search.
  EXPECT_EQ(walk.Results().size(), 3u);
}

TEST(SearchHistoryTest, NineSearchesLeaveEightNewestFirst) {
  FakeView view;
  TSearchWalk walk(&view);
  TSearchHistory history;
  int changes = 0;
  history.OnChange = [&] { ++changes; };
  // No source is set, so these searches have nothing to walk, yet each one enters the history. The
  // ninth pushes out "search 1".
  for (int i = 1; i <= 9; ++i) walk.Search(QStringLiteral("search %1").arg(i), TSearchOptions{}, &history);
  EXPECT_EQ(history.Items(), (QStringList{"search 9", "search 8", "search 7", "search 6", "search 5", "search 4",
                                         "search 3", "search 2"}));
  EXPECT_EQ(changes, 9);
  // Duplicates stay, and the text is kept as typed.
  walk.Search(QStringLiteral(" search 9 "), TSearchOptions{}, &history);
  EXPECT_EQ(history.Items().mid(0, 2), (QStringList{" search 9 ", "search 9"}));
}

TEST(SearchHistoryTest, LongerFileKeepsItsLengthAndRoundTrips) {
  quilltest::TempFolder dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.file(QStringLiteral("suchlog.txt"));

  TSearchHistory missing;
  // A file that does not exist gives an empty history, not an error.
  missing.Load(path);
  EXPECT_EQ(missing.Count(), 0);

  QStringList twelve;
  for (int i = 0; i < 12; ++i) twelve << QStringLiteral("item %1").arg(i);
  ASSERT_TRUE(TSearchHistory(twelve).Save(path));

  TSearchHistory history;
  history.Load(path);
  EXPECT_EQ(history.Items(), twelve);
  history.Add(QStringLiteral("caf\u00E9"));
  // The limit of eight does not shorten a longer list that was loaded: the new item goes in front
  // and "item 11" drops off the end, so 12 stay.
  EXPECT_EQ(history.Count(), 12);
  ASSERT_TRUE(history.Save(path));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // The accented letter is saved as the single Latin-1 byte E9, not as the two bytes of UTF-8, and
  // lines end with CR LF.
  EXPECT_TRUE(bytes.startsWith("caf\xE9\r\nitem 0\r\n"));
  EXPECT_TRUE(bytes.endsWith("item 10\r\n"));

  TSearchHistory again;
  again.Load(path);
  EXPECT_EQ(again.Items(), history.Items());
}

}  // namespace
