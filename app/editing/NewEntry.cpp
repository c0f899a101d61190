/*
 * Checks the input for a new entry and writes it as one row, with the collection code deciding
 * which fields apply. NewEntryProblem is meant to run first, since InsertNewEntry does not repeat
 * its checks. The insert either posts the complete row and answers its id, or cancels and passes
 * the exception on.
 */
#include "app/editing/NewEntry.h"

#include <QDate>

#include "app/catalogue/Schema.h"
#include "app/platform/TextCodec.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;
namespace f = schema::field;

namespace {

// Shared by the check and the insert, so the fields demanded there are the ones written here.
bool WithKindAndSystem(int activeCollection) {
  return activeCollection == sc::kConsole || activeCollection == sc::kOwnBase;
}

// Reduces CR LF to LF first; otherwise an existing CR LF would become CR CR LF. "a\r\nb\nc" is
// stored as "a\r\nb\r\nc".
std::string Stored(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return ToWindows1252String(t);
}

}  // namespace

QString NewEntryProblem(int activeCollection, const TNewEntry& entry) {
  if (entry.title.isEmpty())
    return QString::fromLatin1(activeCollection == sc::kPcWalk ? kNoWalkTitle : kNoCheatTitle);
  if (WithKindAndSystem(activeCollection)) {
    if (entry.kind.isEmpty()) return QString::fromLatin1(kChooseGameType);
    if (entry.system.isEmpty()) return QString::fromLatin1(kChooseGameSystem);
  }
  return {};
}

double TodayDayNumber() {
  const QDate d = QDate::currentDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

std::int64_t InsertNewEntry(int activeCollection, TZovuDevir& table, const TNewEntry& entry, double today) {
  const bool own = activeCollection == sc::kOwnBase;
  table.CheckBrowseMode();
  table.Insert();
  try {
    // Takes text already in the catalogue's encoding; titles and texts are converted before they
    // get here.
    auto set = [&](const char* name, const std::string& v) { table.FieldByName(name)->SetAsString(v); };
    set(f::kTitel, ToWindows1252String(entry.title));
    set(f::kText, Stored(entry.text));
    table.FieldByName(f::kADate)->SetAsDateTime(today);
    if (!own) table.FieldByName(f::kAponDate)->SetAsFloat(today);
    if (activeCollection == sc::kConsole) table.FieldByName(f::kDatum)->SetAsDateTime(today);
    for (const char* flag : {f::kNoteflag, f::kFileflag, f::kFileFlag1, f::kGraphicflag}) set(flag, sc::kNo);
    if (WithKindAndSystem(activeCollection)) {
      set(f::kSystem, ToWindows1252String(entry.system));
      set(f::kArt, ToWindows1252String(entry.kind));
    }
    for (const char* zero : {f::kWieoft, f::kFavorit, f::kRate}) table.FieldByName(zero)->SetAsInteger(0);
    if (!own) table.FieldByName(f::kFlag)->SetAsInteger(0);
    if (own) table.FieldByName(f::kOwn)->SetAsInteger(1);
    table.Post();
  } catch (...) {
    // The state is asked first because Cancel is meant only for a row still being inserted.
    // Rethrowing keeps the caller from going on to its commit.
    if (table.State() == dsInsert) table.Cancel();
    throw;
  }
  // Read only after Post, when the engine has assigned the id and the cursor is on the new row.
  return table.FieldByName(f::kId)->AsLargeInt();
}

}  // namespace quill
