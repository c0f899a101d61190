/*
 * Holds the rules for adding a link and for narrowing the links list to one category. A caller
 * first asks NewLinkRefusal for a refusal text and calls InsertLink only when that is empty,
 * because InsertLink itself checks nothing. Rows are written through urlman, while the filter acts
 * on linksql, a separate query that has to be refreshed to see them.
 */
#include "app/ownbase/LinkRows.h"

#include <QDate>

#include "app/browse/TitleFilter.h"
#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/platform/TextCodec.h"
#include "engine/ZovuDevir.h"
#include "engine/tables/ETblSearch.h"

namespace quill {

namespace f = schema::field;

const std::array<const char*, 10>& LinkCategories() {
  static const std::array<const char*, 10> categories = {"Cheats", "Games", "Downloads", "Music", "Tips",
                                                          "Movie",  "Pics",  "Infos",     "Friends", "Other"};
  return categories;
}

// The first failed check decides the text: a link without title and category is refused for its
// title alone.
QString NewLinkRefusal(const TNewLink& link) {
  if (link.title.isEmpty()) return QStringLiteral(" No Page Title!");
  if (link.url == QLatin1String("http://")) return QStringLiteral(" No url!");
  if (link.category.isEmpty()) return QStringLiteral(" Choose Page Content!");
  return {};
}

void InsertLink(TCatalogue& catalogue, const TNewLink& link) {
  TZovuDevir& urlman = catalogue.urlman;
  urlman.CheckBrowseMode();
  urlman.Insert();
  try {
    const QDate today = QDate::currentDate();
    urlman.FieldByName(f::kTitel)->SetAsString(ToWindows1252String(link.title));
    urlman.FieldByName(f::kText)->SetAsString(ToWindows1252String(link.notes));
    urlman.FieldByName(f::kUrl)->SetAsString(ToWindows1252String(link.url));
    urlman.FieldByName(f::kArt)->SetAsString(ToWindows1252String(link.category));
    urlman.FieldByName(f::kEmail)->SetAsString(ToWindows1252String(link.email));
    urlman.FieldByName(f::kDate)->SetAsDateTime(EncodeDate(today.year(), today.month(), today.day()));
    urlman.FieldByName(f::kGraphicflag)->SetAsInteger(0);
    urlman.Post();
  } catch (...) {
    urlman.Cancel();
    throw;
  }
  catalogue.Commit();
  // Both refreshes come after the commit, so the table and the browse query read the stored row.
  urlman.Refresh();
  catalogue.linksql.Refresh();
}

// SqlStringLiteral does the quoting, so Pics becomes art = 'Pics'.
QString CategoryFilter(const QString& category) {
  return QStringLiteral("art = ") + SqlStringLiteral(category);
}

void ShowCategory(TEasyQuery& linksql, const QString& category) {
  // Whole values only: "Pics" is not a prefix of anything else it should select.
  linksql.SetFilterOptions(foNoPartialCompare);
  linksql.SetFilter(ToWindows1252String(CategoryFilter(category)));
  linksql.SetFiltered(true);
}

void ShowAllCategories(TEasyQuery& linksql) { linksql.SetFiltered(false); }

}  // namespace quill
