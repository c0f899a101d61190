// The main window on a catalogue that is missing: one message, the window opens, and the
// session history survives in both logs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QPlainTextEdit>
#include <QTableView>
#include <QRegularExpression>
#include <QTabWidget>

#include "app/support/AppTestSupport.h"
#include "app/main/SessionLog.h"
#include "app/main/MainWindow.h"
#include "app/browse/DisplayOptions.h"
#include "app/platform/TextFile.h"

namespace {

// Drives TForm1 on temporary program folders and checks what it shows, styles and logs. Each test
// calls quilltest::App() first, then sets up a MessageRecorder and a TempFolder, and builds the
// form last from that folder's path. What the form reports ends up in the recorder's messages and
// errors, so the checks read those lists instead of facing real boxes. The tests that read the log
// files put the form in an inner block, because the files are complete only once the form is
// closed and destroyed.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The ASSERT leaves only this helper, which is why it must return void; a caller runs on after a
// failed open.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Sends the key to the focused control, as real typing would, and to the window only when nothing
// has focus. sendEvent delivers before it returns, so the effect can be checked on the next line.
void PressWithCtrl(QWidget* window, int key) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
  QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
  QApplication::sendEvent(target, &press);
}

TEST(MainWindow, OnAMissingCatalogueOpensOnceWarnedAndAppendsToTheLogs) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  quilltest::TempFolder elsewhere;
  const QString historyPath = folder.path() + "cheatlog.txt";
  const QString searchPath = folder.path() + "suchlog.txt";
  // Two complete lines ending in CR LF. They give the form its two logbuch entries and later serve
  // as the exact prefix of the rewritten file.
  const QByteArray oldHistory = "  07.02.01   |  10:00:00   |  10\r\n  07.02.02   |  11:00:00   |  20\r\n";
  WriteBytes(historyPath, oldHistory);
  QByteArray searches;
  for (int i = 1; i <= 12; ++i) searches += "word" + QByteArray::number(i) + "\r\n";
  WriteBytes(searchPath, searches);

  // The working directory belongs to the whole process, so it is put back after the block for the
  // tests that follow.
  const QString startDir = QDir::currentPath();
  {
    TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);
    form.show();
    EXPECT_EQ(boxes.messages, QStringList{"Tables not open..."});
    EXPECT_TRUE(boxes.errors.isEmpty()) << boxes.errors.join(" / ").toStdString();
    EXPECT_FALSE(form.TablesOpen());
    EXPECT_EQ(form.windowTitle(), "Quillrun 2007");
    EXPECT_TRUE(form.isVisible());

    // What the history needs is set although the catalogue is missing.
    EXPECT_EQ(form.ProgramFolder, folder.path());
    EXPECT_EQ(form.ActiveCollection, 1);
    EXPECT_EQ(form.Edit2, "All Systems");
    EXPECT_EQ(form.datum, quill::LogDateText(QDate::currentDate()));
    EXPECT_FALSE(form.szeit.isEmpty());
    EXPECT_EQ(form.logbuch.size(), 2);
    EXPECT_EQ(form.ComboBox->count(), 12);
    // The trailing blanks are part of the captions; the comparison is exact.
    const QStringList captions{"PC-Cheats   ", "PC-Walk   ", "Console   ", "Search Engine  ", "Own Base ", "Links   "};
    ASSERT_EQ(form.PageControl1->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i) EXPECT_EQ(form.PageControl1->tabText(i), captions[i]);
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);

    // The hidden key sequence reaches the window before its controls.
    int games = 0;
    // A counter stands in for opening the game, so completing the sequence shows up as a number.
    form.OpenGame = [&] { ++games; };
    // Ctrl+L moves the position to 2; Ctrl+X then completes the sequence, calls OpenGame once and
    // sets the position back to 1.
    PressWithCtrl(&form, Qt::Key_L);
    EXPECT_EQ(form.KeySequencePosition(), 2);
    PressWithCtrl(&form, Qt::Key_X);
    EXPECT_EQ(games, 1);
    EXPECT_EQ(form.KeySequencePosition(), 1);

    // The directory changes after close() but before the destructor runs. A log written through a
    // relative path at that point would land in elsewhere, where the last two checks look for it.
    form.close();
    // The logs go to the program folder whatever the working directory is at exit.
    QDir::setCurrent(elsewhere.dir.path());
  }
  QDir::setCurrent(startDir);
  // Still the one message from opening: closing the window adds none.
  EXPECT_EQ(boxes.messages.size(), 1);

  const QByteArray history = ReadBytes(historyPath);
  // The old bytes must survive untouched, with this session's line behind them: 2 + 1 = 3 lines.
  ASSERT_TRUE(history.startsWith(oldHistory));
  const QStringList lines = quill::SplitLines(history);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(history.endsWith("\r\n"));
  // The new line needs a date of three two-digit groups, a start time that isn't blank and a whole
  // number as its last column. SplitLines has already removed the line end, so $ can follow the
  // digits directly.
  EXPECT_TRUE(QRegularExpression(R"(^  \d\d\.\d\d\.\d\d   \|  \S.*   \|  \d+$)").match(lines[2]).hasMatch())
      << lines[2].toStdString();
  EXPECT_EQ(ReadBytes(searchPath), searches);
  // The catalogue was looked for in the program folder; the engine leaves an empty one there.
  EXPECT_TRUE(QFile::exists(folder.path() + "quillrun.edb"));
  EXPECT_FALSE(QFile::exists(elsewhere.path() + "cheatlog.txt"));
  EXPECT_FALSE(QFile::exists(elsewhere.path() + "suchlog.txt"));
}

