// The statistics window on the starter catalogue, against the records of the text files in
// data/, and again after a Wii entry and an entry of a system outside the list were added.
// Also the history-log window's "Sum" over a log with a damaged line.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/lists/DataFiles.h"
#include "app/lists/ListsTestSupport.h"
#include "app/lists/cheatstats.h"
#include "app/lists/loglist.h"

namespace {

// Members are destroyed in reverse order: the catalogue goes before the folder that holds its
// file, and the message recorder outlives both, so it is still there while they are torn down.
class Statistics : public ::testing::Test {
 protected:
  // The application object has to exist before a test creates a widget, so it comes before the
  // catalogue is written and opened.
  void SetUp() override {
    quilltest::App();
    cat_ = liststest::OpenCatalogue(liststest::WriteStarterCatalogue(folder_));
  }
  // The tests read the figures straight after construction, without showing the window. Each call
  // builds a new window, which is how later entries get into the count.
  std::unique_ptr<Tcheatstats> Open() {
    return std::make_unique<Tcheatstats>(*cat_);
  }
  // Only title and system are set. Post stores the appended record, and without it a window opened
  // afterwards would have no finished entry to count.
  void AddConsole(const char* title, const char* system) {
    cat_->konsole.Append();
    cat_->konsole.FieldByName("Titel")->SetAsString(title);
    cat_->konsole.FieldByName("System")->SetAsString(system);
    cat_->konsole.Post();
  }
  quilltest::MessageRecorder boxes_;
  quilltest::TempFolder folder_;
  std::unique_ptr<quill::TCatalogue> cat_;
};

// The expected figures are counted from the text files themselves, so the window is compared with
// the source records and not with its own queries.
TEST_F(Statistics, CountsTheCatalogueAndFollowsNewEntries) {
  const auto cheats = liststest::ReadDataFile("cheat.txt"), walks = liststest::ReadDataFile("walk.txt"),
             consoles = liststest::ReadDataFile("konsole.txt"), owns = liststest::ReadDataFile("own.txt");
  int wii = 0, cube = 0, n64 = 0;
  for (const auto& r : consoles) {
    const QString system = liststest::Value(r, "system", "");
    // Each comparison adds 0 or 1. The match is exact, so the stored spelling of the system
    // matters.
    wii += system == QLatin1String("Wii");
    cube += system == QLatin1String("Gamecube");
    n64 += system == QLatin1String("Nintendo64");
  }
  const int total = int(cheats.size() + walks.size() + consoles.size() + owns.size());
  // If none of the three systems occurred in the data, the checks on them would only compare zero
  // with zero.
  ASSERT_GT(wii + cube + n64, 0);
  {
    auto window = Open();
    EXPECT_EQ(window->Number("PC-Cheats"), QString::number(cheats.size()));
    EXPECT_EQ(window->Number("Walkthroughs"), QString::number(walks.size()));
    EXPECT_EQ(window->Number("Own Base"), QString::number(owns.size()));
    EXPECT_EQ(window->Number("Console"), QString::number(consoles.size()));
    EXPECT_EQ(window->Number("Wii"), QString::number(wii));
    EXPECT_EQ(window->Number("Gamecube"), QString::number(cube));
    EXPECT_EQ(window->Number("Nintendo 64"), QString::number(n64));  // the stored name is "Nintendo64"
    EXPECT_EQ(window->Number("Total Cheats"), QString::number(total));
    EXPECT_EQ(window->List->rowCount(), 24);  // four collections, a separator, 17 systems, a separator, the total
    // In the starter data each console record belongs to a listed system, so the per-system
    // figures add up to the Console figure. This would no longer hold once the Atari entry is
    // added below.
    int systems = 0;
    for (int s : window->Figures().bySystem) systems += s;
    EXPECT_EQ(systems, int(consoles.size()));
  }
  AddConsole("Wii Sports", "Wii");
  AddConsole("Pong", "Atari");  // outside the list: Console and the total only
  {
    auto window = Open();
    EXPECT_EQ(window->Number("Wii"), QString::number(wii + 1));
    EXPECT_EQ(window->Number("Gamecube"), QString::number(cube));
    // Both new entries count here, while only one of them raises a system's figure: Wii grows by
    // 1, Console and the total by 2.
    EXPECT_EQ(window->Number("Console"), QString::number(consoles.size() + 2));
    EXPECT_EQ(window->Number("Total Cheats"), QString::number(total + 2));
  }
  EXPECT_TRUE(boxes_.errors.isEmpty()) << boxes_.errors.join(" / ").toStdString();
}

// The catalogue has one PC cheat and one own entry but no console records. Each system must then
// show 0 without an error message, and the total is 1 + 1 = 2.
TEST(StatisticsWindow, EmptyConsoleTableCountsNothingThere) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  const QDate day(2007, 1, 2);
  auto catalogue = liststest::OpenCatalogue(liststest::WriteCatalogue(
      folder, {liststest::MakeEntry(liststest::qc::Collection::Cheat, "Barrage", day),
               liststest::MakeEntry(liststest::qc::Collection::Own, "Notes", day, std::nullopt, "PC")}));
  Tcheatstats window(*catalogue);
  EXPECT_EQ(window.Number("Console"), QStringLiteral("0"));
  for (int n : window.Figures().bySystem) EXPECT_EQ(n, 0);
  EXPECT_EQ(window.Number("Total Cheats"), QStringLiteral("2"));
  EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join(" / ").toStdString();
}

// The window takes the folder and finds cheatlog.txt in it. Sum works on the loaded lines and
// writes its result to the panel.
TEST(HistoryLogWindow, SumsTheReadableLinesAndNamesTheDamagedOne) {
  quilltest::App();
  quilltest::TempFolder folder;
  {
    Tlogliste empty(folder.path());  // no log yet: an empty memo, no message
    EXPECT_TRUE(empty.Memo1->toPlainText().isEmpty());
  }
  // The file name is appended directly, so the folder path has to end with its separator.
  QFile log(folder.path() + "cheatlog.txt");
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.write("  07.02.01   |  10:00:00   |  10\r\n\r\n  07.02.02   |  11:00:00   |  20\r\n"
            "  07.02.03   |  12:00:00   |  3O\r\n  07.02.04   |  13:00:00   |  30\r\n");
  // Closing writes the buffered text to disk before the window reads the file.
  log.close();
  Tlogliste window(folder.path());
  EXPECT_TRUE(window.Memo1->toPlainText().contains(QStringLiteral("07.02.04")));
  window.SumButton->click();
  EXPECT_EQ(window.Panel->text(), QStringLiteral(" Total Sum: 60 s - unreadable line: 4"));
}

}  // namespace
