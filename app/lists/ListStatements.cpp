/*
 * Builds the SQL text for the list windows and runs none of it. Table names, field names and
 * conditions are fixed words picked by switches; what comes from outside is written as a decimal
 * number or goes through SqlStringLiteral. A collection, condition or rating that isn't covered
 * gives an empty string, which callers must take as no statement.
 */
#include "app/lists/ListStatements.h"

#include "app/catalogue/Schema.h"
#include "app/browse/TitleFilter.h"

namespace quill {

namespace sc = schema;

namespace {

// The table as the what's-new statements name it.
const char* NewsTable(int activeCollection) {
  switch (activeCollection) {
    case sc::kPcCheats: return "cheat";
    case sc::kPcWalk: return "Walk";
    case sc::kConsole: return "konsole";
    default: return nullptr;
  }
}

// The table as the filter-condition statements name it.
const char* ConditionTable(int activeCollection) {
  switch (activeCollection) {
    case sc::kPcCheats: return "cheat";
    case sc::kPcWalk: return "walk";
    case sc::kConsole: return "konsole";
    default: return nullptr;
  }
}

}  // namespace

// 1 January 2007 gives 39083; a date before 30 December 1899 gives a negative number.
int DayNumberOf(const QDate& date) { return static_cast<int>(QDate(1899, 12, 30).daysTo(date)); }

QString WhatsNewSql(int activeCollection, TNewsKind kind, int dayNumber, const QString& system) {
  const char* table = NewsTable(activeCollection);
  if (!table) return {};
  const char* field = kind == TNewsKind::Added ? "AponDate" : "UponDate";
  QString sql = QStringLiteral("Select * from %1 where %2 >= %3")
                    .arg(QLatin1String(table), QLatin1String(field), QString::number(dayNumber));
  // For other collections the system is ignored. It is appended after arg has filled the
  // placeholders, so a percent sign in a name stays plain text. Console, Added, 39083 and "Wii"
  // give "Select * from konsole where AponDate >= 39083 and system = 'Wii'".
  if (activeCollection == sc::kConsole && !system.isEmpty() && system != QLatin1String(sc::kAllSystems))
    sql += QStringLiteral(" and system = ") + SqlStringLiteral(system);
  return sql;
}

QString ConditionSql(int activeCollection, TCondition condition) {
  const char* table = ConditionTable(activeCollection);
  if (!table) return {};
  const char* where = nullptr;
  switch (condition) {
    case TCondition::OwnAdded: where = "Flag = 0"; break;
    case TCondition::ByRelease: where = "Flag = 1"; break;
    case TCondition::SinceRelease: where = "Flag = 2"; break;
    case TCondition::WithNote: where = "noteFlag = 'Yes'"; break;
    case TCondition::WithFile: where = "FileFlag = 'Yes'"; break;
    case TCondition::WithPicture: where = "GraphicFlag = 'Yes'"; break;
  }
  // Reached with a null where when a number cast to TCondition matches none of the six values.
  if (!where) return {};
  return QStringLiteral("Select * from %1 where %2 order by titel").arg(QLatin1String(table), QLatin1String(where));
}

QString RatingSql(int activeCollection, int stars) {
  const char* table = ConditionTable(activeCollection);
  if (!table || stars < 1 || stars > 5) return {};
  return QStringLiteral("Select * from %1 where rate = %2 order by titel").arg(QLatin1String(table)).arg(stars);
}

// There is no special case here: "All Systems" would be compared as a stored name, so the count of
// all rows uses kAllConsoleSql.
QString SystemCountSql(const QString& system) {
  return QStringLiteral("Select * from konsole where system = ") + SqlStringLiteral(system);
}

}  // namespace quill
