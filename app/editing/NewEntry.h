// A new catalogue entry, without widgets: the checks of the new-entry dialogs and the one row
// each dialog inserts.
//
// The checks run in a fixed order and the first failure is the message for the dialog's status
// bar (each begins with a blank): PC cheats and walkthroughs need a title; console and own
// entries need a title, then a game kind, then a system.
//
// The row carries the dialog's title and text, today's date in ADate (and AponDate in cheat,
// walk and konsole, Datum in konsole), "No" in the four Yes/No flags, 0 in wieoft, favorit and
// rate, 0 in flag (not in own), the kind and system (konsole and own) and own = 1 (own). The
// engine assigns id; every other field keeps the engine's default.
#pragma once

#include <QString>
#include <cstdint>

class TZovuDevir;

namespace quill {

struct TNewEntry {
  QString title;
  QString text;    // plain text with '\n' line ends; stored with CR LF
  QString kind;    // console and own: "Cheat", "Hint", "Tip", "Walkthrough"
  QString system;  // console and own
};

inline constexpr char kNoCheatTitle[] = " No Cheat Title!";
inline constexpr char kNoWalkTitle[] = " No Walktrough Title!";
inline constexpr char kChooseGameType[] = " Choose Game Type!";
inline constexpr char kChooseGameSystem[] = " Choose Game System!";

// The status-bar message of the first check that fails for a new entry of the collection
// (ActiveCollection 1, 2, 6 or 9); empty when every check passes.
QString NewEntryProblem(int activeCollection, const TNewEntry& entry);

// Inserts and posts the row into the collection's entry table (its own dataset, open); today is a
// day number without time of day. Answers the new row's id. A failure cancels the insert.
std::int64_t InsertNewEntry(int activeCollection, TZovuDevir& table, const TNewEntry& entry, double today);

// Today as a day number without time of day.
double TodayDayNumber();

}  // namespace quill
