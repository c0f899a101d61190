// The history log: one line per run of the program, appended to "cheatlog.txt" at exit:
//   "  " date "   |  " start time "   |  " run length in whole seconds
// The date is "yy.MM.dd", the start time is in the long time format of the format settings
// that the whole program shares.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>

#include "engine/platform/FormatSettings.h"

namespace quill {

inline constexpr char kHistoryLogFile[] = "cheatlog.txt";
inline constexpr char kSearchLogFile[] = "suchlog.txt";

// "07.02.01" for 1 February 2007.
QString LogDateText(const QDate& date);

// The time in the long time format of fs; never holds a '|' (the log's column separator).
QString LongTimeText(const QTime& time, const TFormatSettings& fs = GetFormatSettings());

// The time of day as a fraction of a day.
double DayFraction(const QTime& time);

// The run length from two times of day given as fractions of a day: a negative difference
// means midnight passed, and a day is added. Halves round to even.
std::int64_t RunLengthSeconds(double startFraction, double nowFraction);

// The run length from a monotonic clock's elapsed milliseconds, in whole seconds.
std::int64_t RunLengthSeconds(std::int64_t elapsedMs);

QString HistoryLine(const QString& date, const QString& startTime, std::int64_t seconds);

}  // namespace quill
