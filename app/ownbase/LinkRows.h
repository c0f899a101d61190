// The links manager's work on the table urlman and the browse query linksql, without widgets:
// the fixed categories, the checks and the insert of a new link, and the category filter.
//
// What stays true:
//  - a link's category is one of the ten names, stored as the name itself;
//  - the category filter selects the rows whose art equals the category's name exactly (no
//    prefix match, case included); the name goes into the filter only as a quoted literal;
//  - an insert ends with one commit of the catalogue.
#pragma once

#include <QString>
#include <array>

class TEasyQuery;

namespace quill {

class TCatalogue;

// "Cheats", "Games", "Downloads", "Music", "Tips", "Movie", "Pics", "Infos", "Friends", "Other".
const std::array<const char*, 10>& LinkCategories();

// What the add dialog holds when "Add Url" is pressed.
struct TNewLink {
  QString title, url, category, email, notes;
};

// The status text that refuses a new link (" No Page Title!", " No url!", " Choose Page
// Content!"), or an empty text when the link may be added. Only the address "http://" itself
// counts as no address.
QString NewLinkRefusal(const TNewLink& link);

// Inserts the link into urlman (date today, Graphicflag 0), posts, commits and refreshes urlman
// and linksql.
void InsertLink(TCatalogue& catalogue, const TNewLink& link);

// The filter text of a category: "art = 'Pics'".
QString CategoryFilter(const QString& category);
// linksql shows only the category's rows, until ShowAllCategories.
void ShowCategory(TEasyQuery& linksql, const QString& category);
void ShowAllCategories(TEasyQuery& linksql);

}  // namespace quill
