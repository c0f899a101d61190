// The statements of the what's-new, filter-condition and statistics windows as text, and the
// history log's sum over readable and damaged lines.
#include <gtest/gtest.h>

#include <QDate>

#include "app/lists/HistorySum.h"
#include "app/lists/ListStatements.h"

namespace {

using quill::TCondition;
using quill::TNewsKind;

// The table checks WhatsNewSql as exact text. Collections 1, 2 and 6 select from cheat, Walk and
// konsole, and Added compares AponDate where Updated compares UponDate. Collections 9 and 3 must
// give an empty text instead of a statement.
TEST(ListStatements, WhatsNewTexts) {
  // Days are counted from 30 December 1899, which makes 1 January 2007 day 39083, the number used
  // in the statements below.
  EXPECT_EQ(quill::DayNumberOf(QDate(2007, 1, 1)), 39083);
  const struct {
    int collection;
    TNewsKind kind;
    const char* system;
    const char* sql;
  } cases[] = {
      {1, TNewsKind::Added, "", "Select * from cheat where AponDate >= 39083"},
      {2, TNewsKind::Added, "", "Select * from Walk where AponDate >= 39083"},
      {6, TNewsKind::Added, "All Systems", "Select * from konsole where AponDate >= 39083"},
      {6, TNewsKind::Added, "Wii", "Select * from konsole where AponDate >= 39083 and system = 'Wii'"},
      {1, TNewsKind::Updated, "", "Select * from cheat where UponDate >= 39083"},
      {2, TNewsKind::Updated, "", "Select * from Walk where UponDate >= 39083"},
      {6, TNewsKind::Updated, "All Systems", "Select * from konsole where UponDate >= 39083"},
      {6, TNewsKind::Updated, "XBox 360", "Select * from konsole where UponDate >= 39083 and system = 'XBox 360'"},
      // A system name is a literal with its quotes doubled; the PC lists take no system.
      {6, TNewsKind::Added, "Joe's' or 1=1 --",
       "Select * from konsole where AponDate >= 39083 and system = 'Joe''s'' or 1=1 --'"},
      {1, TNewsKind::Added, "Wii", "Select * from cheat where AponDate >= 39083"},
      {9, TNewsKind::Added, "", ""},
      {3, TNewsKind::Updated, "", ""},
  };
  // The day is passed as a plain number, so these rows do not depend on DayNumberOf. The
  // comparison is case-sensitive, and an empty expected text also matches a null QString.
  for (const auto& c : cases)
    EXPECT_EQ(quill::WhatsNewSql(c.collection, c.kind, 39083, QString::fromLatin1(c.system)), QLatin1String(c.sql))
        << c.sql;
}

TEST(ListStatements, ConditionAndRatingTexts) {
  // The order must be that of TCondition, because the loop below casts the index to the
  // enumerator. A new condition needs its text here at the same position.
  const char* where[] = {"Flag = 0", "Flag = 1", "Flag = 2", "noteFlag = 'Yes'", "FileFlag = 'Yes'",
                         "GraphicFlag = 'Yes'"};
  // The walk table is expected in lower case here but as "Walk" in the what's-new statements, so
  // the two spellings cannot be merged without changing one of the tests.
  for (const auto& [collection, table] : {std::pair{1, "cheat"}, std::pair{2, "walk"}, std::pair{6, "konsole"}}) {
    for (int i = 0; i < quill::kConditionCount; ++i)
      EXPECT_EQ(quill::ConditionSql(collection, static_cast<TCondition>(i)),
                QStringLiteral("Select * from %1 where %2 order by titel").arg(table, where[i]));
    // Ratings run from 1 to 5 and go into the text as a bare number: collection 6 with 3 stars
    // gives "Select * from konsole where rate = 3 order by titel".
    for (int stars = 1; stars <= 5; ++stars)
      EXPECT_EQ(quill::RatingSql(collection, stars),
                QStringLiteral("Select * from %1 where rate = %2 order by titel").arg(table).arg(stars));
    // Zero stars is below the range and must give no statement, not a search for unrated entries.
    EXPECT_EQ(quill::RatingSql(collection, 0), QString());
  }
  EXPECT_EQ(quill::ConditionSql(9, TCondition::OwnAdded), QString());
  // Naming the enumerator ties OwnAdded itself to "Flag = 0", which the cast in the loop above
  // cannot show.
  EXPECT_EQ(quill::ConditionSql(1, TCondition::OwnAdded), QStringLiteral("Select * from cheat where Flag = 0 order by titel"));
}

TEST(ListStatements, StatisticsTexts) {
  EXPECT_STREQ(quill::kAllConsoleSql, "Select * from konsole");
  EXPECT_EQ(quill::SystemCountSql(QStringLiteral("Dreamcast")), QStringLiteral("Select * from konsole where system = 'Dreamcast'"));
  // The quote inside the name is doubled so that it stays part of the literal and does not end it
  // early.
  EXPECT_EQ(quill::SystemCountSql(QStringLiteral("O'Neil")), QStringLiteral("Select * from konsole where system = 'O''Neil'"));
}

// The seconds of a run stand after the last bar of its line. SumHistory adds them up and collects
// the numbers of lines it cannot read, and HistorySumText turns both into the panel text.
TEST(HistorySum, ReadableLinesAreAddedAndDamagedOnesNamed) {
  // The empty second entry must be passed over without counting as damaged: 10 + 20 + 30 = 60.
  const QStringList runs = {"  07.02.01   |  10:00:00   |  10", "", "  07.02.02   |  11:00:00   |  20",
                            "  07.02.03   |  12:00:00   |  30"};
  quill::THistorySum sum = quill::SumHistory(runs);
  EXPECT_EQ(sum.total, 60);
  EXPECT_TRUE(sum.damagedLines.empty());
  EXPECT_EQ(quill::HistorySumText(sum), QStringLiteral(" Total Sum: 60 s"));

  // A damaged line, one cut short after its bar and one with a huge number are named and add
  // nothing; the rest still add up. A line without a bar is not a run line.
  const QStringList damaged = {"  07.02.01   |  10:00:00   |  10", "  07.02.02   |  11:00:00   |  2x0",
                               "  07.02.03   |  12:00:00   |  30", "  07.02.04   |  13:00:00   |  ",
                               "just a note", "  07.02.05   |  14:00:00   |  99999999999999999999",
                               "  07.02.06   |  15:00:00   |  20\r"};
  sum = quill::SumHistory(damaged);
  EXPECT_EQ(sum.total, 60);
  // Line numbers start at 1 and count each entry of the list, including those that are not run
  // lines.
  EXPECT_EQ(sum.damagedLines, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(quill::HistorySumText(sum), QStringLiteral(" Total Sum: 60 s - unreadable lines: 2, 4, 6"));
  // A single bar is enough to make a line a run line, so "b" is reported as damaged. With one such
  // line the text uses the singular "line".
  EXPECT_EQ(quill::HistorySumText(quill::SumHistory({"a | b"})), QStringLiteral(" Total Sum: 0 s - unreadable line: 1"));
}

}  // namespace
