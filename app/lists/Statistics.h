// The figures of the statistics window, counted afresh each time: the entries of each
// collection, the console rows of each console system and the total of the four collections.
//
// The console figures are record counts of statements over konsole, run one after the other on
// one query (closed between them, and closed at the end); the other three are the record counts
// of the entry tables. A console row whose system is not in the list counts under "Console"
// and the total only.
#pragma once

#include <QString>
#include <array>
#include <utility>
#include <vector>

class TEasyQuery;
class TZovuDevir;

namespace quill {

struct TStatistics {
  int pcCheats = 0;
  int walkthroughs = 0;
  int ownBase = 0;
  int console = 0;
  // By the stored system names, in the order of the console filter (Dreamcast ... XBox 360).
  std::array<int, 17> bySystem{};
  int Total() const { return pcCheats + walkthroughs + console + ownBase; }
};

// Counts through the given tables; query is used for every console statement and is left
// closed. Its database name must be set.
TStatistics ComputeStatistics(TZovuDevir& cheat, TZovuDevir& walk, TZovuDevir& own, TEasyQuery& query);

// The rows of the window from top to bottom: caption and number; the two separator rows have
// an empty number.
std::vector<std::pair<QString, QString>> StatisticsRows(const TStatistics& stats);

}  // namespace quill
