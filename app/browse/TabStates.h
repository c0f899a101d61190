// What showing a tab does to the main window's toolbar and grid pop-up menu, as data: one state
// per tab, in tab order. TForm1 applies a state to its widgets; the table itself is plain values
// so that it can be checked without a window.
//
// Every toolbar item a tab touches is either shown or hidden, and enabled unless the state says
// otherwise. Captions given as nullptr are left as they are (the Search Engine tab keeps the
// Add/Edit/Delete captions of the tab before it, the Links tab keeps the entry pop-up's).
#pragma once

#include <array>
#include <cstddef>

namespace quill {

// Toolbar items a tab switch shows, hides, enables or disables. The clear button and
// "My Favourites" are not among them: they stay as they are on every tab.
enum class TToolItem : int {
  Add,
  Edit,
  Delete,
  TakeData,
  News,
  Filter,
  FilterSearch,  // "Search" of the title filter
  FilterBox,     // the title filter box
  EngineSearch,  // "Search" of the search engine
  StopSearch,
  SearchInfo,
  SearchBox,
  Gauge,  // the progress bar
};
inline constexpr std::size_t kToolItemCount = 13;

struct TToolItemState {
  bool shown = false;
  bool enabled = true;
  friend bool operator==(const TToolItemState&, const TToolItemState&) = default;
};

// Captions and shown entries of the entry tabs' grid pop-up menu.
struct TGridMenuState {
  const char* add = nullptr;
  const char* edit = nullptr;
  const char* del = nullptr;
  const char* print = nullptr;
  const char* clone = nullptr;  // nullptr: the clone entry keeps its caption
  bool goOnlineShown = false;
  bool cloneShown = false;
  bool ownInfoShown = false;
};

struct TTabState {
  int activeCollection = 0;
  // Add / Edit / Delete button captions; nullptr: unchanged.
  const char* addCaption = nullptr;
  const char* editCaption = nullptr;
  const char* deleteCaption = nullptr;
  bool gridMenuChanges = false;  // false: the grid pop-up menu is left as it is
  TGridMenuState gridMenu;
  std::array<TToolItemState, kToolItemCount> items{};
  bool emptyFilterBox = true;  // the title filter box is emptied (the query is not re-run)

  const TToolItemState& Item(TToolItem item) const { return items[static_cast<std::size_t>(item)]; }
};

// Tabs in the order of the page control.
enum class TTab : int { PcCheats, PcWalk, Console, SearchEngine, OwnBase, Links };
inline constexpr int kTabCount = 6;

// The state of a tab, by its position in the page control (0 to 5).
const TTabState& TabState(TTab tab);
const TTabState& TabStateAt(int index);

}  // namespace quill
