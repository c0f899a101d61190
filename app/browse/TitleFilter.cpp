/*
 * Builds SQL text only; nothing is run here, and an empty QString tells the caller there is no
 * statement for that tab. TitleFilterSql gets its table name from BrowseTable, while
 * ResetFilterSql spells out whole statements, so a new tab needs a case in both. Typed text and
 * system names pass through SqlStringLiteral before they are joined to a statement.
 */
#include "app/browse/TitleFilter.h"

#include "app/catalogue/Schema.h"

namespace quill {

namespace sc = schema;

namespace {

// The table a browse tab lists, as the statements name it; nullptr for a tab without one.
const char* BrowseTable(int activeCollection) {
  switch (activeCollection) {
    case sc::kPcCheats: return "cheat";
    case sc::kPcWalk: return "walk";
    case sc::kLinks: return "urlman";
    case sc::kConsole: return "konsole";
    case sc::kOwnBase: return "own";
    default: return nullptr;
  }
}

}  // namespace

QString SqlStringLiteral(const QString& text) {
  QString quoted = text;
  // Doubling comes before the outer quotes are added, so those stay single: O'Neil becomes
  // 'O''Neil'.
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString TitleFilterSql(int activeCollection, const QString& fragment, const QString& consoleSystem) {
  const char* table = BrowseTable(activeCollection);
  if (!table) return {};
  // Both values go into one arg call, which fills the places in a single pass; with chained calls,
  // a typed "%1" could itself be replaced. An empty fragment gives '%%', which matches any title
  // that is not NULL.
  QString sql = QStringLiteral("Select * from %1 where Upper(titel) like Upper(%2)")
                    .arg(QLatin1String(table), SqlStringLiteral(QLatin1Char('%') + fragment + QLatin1Char('%')));
  if (activeCollection == sc::kConsole && consoleSystem != QLatin1String(kAllSystemsCaption))
    sql += QStringLiteral(" and system = ") + SqlStringLiteral(consoleSystem);
  return sql + QStringLiteral(" order by titel");
}

QString ResetFilterSql(int activeCollection) {
  switch (activeCollection) {
    case sc::kPcCheats: return QStringLiteral("Select * from cheat order by titel");
    case sc::kPcWalk: return QStringLiteral("Select * from walk order by titel");
    case sc::kLinks: return QStringLiteral("Select * from urlman order by titel");
    case sc::kConsole: return QStringLiteral("Select * from Konsole order by titel");
    case sc::kOwnBase: return QStringLiteral("Select * from own order by titel");
    default: return {};
  }
}

QString SystemFilterSql(const QString& system) {
  if (system == QLatin1String(kAllSystemsCaption)) return QStringLiteral("Select * from konsole order by titel");
  return QStringLiteral("Select * from konsole where system = ") + SqlStringLiteral(system) +
         QStringLiteral(" order by titel");
}

}  // namespace quill
