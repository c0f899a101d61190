#include "app/lists/HistorySum.h"

#include <limits>

namespace quill {

THistorySum SumHistory(const QStringList& lines) {
  THistorySum sum;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const int bar = line.lastIndexOf(QLatin1Char('|'));
    if (bar < 0) continue;
    // Everything after the bar: the blanks the log writes before the number are allowed, and
    // so is a line end left on the line.
    const QString number = line.mid(bar + 1).trimmed();
    bool ok = false;
    const qlonglong seconds = number.toLongLong(&ok);
    const bool fits = ok && (seconds >= 0 ? sum.total <= std::numeric_limits<std::int64_t>::max() - seconds
                                          : sum.total >= std::numeric_limits<std::int64_t>::min() - seconds);
    if (!fits) {
      sum.damagedLines.push_back(i + 1);
      continue;
    }
    sum.total += seconds;
  }
  return sum;
}

QString HistorySumText(const THistorySum& sum) {
  QString text = QStringLiteral(" Total Sum: ") + QString::number(sum.total) + QStringLiteral(" s");
  if (!sum.damagedLines.empty()) {
    QStringList numbers;
    for (int n : sum.damagedLines) numbers << QString::number(n);
    text += (sum.damagedLines.size() == 1 ? QStringLiteral(" - unreadable line: ") : QStringLiteral(" - unreadable lines: ")) +
            numbers.join(QStringLiteral(", "));
  }
  return text;
}

}  // namespace quill
