/*
 * Reads, adds and deletes the link rows of one entry in a table shared by several collections.
 * Each of these operations opens the table if needed and calls CheckBrowseMode before it moves the
 * cursor or changes a row. Reading hands out each row's counter as its key, and deleting takes
 * that key back together with the entry's id and collection code.
 */
#include "app/editing/GameLinks.h"

#include "app/catalogue/Schema.h"
#include "app/browse/TitleFilter.h"
#include "app/data/RowWrite.h"
#include "app/platform/TextCodec.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace f = schema::field;

namespace {

// Tests the row the cursor is on. A missing field or a null value counts as not belonging.
bool Belongs(const TDataSet& t, std::int64_t id, int tabelle) {
  const TField* i = t.FindField(f::kId);
  const TField* c = t.FindField(f::kTabelle);
  return i && c && !i->IsNull() && !c->IsNull() && i->AsLargeInt() == id && c->AsLargeInt() == tabelle;
}

}  // namespace

std::vector<TGameLinkRow> ReadGameLinks(TZovuDevir& gamelink, std::int64_t id, int tabelle) {
  if (!gamelink.Active()) gamelink.Open();
  gamelink.CheckBrowseMode();
  std::vector<TGameLinkRow> rows;
  // The fields are looked up once; in the loop they give the values of whichever row the cursor
  // has reached.
  const TField* ids = gamelink.FieldByName(f::kId);
  const TField* codes = gamelink.FieldByName(f::kTabelle);
  const TField* url = gamelink.FieldByName(f::kUrl);
  const TField* key = gamelink.FieldByName(f::kSatzzaehler);
  for (gamelink.First(); !gamelink.Eof(); gamelink.Next()) {
    // Both values must match: for id 7 and tabelle 2, a row with 7 and 1 is passed over.
    if (ids->IsNull() || codes->IsNull() || ids->AsLargeInt() != id || codes->AsLargeInt() != tabelle) continue;
    rows.push_back({FromWindows1252(url->AsString()), key->AsLargeInt()});
  }
  return rows;
}

bool AddGameLink(TZovuDevir& gamelink, std::int64_t id, int tabelle, const QString& text) {
  if (text == QLatin1String(kGameLinkPreset)) return false;
  if (!gamelink.Active()) gamelink.Open();
  gamelink.CheckBrowseMode();
  gamelink.Append();
  WriteRow(gamelink, [&] {
    gamelink.FieldByName(f::kUrl)->SetAsString(ToWindows1252String(text));
    gamelink.FieldByName(f::kId)->SetAsLargeInt(id);
    gamelink.FieldByName(f::kTabelle)->SetAsInteger(tabelle);
  });
  return true;
}

bool DeleteGameLink(TZovuDevir& gamelink, std::int64_t key, std::int64_t id, int tabelle) {
  if (!gamelink.Active()) gamelink.Open();
  gamelink.CheckBrowseMode();
  if (!gamelink.Locate(f::kSatzzaehler, TVariant(key), 0)) return false;
  const TField* k = gamelink.FindField(f::kSatzzaehler);
  // Checked again on the row actually reached, because Delete acts on the current row. A key that
  // belongs to another entry deletes nothing.
  if (!k || k->AsLargeInt() != key || !Belongs(gamelink, id, tabelle)) return false;
  gamelink.Delete();
  gamelink.Refresh();
  return true;
}

QString DeleteGameLinkQuestion(const QString& url) {
  return QStringLiteral("Delete selected Url?") + QLatin1Char('\r') + SqlStringLiteral(url);
}

QString GameLinksHeading(const QString& title) { return QStringLiteral("Gameurls for ") + title; }

}  // namespace quill
