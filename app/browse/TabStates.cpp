/*
 * Describes, for each tab, which toolbar items are shown and enabled and which captions the
 * commands and the grid menu carry. The states are plain data, built once on first use and handed
 * out by reference through TabState or TabStateAt. Their order in the array is the order of the
 * tabs.
 */
#include "app/browse/TabStates.h"

#include <initializer_list>
#include <stdexcept>

#include "app/catalogue/Schema.h"

namespace quill {

namespace {

using I = TToolItem;

// Items listed as shown are shown, every other item hidden; items listed as disabled are off,
// every other item on.
std::array<TToolItemState, kToolItemCount> Items(std::initializer_list<TToolItem> shown,
                                                 std::initializer_list<TToolItem> disabled) {
  // Shown and enabled are independent: on PC-Cheats, TakeData is not in the first list but is in
  // the second, so it is both hidden and off.
  std::array<TToolItemState, kToolItemCount> items{};
  for (TToolItem i : shown) items[static_cast<std::size_t>(i)].shown = true;
  for (TToolItem i : disabled) items[static_cast<std::size_t>(i)].enabled = false;
  return items;
}

std::array<TTabState, kTabCount> MakeStates() {
  namespace sc = schema;
  const std::initializer_list<TToolItem> browseShown = {I::Add,    I::Edit,         I::Delete,   I::News,
                                                        I::Filter, I::FilterSearch, I::FilterBox};
  // The null stands where the Own Base menu has its "Clone Own Cheat" caption; the menus of the
  // other tabs have no such entry.
  const TGridMenuState cheatMenu{"Add Cheat", "Edit Cheat", "Delete Cheat", "Print Cheat", nullptr, true, false, false};

  TTabState pcCheats;
  pcCheats.activeCollection = sc::kPcCheats;
  pcCheats.addCaption = "Add new Cheat";
  pcCheats.editCaption = "Edit Cheat";
  pcCheats.deleteCaption = "Delete Cheat";
  pcCheats.gridMenuChanges = true;
  pcCheats.gridMenu = cheatMenu;
  pcCheats.items = Items(browseShown, {I::TakeData});

  // This starts as a copy, so the item states come from PC-Cheats, and a change made to pcCheats
  // above reaches PC-Walk and Console too.
  TTabState pcWalk = pcCheats;
  pcWalk.activeCollection = sc::kPcWalk;
  pcWalk.addCaption = "Add new Title";
  pcWalk.editCaption = "Edit Title";
  pcWalk.deleteCaption = "Delete Title";
  pcWalk.gridMenu = {"Add Walkthrough", "Edit Walkthrough", "Delete Walkthrough", "Print Walkthrough", nullptr,
                     true, false, false};

  // Console differs from PC-Cheats in its collection alone; the captions and the menu still speak
  // of cheats.
  TTabState console = pcCheats;
  console.activeCollection = sc::kConsole;

  // This one starts from the defaults, not from a copy, and sets no command captions.
  TTabState engine;
  engine.activeCollection = sc::kSearchEngine;
  engine.items = Items({I::EngineSearch, I::StopSearch, I::SearchInfo, I::SearchBox}, {});
  engine.emptyFilterBox = false;

  TTabState ownBase;
  ownBase.activeCollection = sc::kOwnBase;
  ownBase.addCaption = "Add new Title";
  ownBase.editCaption = "Edit Title";
  ownBase.deleteCaption = "Delete Title";
  ownBase.gridMenuChanges = true;
  ownBase.gridMenu = {"Add Own Cheat", "Edit Own Cheat", "Delete Own Cheat", "Print Own Cheat", "Clone Own Cheat",
                      false, true, true};
  ownBase.items = Items({I::Add, I::Edit, I::Delete, I::TakeData, I::FilterSearch, I::FilterBox}, {I::News, I::Filter});

  TTabState links;
  links.activeCollection = sc::kLinks;
  links.addCaption = "Add new Url";
  links.editCaption = "Edit Url";
  links.deleteCaption = "Delete Url";
  links.items = Items({I::Add, I::Edit, I::Delete, I::Filter, I::FilterSearch, I::FilterBox}, {I::TakeData, I::News});

  // Page control order: PC-Cheats, PC-Walk, Console, Search Engine, Own Base, Links.
  return {pcCheats, pcWalk, console, engine, ownBase, links};
}

}  // namespace

// The values of TTab must follow the order of the array, because the value is used as the
// position.
const TTabState& TabState(TTab tab) { return TabStateAt(static_cast<int>(tab)); }

const TTabState& TabStateAt(int index) {
  static const std::array<TTabState, kTabCount> states = MakeStates();
  // A position of -1, as a tab widget reports when it has no page, ends in this exception and not
  // in a read outside the array.
  if (index < 0 || index >= kTabCount) throw std::out_of_range("TabStateAt - no tab at this position.");
  return states[static_cast<std::size_t>(index)];
}

}  // namespace quill
