// The history line, the run length and the log files (Windows-1252, CR LF).
#include <gtest/gtest.h>

#include <QFile>

#include "app/support/AppTestSupport.h"
#include "app/main/SessionLog.h"
#include "app/platform/TextFile.h"

namespace {

using quill::DayFraction;
using quill::RunLengthSeconds;

// Checks the session log helpers without a window: the two RunLengthSeconds overloads, the layout
// of a history line, and splitting, loading and saving lines. The file tests work in a TempFolder
// and use raw bytes, so a change in encoding or line ends can't hide behind a decoded string.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// An end earlier than the start counts as the next day: 12:00:01 to 12:00:00 is -1 + 86400 =
// 86399. Equal times give 0, not a full day.
TEST(RunLength, FromTimesOfDayAddsADayWhenMidnightPassed) {
  struct Case {
    QTime start, end;
    std::int64_t seconds;
  };
  const Case cases[] = {
      {QTime(23, 59, 50), QTime(0, 0, 10), 20},    // over midnight
      {QTime(10, 0, 0), QTime(10, 0, 42), 42},
      {QTime(8, 30, 0), QTime(8, 30, 0), 0},
      {QTime(0, 0, 0), QTime(23, 59, 59), 86399},
      {QTime(12, 0, 1), QTime(12, 0, 0), 86399},  // one second short of a day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunLengthSeconds(DayFraction(c.start), DayFraction(c.end)), c.seconds)
        << c.start.toString().toStdString() << " to " << c.end.toString().toStdString();
  }
}

// Rounds to the nearest second: 19600 goes up to 20 and 20400 down to 20. The std::int64_t
// argument selects the overload for milliseconds.
TEST(RunLength, FromElapsedMillisecondsRoundsToWholeSeconds) {
  EXPECT_EQ(RunLengthSeconds(std::int64_t{0}), 0);
  EXPECT_EQ(RunLengthSeconds(std::int64_t{20000}), 20);
  EXPECT_EQ(RunLengthSeconds(std::int64_t{19600}), 20);
  EXPECT_EQ(RunLengthSeconds(std::int64_t{20400}), 20);
  // Far beyond a day: a monotonic clock has no wrap.
  EXPECT_EQ(RunLengthSeconds(std::int64_t{90000} * 1000), 90000);
}

TEST(HistoryLine, HasTheLogsLayout) {
  EXPECT_EQ(quill::LogDateText(QDate(2007, 2, 1)), QStringLiteral("07.02.01"));
  EXPECT_EQ(quill::LogDateText(QDate(2026, 12, 18)), QStringLiteral("26.12.18"));
  EXPECT_EQ(quill::HistoryLine(QStringLiteral("07.02.01"), QStringLiteral("10:33:58"), 20),
            QStringLiteral("  07.02.01   |  10:33:58   |  20"));
  // The start time is a plain clock time: no zone name, never a bar that the sum would take for
  // the last column.
  const QString time = quill::LongTimeText(QTime(9, 5, 7));
  EXPECT_EQ(time, QStringLiteral("09:05:07"));
  TFormatSettings barred;
  // The bars are dropped without a replacement, which leaves only the digits.
  barred.LongTimeFormat = "hh|nn|ss";
  EXPECT_EQ(quill::LongTimeText(QTime(9, 5, 7), barred), QStringLiteral("090507"));
  const QString line = quill::HistoryLine(QStringLiteral("07.02.01"), time, 1234);
  // Reads the run length back as the text after the last bar; + 2 skips the bar and the blank
  // behind it.
  EXPECT_EQ(line.mid(line.lastIndexOf(QLatin1Char('|')) + 2).toInt(), 1234);
}

TEST(LogFiles, TwelveLinesInWindows1252AreKeptAndWrittenBackUnchanged) {
  quilltest::TempFolder folder;
  const QString path = folder.path() + QStringLiteral("suchlog.txt");
  QByteArray bytes;
  // In Windows-1252 the byte E4 is ä and 80 is the euro sign. The second would come out
  // differently if the file were read as Latin-1.
  for (int i = 1; i <= 12; ++i) bytes += "search " + QByteArray::number(i) + " \xE4\x80\r\n";
  WriteBytes(path, bytes);

  const QStringList lines = quill::LoadLines(path);
  ASSERT_EQ(lines.size(), 12);
  EXPECT_EQ(lines.first(), QString::fromUtf8("search 1 \u00E4\u20AC"));
  EXPECT_EQ(lines.last(), QString::fromUtf8("search 12 \u00E4\u20AC"));

  // Saving must also end the last line with CR LF, or the bytes would differ.
  ASSERT_TRUE(quill::SaveLines(path, lines));
  EXPECT_EQ(ReadBytes(path), bytes);
}

// CR LF counts as one line end, not two. An empty line in the middle is kept, but a line end at
// the very end starts no further line.
TEST(LogFiles, ReadsAnyLineEndAndAMissingFileIsEmpty) {
  EXPECT_EQ(quill::SplitLines("a\r\nb\nc\rd"), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(quill::SplitLines("a\r\n\r\nb\r\n"), (QStringList{"a", "", "b"}));
  EXPECT_TRUE(quill::SplitLines("").isEmpty());
  quilltest::TempFolder folder;
  EXPECT_TRUE(quill::LoadLines(folder.path() + QStringLiteral("cheatlog.txt")).isEmpty());
}

// The missing folder isn't created; the failure comes back as false.
TEST(LogFiles, SavingIntoAFolderThatDoesNotExistFailsWithoutThrowing) {
  quilltest::TempFolder folder;
  EXPECT_FALSE(quill::SaveLines(folder.path() + QStringLiteral("missing/cheatlog.txt"), {"x"}));
}

}  // namespace
