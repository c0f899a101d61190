/*
 * Counts the entries of the collections and console systems and turns the figures into the
 * window's rows. ComputeStatistics reads three record counts directly and gets the console figures
 * by running statements one after another through CountOf on a shared query. StatisticsRows then
 * pairs each system count with its caption by position alone, so the order of the caption table
 * has to match that of bySystem.
 */
#include "app/lists/Statistics.h"

#include <algorithm>
#include <iterator>

#include "app/catalogue/Schema.h"
#include "app/lists/ListStatements.h"
#include "app/platform/TextCodec.h"
#include "engine/ZovuDevir.h"

namespace quill {

namespace sc = schema;

namespace {

constexpr char kSeparator[] = "____________________________";

// The order in which the systems are counted.
constexpr const char* kCountOrder[] = {"Sega",          "Nintendo64",    "Playstation 1",   "Playstation 2",
                                       "Playstation 3", "DVD",           "Gameboy Advance", "XBox",
                                       "XBox 360",      "Gamecube",      "Dreamcast",       "Super Nintendo",
                                       "Gameboy Color", "N-Gage",        "Nintendo DS",     "Sony PSP",
                                       "Wii"};

// The captions of the system rows, in the order of the console filter (two differ from the
// stored names: "Gamboy Color" and "Nintendo 64").
constexpr const char* kSystemCaptions[] = {"Dreamcast",     "DVD",           "Gameboy Advance", "Gamboy Color",
                                           "Gamecube",      "N-Gage",        "Nintendo DS",     "Nintendo 64",
                                           "Playstation 1", "Playstation 2", "Playstation 3",   "Sega",
                                           "Sony PSP",      "Super Nintendo", "Wii",            "XBox",
                                           "XBox 360"};

// The query is closed before its text is replaced, and the count is read while it is still open.
// Whatever the query held before is lost.
int CountOf(TEasyQuery& query, const QString& sql) {
  query.Close();
  query.SetSQLText(ToWindows1252String(sql));
  query.Open();
  const int count = query.RecordCount();
  query.Close();
  return count;
}

// Compares the text, not the pointers. A name that isn't in the list gives the list's size, one
// past the last index, so kCountOrder may hold stored names only.
int SystemIndex(const char* system) {
  const auto& systems = sc::kConsoleSystems;
  const auto it = std::find_if(systems.begin(), systems.end(),
                               [system](const char* s) { return QLatin1String(s) == QLatin1String(system); });
  return static_cast<int>(std::distance(systems.begin(), it));
}

}  // namespace

TStatistics ComputeStatistics(TZovuDevir& cheat, TZovuDevir& walk, TZovuDevir& own, TEasyQuery& query) {
  // Compares the two lengths only; a misspelt or repeated name in kCountOrder would still compile.
  static_assert(std::size(kCountOrder) == sc::kConsoleSystems.size());
  TStatistics stats;
  stats.pcCheats = cheat.RecordCount();
  stats.walkthroughs = walk.RecordCount();
  stats.ownBase = own.RecordCount();
  // Counting order and display order differ: each result goes to the slot of its name, so "Sega"
  // is counted first but isn't shown first.
  for (const char* system : kCountOrder)
    stats.bySystem[static_cast<size_t>(SystemIndex(system))] = CountOf(query, SystemCountSql(QLatin1String(system)));
  stats.console = CountOf(query, QLatin1String(kAllConsoleSql));
  return stats;
}

std::vector<std::pair<QString, QString>> StatisticsRows(const TStatistics& stats) {
  std::vector<std::pair<QString, QString>> rows;
  const auto add = [&rows](const char* caption, int number) {
    rows.emplace_back(QLatin1String(caption), QString::number(number));
  };
  add("PC-Cheats", stats.pcCheats);
  add("Walkthroughs", stats.walkthroughs);
  add("Own Base", stats.ownBase);
  add("Console", stats.console);
  rows.emplace_back(QLatin1String(kSeparator), QString());
  // kSystemCaptions[11], "Sega", takes bySystem[11]. A system added to the array needs a caption
  // at the same index.
  for (size_t i = 0; i < stats.bySystem.size(); ++i) add(kSystemCaptions[i], stats.bySystem[i]);
  rows.emplace_back(QLatin1String(kSeparator), QString());
  // The system rows are already part of the console figure and aren't added again: 100 PC cheats,
  // 20 walkthroughs, 5 own and 50 console rows give 175.
  add("Total Cheats", stats.Total());
  return rows;
}

}  // namespace quill
