// The sum of the history log's run lengths: each line "  date   |  start time   |  seconds"
// gives the number after its last vertical bar. Lines without a bar (empty lines among them)
// are not run lines and are skipped. A line whose text after the last bar is not a whole
// number is damaged: it adds nothing and is named, so that one bad line neither stops the sum
// nor goes into it wrongly.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace quill {

struct THistorySum {
  std::int64_t total = 0;
  std::vector<int> damagedLines;  // 1-based line numbers, in order
};

THistorySum SumHistory(const QStringList& lines);

// " Total Sum: 60 s", followed by " - unreadable lines: 3, 7" when lines were damaged.
QString HistorySumText(const THistorySum& sum);

}  // namespace quill
