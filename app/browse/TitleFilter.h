// The statements behind the title filter, the console system list and the reset button of the
// main window: each browse tab lists its collection ordered by title, narrowed to the titles
// that contain a typed fragment and, on the Console tab, to one console system.
//
// What stays true:
//  - text typed by the user (and a system name) reaches a statement only inside a string
//    literal whose single quotes are doubled, so no typed character can end the literal or
//    change the statement;
//  - "contains" is a LIKE match of the upper-cased title against the upper-cased fragment with
//    '%' on both sides: case is ignored, and '%' or '_' typed by the user act as wildcards;
//  - every statement orders by titel.
#pragma once

#include <QString>

namespace quill {

// The caption of the system list item that lifts the system filter.
inline constexpr char kAllSystemsCaption[] = "All Systems";

// text as an SQL string literal: enclosed in single quotes, every single quote doubled.
QString SqlStringLiteral(const QString& text);

// The browse statement for a title fragment on a tab (ActiveCollection 1, 2, 5, 6, 9);
// consoleSystem narrows the Console tab unless it is "All Systems". Empty for the search
// engine tab (3) and any other code: nothing is to be run there.
QString TitleFilterSql(int activeCollection, const QString& fragment, const QString& consoleSystem);

// The statement that lists a whole collection again (the reset button); empty for 3 and any
// other code.
QString ResetFilterSql(int activeCollection);

// The Console tab's statement for a system chosen in the system list.
QString SystemFilterSql(const QString& system);

}  // namespace quill
