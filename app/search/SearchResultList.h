// The search walk's view over the search engine tab's widgets: the result list (a string grid
// whose row 0 holds the headers and whose rows carry five values: 0 title, 1 system label,
// 2 text, 3 kind code, 4 the entry's id; only 0 and 1 are shown), the progress bar on the
// toolbar, the result text pane and the status panels.
//
// The list's column 2 stays empty: the entry's text is read from its table when the row is
// shown (SearchSource.h), so the list holds no copy of long texts. Serving events lets the
// application's pending events run, so repaints and the stop button are handled inside the walk.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "app/search/SearchWalk.h"

class QAction;
class QPlainTextEdit;
class QProgressBar;
class QTableWidget;

namespace quill {

// The kind code's collection ("1" own base, "2" PC cheats, "3" walkthroughs, "4" console
// cheats); nothing for any other text.
std::optional<TSearchCollection> CollectionOfKind(const QString& kind);

class TSearchWidgetsView : public ISearchView {
 public:
  struct Widgets {
    QTableWidget* list = nullptr;        // at least five columns
    QProgressBar* gauge = nullptr;
    QAction* gaugeAction = nullptr;      // the gauge's toolbar action, if it sits on a toolbar
    QPlainTextEdit* textPane = nullptr;  // may be null
    std::function<void(int panel, const QString& text)> setPanel;
  };

  explicit TSearchWidgetsView(Widgets widgets) : w_(std::move(widgets)) {}
  ~TSearchWidgetsView() override;

  void SetStatusText(int panel, const QString& text) override;
  void SetProgressVisible(bool visible) override;
  void SetProgressRange(int maximum) override;
  void SetProgress(int value) override;
  void SetBusyCursor(bool busy) override;
  void ClearResults() override;
  void ResultAdded(const TSearchResult& row) override;
  void RemoveSpareRow() override;
  void ServeEvents() override;

  // The result a list row holds (rows from 1); nothing for the header, the spare empty row, or
  // a row without a title or kind code (such a row shows and opens nothing).
  static std::optional<TSearchResult> ResultAtRow(const QTableWidget& list, int row);

 private:
  void SetCell(int row, int column, const QString& text);

  Widgets w_;
  bool busy_ = false;
};

}  // namespace quill
