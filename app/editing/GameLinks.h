// The game links of an entry: rows of the one table `gamelink` that serves all four
// collections. An entry's links are the rows whose id is the entry's id AND whose tabelle is its
// collection's code (1 cheat, 2 walk, 3 konsole, 4 own); the same id in another collection is a
// different entry and never sees them. A row is named by its record counter `satzzähler`, so
// deleting one of two equal addresses removes only the one chosen.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class TZovuDevir;

namespace quill {

// What the address box is preset to; adding exactly this text adds nothing.
inline constexpr char kGameLinkPreset[] = "http://";

struct TGameLinkRow {
  QString url;
  std::int64_t key = 0;  // satzzähler
};

// The entry's links in the table's physical order (opens the table when it is closed).
std::vector<TGameLinkRow> ReadGameLinks(TZovuDevir& gamelink, std::int64_t id, int tabelle);

// Stores text as a link of the entry, unless it is exactly "http://". Answers whether a row was
// added.
bool AddGameLink(TZovuDevir& gamelink, std::int64_t id, int tabelle, const QString& text);

// Deletes the row with this record counter, when there is one (and it belongs to the entry).
// Answers whether a row was deleted.
bool DeleteGameLink(TZovuDevir& gamelink, std::int64_t key, std::int64_t id, int tabelle);

// "Delete selected Url?", a line break and the address in single quotes (inner quotes doubled).
QString DeleteGameLinkQuestion(const QString& url);

// "Gameurls for " and the title: the heading of the links list.
QString GameLinksHeading(const QString& title);

}  // namespace quill
