// The search engine's walk: tests every record of the included entry collections against one
// query, in the order PC-Cheats, PC-Walkthrough, Console Cheats, Own Base, and lists each match.
//
// The walk knows nothing of widgets or of the engine's datasets. It reads records through
// ISearchRecordSource (one per collection table, fields by their fixed positions) and reports
// through ISearchView (status panels, progress bar, cursor, result list, serving window events).
//
// What stays true of a walk:
//  - every record of an included table is tested exactly once, in table order, so a matching
//    last record is listed once;
//  - the stop flag is looked at before each record; a stop keeps the rows listed so far and shows
//    no count;
//  - window events are served when the search starts and then at most once per serve interval
//    (measured on the walk's clock), never once per term per record;
//  - a search cannot be re-entered: Search called while one runs only stops the running one;
//  - a result row keeps what the list shows (title, system label) with the kind code and the
//    entry's id; the entry's text is read from its table when the row is shown.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/search/SearchMatcher.h"

namespace quill {

class TSearchHistory;

// The four entry collections, in the order the search walks them.
enum class TSearchCollection : int { PcCheats = 0, PcWalk = 1, Console = 2, OwnBase = 3 };
inline constexpr int kSearchCollectionCount = 4;

// How the search reads one collection's records.
struct TSearchCollectionInfo {
  const char* statusText;  // status panel 1 while the table is walked
  int searchedPosition;    // field searched after the title and a blank
  const char* systemLabel; // fixed system label, or nullptr to read systemPosition
  int systemPosition;
  const char* kindCode;    // fixed kind code, or nullptr to read kindPosition
  int kindPosition;
  int idPosition;
};
const TSearchCollectionInfo& SearchCollectionInfo(TSearchCollection collection);

// One collection's table as the walk sees it: a cursor over its records in table order.
class ISearchRecordSource {
 public:
  virtual ~ISearchRecordSource() = default;
  virtual int RecordCount() = 0;
  virtual void First() = 0;
  virtual bool Eof() = 0;
  virtual void Next() = 0;
  // The current record's field at a 0-based position as Windows-1252 text; "" for NULL.
  virtual std::string FieldText(int position) = 0;
};

// One row of the result list. Kind codes: "1" own base, "2" PC cheats, "3" walkthroughs,
// "4" console cheats.
struct TSearchResult {
  QString title;   // value 0
  QString system;  // value 1
  QString kind;    // value 3
  QString id;      // value 4, the entry's id as text
  TSearchCollection collection = TSearchCollection::PcCheats;
};

// What the window does for the walk; every call has a default that does nothing.
class ISearchView {
 public:
  virtual ~ISearchView() = default;
  virtual void SetStatusText(int /*panel*/, const QString& /*text*/) {}
  virtual void SetProgressVisible(bool /*visible*/) {}
  virtual void SetProgressRange(int /*maximum*/) {}
  virtual void SetProgress(int /*value*/) {}
  virtual void SetBusyCursor(bool /*busy*/) {}
  // The result list becomes the header and one empty row; the result text pane is emptied.
  virtual void ClearResults() {}
  // row fills the spare empty row and a new empty row is appended.
  virtual void ResultAdded(const TSearchResult& /*row*/) {}
  // The search finished with results: the spare empty row goes.
  virtual void RemoveSpareRow() {}
  // Let pending window messages run (repaint, the stop button).
  virtual void ServeEvents() {}
};

enum class TSearchState { Idle, Searching, Finished, Stopped };

class TSearchWalk {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds, monotonic

  static constexpr std::int64_t kDefaultServeIntervalMs = 40;

  // view may not be null; it must outlive the walk.
  explicit TSearchWalk(ISearchView* view);

  // The tables (may be null: a collection without a table is skipped). They must stay open
  // while a search runs.
  void SetSource(TSearchCollection collection, ISearchRecordSource* source);
  // The check boxes of " Include "; all included at start.
  void SetIncluded(TSearchCollection collection, bool included);
  bool Included(TSearchCollection collection) const;

  void SetClock(Clock clock);
  void SetServeInterval(std::int64_t ms) { serveIntervalMs_ = ms; }

  // The "Search" command with the search box text. An empty query (blanks and control characters
  // only) does nothing; otherwise the text goes to the top of history (when given) and the
  // collections are walked. Called while a search runs, it only stops that search.
  // Exceptions from a source end the search and propagate; the walk is idle again then.
  void Search(const QString& text, const TSearchOptions& options, TSearchHistory* history = nullptr);

  // The "Stop Search" command: sets the stop flag, goes to the first record of every table and
  // restores the cursor. A running search ends at its next record.
  void Stop();

  bool Running() const { return running_; }
  TSearchState State() const { return state_; }
  const std::vector<TSearchResult>& Results() const { return results_; }

  // The texts of status panel 0 after a finished search.
  static QString FoundText(int count);

 private:
  bool WalkCollection(TSearchCollection collection, const TSearchMatcher& matcher);
  void MaybeServeEvents(int tested);
  void ServeNow();
  void FirstOfAll();

  ISearchView* view_;
  std::array<ISearchRecordSource*, kSearchCollectionCount> sources_{};
  std::array<bool, kSearchCollectionCount> included_{true, true, true, true};
  Clock clock_;
  std::int64_t serveIntervalMs_ = kDefaultServeIntervalMs;
  std::int64_t lastServeMs_ = 0;
  bool stopFlag_ = false;
  bool running_ = false;
  TSearchState state_ = TSearchState::Idle;
  std::vector<TSearchResult> results_;
};

}  // namespace quill
