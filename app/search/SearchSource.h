// The search walk's record source over an engine dataset, and the look-ups behind showing and
// opening a result row.
//
// TDataSetSearchSource walks a dataset's records with its cursor (First, Next, Eof) in the
// dataset's order (the entry tables' index on Titel) and reads fields by position, memo text
// included. The walked dataset may be a table object of its own on the same table, without
// master links, so that no detail table follows each record; `shown` then names the window's
// table object, which is sent to its first record whenever the walk goes to the first record,
// as the window's tables are at the end or stop of a search.
//
// The look-ups locate an entry by its id field (the field at the collection's id position) and
// answer whether it still exists: a row whose entry was deleted since the search shows and
// opens nothing.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "app/search/SearchWalk.h"
#include "engine/EDataSet.h"

namespace quill {

class TDataSetSearchSource : public ISearchRecordSource {
 public:
  explicit TDataSetSearchSource(TDataSet& walked, TDataSet* shown = nullptr) : walked_(walked), shown_(shown) {}

  int RecordCount() override { return walked_.RecordCount(); }
  void First() override;
  bool Eof() override { return walked_.Eof(); }
  void Next() override { walked_.Next(); }
  std::string FieldText(int position) override;

 private:
  TDataSet& walked_;
  TDataSet* shown_;
};

// Puts table (the row's entry table) on the row's entry. False when the row has no id or the
// entry is gone; table's cursor then stays where it was.
bool LocateSearchResult(TDataSet& table, const TSearchResult& row);

// The text of the row's entry (the field at position 1), located in table; nothing when the
// entry is gone.
std::optional<QString> SearchResultText(TDataSet& table, const TSearchResult& row);

}  // namespace quill
