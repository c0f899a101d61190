/*
 * Walks the included collections record by record, tests each record against the parsed query and
 * reports matches to the view. It all happens within one call of Search: WalkCollection serves the
 * window's events between records, and a Stop arriving from such an event sets a flag that the
 * loop reads next. A run ends as finished, stopped or, when something throws, idle; TRunScope
 * clears running_ on each of these ways out.
 */
#include "app/search/SearchWalk.h"

#include <chrono>

#include "app/catalogue/Schema.h"
#include "app/search/SearchHistory.h"
#include "app/platform/TextCodec.h"

namespace quill {
namespace {

namespace pos = schema::pos;

// Indexed by the collection's value. A null label or kind code means the record supplies it, from
// the position that follows; -1 marks a position that is not read.
const std::array<TSearchCollectionInfo, kSearchCollectionCount> kCollections = {{
    {"Searching in PC-Cheats....", pos::kSearched, "PC", -1, schema::kSearchKindCheat, -1, pos::kCheatId},
    {"Searching in PC-Walk....", pos::kSearched, "Walk-PC", -1, schema::kSearchKindWalk, -1, pos::kWalkId},
    {"Searching in Console Cheats....", pos::kSearched, nullptr, pos::kKonsoleSystem, schema::kSearchKindKonsole,
     -1, pos::kKonsoleId},
    // The own base's kind code is its field own, which is always 1 ("1", the own-base code).
    {"Searching in Own Base Cheats....", pos::kText, nullptr, pos::kOwnSystem, nullptr, pos::kOwnOwn, pos::kOwnId},
}};

// Also the order of the result list, as results are appended while walking.
constexpr std::array<TSearchCollection, kSearchCollectionCount> kOrder = {
    TSearchCollection::PcCheats, TSearchCollection::PcWalk, TSearchCollection::Console, TSearchCollection::OwnBase};

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsBlankQuery(const QString& text) {
  // Control characters count as blank too; a no-break space (0xA0) does not. An empty text is
  // blank.
  for (QChar c : text)
    if (c.unicode() > 0x20) return false;
  return true;
}

int Slot(TSearchCollection c) { return static_cast<int>(c); }

}  // namespace

const TSearchCollectionInfo& SearchCollectionInfo(TSearchCollection collection) {
  return kCollections[static_cast<size_t>(Slot(collection))];
}

TSearchWalk::TSearchWalk(ISearchView* view) : view_(view), clock_(SteadyMs) {}

void TSearchWalk::SetSource(TSearchCollection collection, ISearchRecordSource* source) {
  sources_[static_cast<size_t>(Slot(collection))] = source;
}

void TSearchWalk::SetIncluded(TSearchCollection collection, bool included) {
  included_[static_cast<size_t>(Slot(collection))] = included;
}

bool TSearchWalk::Included(TSearchCollection collection) const {
  return included_[static_cast<size_t>(Slot(collection))];
}

// clock_ is called for every record, so an empty function falls back to the steady clock.
void TSearchWalk::SetClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(SteadyMs); }

QString TSearchWalk::FoundText(int count) {
  if (count == 0) return QStringLiteral("  Cheats found: 0");
  return QStringLiteral(" Cheats found: ") + QString::number(count);
}

