// The statements of the list windows: what's new (entries added or updated on or after a day),
// the filter conditions (origin, note, file, picture, rating) and the statistics counts.
// Every statement of these windows is built here and nowhere else.
//
// What stays true:
//  - a console system name reaches a statement only inside a string literal whose single
//    quotes are doubled;
//  - a day number is written as a whole decimal number, so the locale's decimal separator never
//    reaches the statement;
//  - a collection code other than 1, 2 or 6 gives an empty statement: nothing is run.
#pragma once

#include <QDate>
#include <QString>

namespace quill {

// The what's-new lists: entries added (AponDate) or updated (UponDate) on or after a day.
enum class TNewsKind { Added, Updated };

// The day number of a date (days since 30 December 1899).
int DayNumberOf(const QDate& date);

// "Select * from cheat where AponDate >= 39083" and its kin; for the console collection a
// system other than "All Systems" (and not empty) adds " and system = '...'".
QString WhatsNewSql(int activeCollection, TNewsKind kind, int dayNumber, const QString& system = QString());

// The six conditions of the filter-condition window, in the order of its buttons.
enum class TCondition { OwnAdded, ByRelease, SinceRelease, WithNote, WithFile, WithPicture };
inline constexpr int kConditionCount = 6;

// "Select * from cheat where Flag = 0 order by titel" and its kin ("walk", "konsole").
QString ConditionSql(int activeCollection, TCondition condition);

// "Select * from cheat where rate = 3 order by titel" and its kin; stars 1 to 5, else empty.
QString RatingSql(int activeCollection, int stars);

// The statistics window: every console row, and the rows of one stored system name.
inline constexpr char kAllConsoleSql[] = "Select * from konsole";
QString SystemCountSql(const QString& system);

}  // namespace quill
