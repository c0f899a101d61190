/*
 * Reads engine records for the search walk and finds a result's entry again by its id;
 * SearchResultText relies on LocateSearchResult to place the cursor before it reads.
 */
#include "app/search/SearchSource.h"

#include "app/catalogue/Schema.h"
#include "app/platform/TextCodec.h"

namespace quill {

void TDataSetSearchSource::First() {
  walked_.First();
  // Skipped when both are one object, which the line above has already rewound.
  if (shown_ && shown_ != &walked_) shown_->First();
}

std::string TDataSetSearchSource::FieldText(int position) {
  TField* field = walked_.Fields()[position];
  return field->IsNull() ? std::string() : field->AsString();
}

bool LocateSearchResult(TDataSet& table, const TSearchResult& row) {
  bool isNumber = false;
  const qlonglong id = row.id.trimmed().toLongLong(&isNumber);
  if (!isNumber) return false;
  const int idPosition = SearchCollectionInfo(row.collection).idPosition;
  const std::string idField = table.Fields()[idPosition]->FieldName();
  return table.Locate(idField, TVariant(static_cast<int64_t>(id)), 0);
}

std::optional<QString> SearchResultText(TDataSet& table, const TSearchResult& row) {
  if (!LocateSearchResult(table, row)) return std::nullopt;
  TField* text = table.Fields()[schema::pos::kText];
  // An entry with a null text yields an empty string, so that nullopt stays reserved for an entry
  // that was not located.
  return FromWindows1252(text->IsNull() ? std::string() : text->AsString());
}

}  // namespace quill