TEST(MainWindow, WithoutLogsStartsEmptyAndCreatesBoth) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  {
    TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);
    EXPECT_TRUE(form.logbuch.isEmpty());
    EXPECT_EQ(form.ComboBox->count(), 0);
    form.close();
  }
  EXPECT_EQ(quill::LoadLines(folder.path() + "cheatlog.txt").size(), 1);
  // LoadLines also answers an empty list for a missing file, so existence needs its own check.
  EXPECT_TRUE(QFile::exists(folder.path() + "suchlog.txt"));
  EXPECT_TRUE(quill::LoadLines(folder.path() + "suchlog.txt").isEmpty());
}

}  // namespace

namespace {

TEST(MainWindow, EachDisplayOptionsRowAppliesOnItsOwn) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);
  // Drops what building the form reported, so the later check sees only messages from
  // ApplyDisplayOptions.
  boxes.messages.clear();
  const QPalette walkBefore = form.TextWalk->palette();
  const QColor ownBaseBefore = form.TextOwn->palette().color(QPalette::Base);
  const QColor windowText = form.TextCheats->palette().color(QPalette::Text);

  // The callback is asked for a row by id and may answer a row, nothing, or throw. The checks
  // below tie row 1 to GridCheats, 14 to TextCheats and 26 to TextOwn.
  form.ApplyDisplayOptions([](int id) -> std::optional<quill::TOptionRow> {
    switch (id) {
      // Red sits in the lowest byte: 0x000000FF becomes QColor(255, 0, 0).
      case 1: return quill::TOptionRow{"DejaVu Sans Mono", 0x000000FF, 0};
      // The exception must end up as one recorded error and must not stop rows 14 and 26 from
      // being applied.
      case 13: throw std::runtime_error("options row 13 is damaged");
      // 0x80000008 leaves the text in the window text colour. 0x00FFFF00 has blue and green full
      // and red zero, hence QColor(0, 255, 255).
      case 14: return quill::TOptionRow{"DejaVu Serif", 0x80000008, 0x00FFFF00};
      // 0x00008000 gives green 0x80 = 128, while 0x1FFFFFFF leaves the pane's background as it
      // was.
      case 26: return quill::TOptionRow{"", 0x00008000, 0x1FFFFFFF};
      default: return std::nullopt;  // row 25 is missing
    }
  });

  EXPECT_EQ(boxes.errors, QStringList{"options row 13 is damaged"});
  EXPECT_TRUE(boxes.messages.isEmpty());
  EXPECT_EQ(form.GridCheats->font().family(), "DejaVu Sans Mono");
  EXPECT_EQ(form.GridCheats->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(form.TextCheats->font().family(), "DejaVu Serif");
  EXPECT_EQ(form.TextCheats->palette().color(QPalette::Text), windowText);
  EXPECT_EQ(form.TextCheats->palette().color(QPalette::Base), QColor(0, 255, 255));
  EXPECT_EQ(form.TextWalk->palette(), walkBefore);
  EXPECT_EQ(form.TextOwn->palette().color(QPalette::Text), QColor(0, 128, 0));
  EXPECT_EQ(form.TextOwn->palette().color(QPalette::Base), ownBaseBefore);
}

// The message handler is a plain function pointer, so its lambda can't capture a local list. The
// static one outlives a test and must be cleared before use.
QStringList& Warnings() {
  static QStringList warnings;
  return warnings;
}

