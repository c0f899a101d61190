/*
 * Turns the date, start time and length of a program run into the text of one history line, taking
 * the length from two times of day or from elapsed milliseconds.
 */
#include "app/main/SessionLog.h"

#include <cmath>

#include "app/platform/TextCodec.h"

namespace quill {

QString LogDateText(const QDate& date) { return date.toString(QStringLiteral("yy.MM.dd")); }

QString LongTimeText(const QTime& time, const TFormatSettings& fs) {
  QString text = FromWindows1252(FormatTime(DayFraction(time), fs));
  text.remove(QLatin1Char('|'));
  return text.trimmed();
}

double DayFraction(const QTime& time) { return time.msecsSinceStartOfDay() / 86400000.0; }

std::int64_t RunLengthSeconds(double startFraction, double nowFraction) {
  // Rounding comes before the sign test, so a clock a few milliseconds behind gives 0 and not a
  // whole day. From 23:59:50 to 00:00:10 the first result is -86380, and the added day makes it
  // 20.
  double seconds = std::nearbyint((nowFraction - startFraction) * 86400.0);
  if (seconds < 0) seconds = std::nearbyint((nowFraction + 1.0 - startFraction) * 86400.0);
  return static_cast<std::int64_t>(seconds);
}

// A negative time counts as 0; 2500 ms gives 2 and 3500 ms gives 4, as halves go to the even
// number.
std::int64_t RunLengthSeconds(std::int64_t elapsedMs) {
  if (elapsedMs < 0) return 0;
  return static_cast<std::int64_t>(std::nearbyint(elapsedMs / 1000.0));
}

QString HistoryLine(const QString& date, const QString& startTime, std::int64_t seconds) {
  return QStringLiteral("  ") + date + QStringLiteral("   |  ") + startTime + QStringLiteral("   |  ") +
         QString::number(seconds);
}

}  // namespace quill
