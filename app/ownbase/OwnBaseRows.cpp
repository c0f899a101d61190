/*
 * Writes rows into the own table from three sources: another collection's entry, the own base's
 * current entry, and an earlier catalogue's own table. The three writers follow one pattern: open
 * a row with Append or Edit, fill it through the shared helpers, Post, and on an exception Cancel
 * before passing it on. The commit follows later, so a failed row is never left pending. The
 * writers move the cursor of the shared own table, so a caller can't rely on its position
 * afterwards.
 */
#include "app/ownbase/OwnBaseRows.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include <exception>

#include "app/catalogue/Catalogue.h"
#include "app/catalogue/Schema.h"
#include "app/editing/EntryFlags.h"
#include "app/platform/Guard.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;
namespace f = schema::field;

namespace {

// The database object and table through which an earlier edition's catalogue is read.
constexpr char kEarlierDatabase[] = "quillrun1";

// Encodes the date alone, without a time of day.
double Today() {
  const QDate d = QDate::currentDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

// A missing field and a NULL both read as an empty string, so tables that lack a column can still
// serve as a source. Writing is stricter: SetText and SetInt go through FieldByName without a null
// check.
std::string Text(TDataSet& data, const char* field) {
  const TField* v = data.FindField(field);
  return v && !v->IsNull() ? v->AsString() : std::string();
}

void SetText(TDataSet& data, const char* field, const std::string& value) {
  data.FieldByName(field)->SetAsString(value);
}

void SetInt(TDataSet& data, const char* field, int value) { data.FieldByName(field)->SetAsInteger(value); }

// Copies an integer-valued field as a number: NULL (or a value that is no number) stays NULL.
void CopyNumber(TDataSet& from, const char* fromField, TDataSet& to, const char* toField) {
  const TField* source = from.FindField(fromField);
  TField* target = to.FieldByName(toField);
  if (!source || source->IsNull()) {
    // Clearing matters when an existing row is overwritten: without it the old year or rating
    // would survive beside the new text.
    target->Clear();
    return;
  }
  try {
    target->SetAsInteger(source->AsInteger());
  } catch (const std::exception&) {
    target->Clear();
  }
}

// The fields every row written into the own base gets alike.
void WriteCommonFields(TDataSet& own, const std::string& title, const std::string& text,
                       const std::string& system, const std::string& art) {
  SetText(own, f::kTitel, title);
  SetText(own, f::kText, text);
  own.FieldByName(f::kADate)->SetAsDateTime(Today());
  SetInt(own, f::kWieoft, 0);
  SetText(own, f::kSystem, system);
  SetText(own, f::kArt, art);
  SetInt(own, f::kOwn, 1);
}

// For rows without detail records yet. The four flags are stored as the text sc::kNo, the
// favourite mark as the number 0. An overwritten row must not pass through here, or it would lose
// its favourite mark.
void WriteNewRowFlags(TDataSet& own) {
  for (const char* flag : {f::kNoteflag, f::kFileflag, f::kFileFlag1, f::kGraphicflag}) SetText(own, flag, sc::kNo);
  SetInt(own, f::kFavorit, 0);
}

// Compares device and inode instead of path text, so a symbolic or hard link to the same file
// counts as the same. If either file can't be examined, the answer is false.
bool SameFile(const QString& a, const QString& b) {
  struct stat sa {}, sb {};
  if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string OwnSystemOf(int sourceCollection, TDataSet& source) {
  switch (sourceCollection) {
    case sc::kPcCheats: return "PC";
    case sc::kPcWalk: return "Walk";
    default: return Text(source, f::kSystem);
  }
}

std::int64_t FindOwnCopy(TZovuDevir& own, const std::string& title, const std::string& system) {
  if (!own.Active()) return 0;
  own.CheckBrowseMode();
  const std::string fields = std::string(f::kTitel) + ";" + f::kSystem;
  if (!own.Locate(fields, TVariant::Array({TVariant(title), TVariant(system)}), 0)) return 0;
  // Compares the located row again in full, so a row that differs only in case is not reported as
  // a copy and later overwritten.
  if (Text(own, f::kTitel) != title || Text(own, f::kSystem) != system) return 0;
  return own.FieldByName(f::kId)->AsLargeInt();
}

std::int64_t CopyToOwnBase(TCatalogue& catalogue, int sourceCollection, std::int64_t overwriteId) {
  TDataSet& source = *catalogue.Collection(sourceCollection).entry;
  TZovuDevir& own = catalogue.own;
  const std::string title = Text(source, f::kTitel);
  const std::string system = OwnSystemOf(sourceCollection, source);
  // Walkthroughs skip developer, home page, year and rating. In a new row these fields are not set
  // here, and in an overwritten one they keep their values.
  const bool cheat = sourceCollection != sc::kPcWalk;
  const std::string art = sourceCollection == sc::kPcCheats ? "Cheat"
                          : sourceCollection == sc::kPcWalk ? "Walkthrough"
                                                            : Text(source, f::kArt);
  own.CheckBrowseMode();
  // Overwriting: the row found when the dialog opened, if it is still there.
  bool overwrite = overwriteId > 0 && own.Locate(f::kId, TVariant(overwriteId), 0) &&
                   own.FieldByName(f::kId)->AsLargeInt() == overwriteId;
  TEntryFlags flags;
  if (overwrite) {
    // The row keeps its notes, pictures, files and favourite: its flags say what it has.
    flags = ReadEntryFlags(catalogue.lagero, catalogue.lagerof, overwriteId);
    // Stands on the row again after the flags were read, since Edit works on the current row. If
    // it is gone by now, the entry is appended instead.
    if (!own.Locate(f::kId, TVariant(overwriteId), 0)) overwrite = false;
  }
  if (overwrite) {
    own.Edit();
  } else {
    own.Append();
  }
  try {
    WriteCommonFields(own, title, Text(source, f::kText), system, art);
    if (cheat) {
      SetText(own, f::kDevel, Text(source, f::kDevel));
      SetText(own, f::kDevurl, Text(source, f::kDevurl));
      CopyNumber(source, f::kYear, own, f::kYear);
      CopyNumber(source, f::kRate, own, f::kRate);
    }
    if (overwrite) {
      // Set before WriteEntryFlags, so a value that call writes to the same field has the last
      // word.
      SetText(own, f::kFileFlag1, sc::kNo);
      WriteEntryFlags(own, flags);
    } else {
      WriteNewRowFlags(own);
    }
    own.Post();
  } catch (...) {
    own.Cancel();
    throw;
  }
  // Read while own still stands on the posted row, which also gives the id of a newly appended
  // one.
  const std::int64_t id = own.FieldByName(f::kId)->AsLargeInt();
  catalogue.Commit();
  return id;
}

std::vector<std::pair<std::string, std::string>> OwnRowsTitled(const std::string& title) {
  std::vector<std::pair<std::string, std::string>> rows;
  TZovuDevir t;
  t.SetDatabaseName(sc::kDatabaseName);
  t.SetTableName(sc::table::kOwn);
  t.SetIndexFieldNames(sc::index::kTitelFields);
  t.Open();
  // Visits every row and compares titles exactly; the index only sets the order of the result.
  for (t.First(); !t.Eof(); t.Next())
    if (Text(t, f::kTitel) == title) rows.emplace_back(title, Text(t, f::kSystem));
  t.Close();
  return rows;
}

// Reads from ownsql and writes to own. As these are two datasets, Append does not move the row
// being copied.
bool CloneOwnEntry(TCatalogue& catalogue) {
  TEasyQuery& ownsql = catalogue.ownsql;
  if (!ownsql.Active() || ownsql.IsEmpty() || Text(ownsql, f::kTitel).empty()) return false;
  TZovuDevir& own = catalogue.own;
  own.CheckBrowseMode();
  own.Append();
  try {
    WriteCommonFields(own, Text(ownsql, f::kTitel), Text(ownsql, f::kText), Text(ownsql, f::kSystem),
                      Text(ownsql, f::kArt));
    WriteNewRowFlags(own);
    SetInt(own, f::kRate, 0);
    own.Post();
  } catch (...) {
    own.Cancel();
    throw;
  }
  catalogue.Commit();
  // The table is refreshed first, then the query, so the list shows the clone at once.
  own.Refresh();
  ownsql.Refresh();
  return true;
}

// Reports failures in result.error instead of throwing while it opens and copies. The file checks
// come first and return before any database object is made, so a wrong name leaves the own base
// untouched.
TImportResult ImportOwnBase(TCatalogue& catalogue, const QString& fileName, const std::string& password,
                            const std::function<void(const char*)>& progress) {
  const auto say = [&](const char* text) {
    if (progress) progress(text);
  };
  TImportResult result;
  const QFileInfo info(fileName);
  if (!info.isAbsolute() || !info.exists()) {
    result.error = QStringLiteral("The catalogue file '%1' was not found.").arg(fileName);
    return result;
  }
  if (!info.isFile()) {
    result.error = QStringLiteral("'%1' is not a catalogue file.").arg(fileName);
    return result;
  }
  result.fileFound = true;
  const QString current = QFile::decodeName(QByteArray::fromStdString(catalogue.EasyDatabase1.DatabaseFileName()));
  if (SameFile(fileName, current)) {
    result.error = QStringLiteral("'%1' is the catalogue in use, not one of an earlier edition.").arg(fileName);
    return result;
  }

  // Declared before earlierOwn, so the table is destroyed before the database it reads through.
  // The two are tied together by the name kEarlierDatabase.
  TEasyDatabase earlier;
  earlier.SetName(kEarlierDatabase);
  earlier.SetDatabaseName(kEarlierDatabase);
  earlier.SetSessionName("");
  TZovuDevir earlierOwn;
  earlierOwn.SetName("own1");
  earlierOwn.SetDatabaseName(kEarlierDatabase);
  earlierOwn.SetTableName(sc::table::kOwn);
  earlierOwn.SetReadOnly(true);
  TZovuDevir& own = catalogue.own;
  try {
    earlier.SetDatabaseFileName(QFile::encodeName(info.absoluteFilePath()).toStdString());
    earlier.SetPassword(password);
    earlier.SetReadOnly(true);
    say("Load Base...");
    earlier.Open();
    say("Load Own Base...");
    earlierOwn.Close();
    earlierOwn.Open();
    result.opened = true;
    earlierOwn.First();
    own.CheckBrowseMode();
    while (!earlierOwn.Eof()) {
      say("Copy Own Base...");
      // All four values are taken from the earlier row before the new row is begun.
      const std::string title = Text(earlierOwn, f::kTitel), text = Text(earlierOwn, f::kText),
                        system = Text(earlierOwn, f::kSystem), art = Text(earlierOwn, f::kArt);
      own.Append();
      try {
        WriteCommonFields(own, title, text, system, art);
        WriteNewRowFlags(own);
        SetInt(own, f::kRate, 0);
        own.Post();
      } catch (...) {
        own.Cancel();
        throw;
      }
      // Counts only posted rows: if the fourth row fails, appended is 3, and those three are
      // committed below.
      ++result.appended;
      earlierOwn.Next();
    }
  } catch (...) {
    result.error = ExceptionText(std::current_exception());
  }
  // Each close has its own guard, and the table goes before its database.
  RunGuarded([&] { earlierOwn.Close(); });
  RunGuarded([&] { earlier.Close(); });
  // What was appended stays, whatever happened after it.
  if (result.appended > 0) catalogue.Commit();
  own.Refresh();
  return result;
}

void ResetOwnBaseList(TCatalogue& catalogue) {
  TEasyQuery& ownsql = catalogue.ownsql;
  // The query is closed before its text is replaced, then opened again to run the new one. Any
  // narrower selection in the old text is lost.
  ownsql.Close();
  ownsql.SetSQLText("Select * from own order by titel");
  ownsql.Open();
}

}  // namespace quill