// The entry text panes are fixed-pitch from the start; a face that is not installed falls back
// to the system's fixed-pitch font in a pane (its general font in a grid) and says so once.
TEST(MainWindow, TextPanesAreFixedPitchAndAMissingFaceFallsBackWithAWarning) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);
  const QString fixed = quill::FixedPitchFont().family();
  for (const QWidget* pane : {form.TextCheats, form.TextWalk, form.TextOwn})
    EXPECT_EQ(pane->font().family(), fixed) << pane->objectName().toStdString();

  const QString missing = QStringLiteral("No Such Face 2007");
  // With the face installed there would be no fallback to observe, so the test stops here.
  ASSERT_FALSE(QFontDatabase::hasFamily(missing));
  Warnings().clear();
  // The handler applies to the whole process and replaces the previous one, which is kept so it
  // can be reinstalled right after the call.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) Warnings() << text;
  });
  // One grid (row 1) and one pane (row 25, TextWalk) get the missing face, which covers both kinds
  // of fallback.
  form.ApplyDisplayOptions([&](int id) -> std::optional<quill::TOptionRow> {
    if (id == 1 || id == 25) return quill::TOptionRow{missing, 0x80000008, 0x80000005};
    return std::nullopt;
  });
  qInstallMessageHandler(previous);
  EXPECT_EQ(form.TextWalk->font().family(), fixed);
  EXPECT_EQ(form.GridCheats->font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  // One warning per row, in row order, so the second belongs to TextWalk. The ASSERT guards the
  // index used below.
  ASSERT_EQ(Warnings().size(), 2) << Warnings().join(" / ").toStdString();
  for (const QString& line : Warnings()) EXPECT_TRUE(line.contains(missing)) << line.toStdString();
  EXPECT_TRUE(Warnings()[1].contains("TextWalk")) << Warnings()[1].toStdString();
}

}  // namespace

namespace {

// Matches the whole text exactly and answers nullptr when no entry has it, so callers assert the
// result before using it.
QAction* FindEntry(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

TEST(MainWindow, MenuBarHasEveryMenuAndInfoOpensTheInformationWindow) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);
  form.show();
  QStringList titles;
  QMenu* help = nullptr;
  QMenu* tools = nullptr;
  for (QAction* a : form.menuBar()->actions()) {
    titles << a->text();
    if (a->text() == "?") help = a->menu();
    if (a->text() == "Tools") tools = a->menu();
  }
  EXPECT_EQ(titles, (QStringList{"Main", "Options", "Tools", "Info", "Update", "Office", "?"}));
  ASSERT_TRUE(help && tools);
  // The tools are there and on (tools_menu_test opens them).
  ASSERT_TRUE(FindEntry(tools, "Tetris") && FindEntry(tools, "Hex-Editor"));
  EXPECT_TRUE(FindEntry(tools, "Tetris")->isEnabled());
  EXPECT_TRUE(FindEntry(tools, "Hex-Editor")->isEnabled());

  QAction* info = FindEntry(help, "Info");
  ASSERT_TRUE(info && info->isEnabled());
  QString title, group;
  bool closed = false;
  // The dialog is modal and holds trigger() in its own event loop. The timer is therefore queued
  // first and fires inside that loop, where it reads the titles and clicks Close.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_TRUE(dialog);
    title = dialog->windowTitle();
    if (auto* box = dialog->findChild<QGroupBox*>()) group = box->title();
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == "Close") {
        button->click();
        closed = true;
      }
    }
  });
  info->trigger();
  // Stays false if the timer found no dialog or no Close button.
  EXPECT_TRUE(closed);
  EXPECT_EQ(title, " Quillrun 2007");
  EXPECT_EQ(group, " Info ");
  EXPECT_TRUE(boxes.errors.isEmpty());
}

// The status bar's panels grow with their text: long positions and counts are shown whole.
TEST(MainWindow, StatusPanelsShowLongTextsWhole) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  quilltest::TempFolder folder;
  TForm1 form(folder.path(), quill::TQuillSettings{}, nullptr);
  form.show();
  const struct {
    int panel;
    const char* text;
  } cases[] = {
      {0, "Cheat 20000 / 20000"},
      {0, "Cheats found: 41000"},
      {0, "Url  41000 / 41000"},
      {1, "Warcraft III: The Frozen Throne - Reign of Chaos Expansion Pack"},
      {2, "System: Gameboy Advance"},
  };
  // One form takes all the texts in turn, so panel 0 must also fit each new text after an earlier
  // one.
  for (const auto& c : cases) {
    form.SetPanelText(c.panel, QString::fromLatin1(c.text));
    // Lets the pending layout work run, so the label has its new width before it is measured.
    QApplication::processEvents();
    const QLabel* label = form.Panel(c.panel);
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(QString::fromLatin1(c.text)))
        << c.text;
    // Minimum widths hold whichever panel was just set.
    EXPECT_GE(form.Panel(0)->width(), 110);
    EXPECT_GE(form.Panel(1)->width(), 300);
  }
  form.close();
}

}  // namespace