void TSearchWalk::Search(const QString& text, const TSearchOptions& options, TSearchHistory* history) {
  if (running_) {
    // The window's events run inside the walk: a second "Search" must not start a nested walk
    // over the tables the first one is moving through.
    Stop();
    return;
  }
  if (IsBlankQuery(text)) return;

  // Leaves the walk idle with the normal cursor when a source throws.
  struct TRunScope {
    TSearchWalk* walk;
    bool done = false;
    ~TRunScope() {
      walk->running_ = false;
      if (!done) {
        walk->state_ = TSearchState::Idle;
        walk->view_->SetBusyCursor(false);
      }
    }
  } scope{this};
  running_ = true;
  state_ = TSearchState::Searching;

  view_->SetProgressVisible(true);
  view_->SetBusyCursor(true);
  for (int panel = 0; panel < 3; ++panel) view_->SetStatusText(panel, QString());
  // Cleared before events are first served, so that a stop pressed during ServeNow below counts;
  // the loop sees it at its first record.
  stopFlag_ = false;
  results_.clear();
  view_->ClearResults();

  if (history) history->Add(text);

  ServeNow();

  const TSearchMatcher matcher(text, options);
  for (TSearchCollection collection : kOrder) {
    const size_t slot = static_cast<size_t>(Slot(collection));
    if (!included_[slot] || !sources_[slot]) continue;
    if (!WalkCollection(collection, matcher)) {
      // Stopped: Stop already went to the first records and restored the cursor. The partial
      // list stays, the progress bar and panel 1 stay as they are, no count is shown.
      state_ = TSearchState::Stopped;
      scope.done = true;
      return;
    }
  }

  FirstOfAll();
  view_->SetBusyCursor(false);
  // Without a match the blank row stays under the header.
  if (!results_.empty()) view_->RemoveSpareRow();
  view_->SetStatusText(0, FoundText(static_cast<int>(results_.size())));
  view_->SetProgressVisible(false);
  view_->SetStatusText(1, QString());
  state_ = TSearchState::Finished;
  scope.done = true;
}

bool TSearchWalk::WalkCollection(TSearchCollection collection, const TSearchMatcher& matcher) {
  const TSearchCollectionInfo& info = SearchCollectionInfo(collection);
  ISearchRecordSource& source = *sources_[static_cast<size_t>(Slot(collection))];

  view_->SetStatusText(1, QString::fromLatin1(info.statusText));
  source.First();
  view_->SetProgressRange(source.RecordCount());
  view_->SetProgress(0);

  std::string title, searched;
  int tested = 0;
  while (!source.Eof()) {
    MaybeServeEvents(tested);
    // Stop has rewound the sources, so the flag must be read before any field: otherwise the walk
    // would carry on from the first record again.
    if (stopFlag_) return false;

    title = source.FieldText(schema::pos::kTitel);
    searched = title;
    // The blank keeps the fields apart: "Age" and "Quest" give "Age Quest", where "whole word"
    // finds either; in "AgeQuest" it would find neither.
    searched += ' ';
    searched += source.FieldText(info.searchedPosition);
    if (matcher.Matches(searched)) {
      TSearchResult row;
      row.collection = collection;
      row.title = FromWindows1252(title);
      row.system = info.systemLabel ? QString::fromLatin1(info.systemLabel)
                                    : FromWindows1252(source.FieldText(info.systemPosition));
      row.kind = info.kindCode ? QString::fromLatin1(info.kindCode)
                               : FromWindows1252(source.FieldText(info.kindPosition));
      row.id = FromWindows1252(source.FieldText(info.idPosition));
      results_.push_back(row);
      view_->ResultAdded(results_.back());
    }
    source.Next();
    ++tested;
  }
  // The last records may have passed without an update, so the bar is filled up here.
  view_->SetProgress(tested);
  return true;
}

void TSearchWalk::MaybeServeEvents(int tested) {
  if (clock_() - lastServeMs_ < serveIntervalMs_) return;
  view_->SetProgress(tested);
  ServeNow();
}

void TSearchWalk::ServeNow() {
  view_->ServeEvents();
  // Read after the events: otherwise a handler slower than the interval would cause events to be
  // served again at the very next record.
  lastServeMs_ = clock_();
}

void TSearchWalk::Stop() {
  // Only asks for the end: running_ stays true until the walk, back from serving events, reads the
  // flag.
  stopFlag_ = true;
  FirstOfAll();
  view_->SetBusyCursor(false);
}

void TSearchWalk::FirstOfAll() {
  // Covers collections left out of the search too, and through their sources the window's tables.
  for (ISearchRecordSource* source : sources_)
    if (source) source->First();
}

}  // namespace quill
