// The game window and its board control offscreen: the timer, the counters, game over, a level
// change through the window, the options and the "Next" window, and the setters' messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "app/support/AppTestSupport.h"
#include "app/tools/game/GameWindow.h"

namespace {

using quill::TBlockBoard;

TEST(GameWindow, ButtonsBeforeAGameDoNothingAndAGameRunsToItsEnd) {
  // Qt widgets need the application object, so it is made before the form. The recorder is
  // declared ahead of the form too, and so outlives it and catches every box shown until the form
  // is gone.
  quilltest::App();
  quilltest::MessageRecorder boxes;
  Tform99 form(nullptr, 77);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quillrun Tetris!"));
  EXPECT_EQ(form.TETRIS1->size(), QSize(135, 300));
  for (QPushButton* b : {form.LeftButton, form.RightButton, form.RotateButton, form.DownButton}) b->click();
  EXPECT_FALSE(form.Timer1.isActive());
  EXPECT_EQ(form.ScoreLabel->text(), QStringLiteral("0"));

  form.NewGameButton->click();
  EXPECT_TRUE(form.Timer1.isActive());
  EXPECT_EQ(form.Timer1.interval(), 1000);
  form.DownButton->click();
  EXPECT_GT(form.Game().Score(), 0);  // the rows dropped
  // No moves: the pieces pile up in the middle until one cannot enter.
  int ticks = 0;
  // The timer handler is called directly, so a whole game runs without waiting 1000 ms a tick.
  // Game over stops the timer and ends the loop; the cap of 5000 keeps a game that never ends from
  // hanging the test, and the next check then fails.
  while (form.Timer1.isActive() && ticks < 5000) {
    form.Timer1Timer();
    ++ticks;
  }
  EXPECT_FALSE(form.Timer1.isActive());
  EXPECT_EQ(boxes.messages, QStringList{QStringLiteral("You lose...")});
  EXPECT_EQ(form.ScoreLabel->text(), QString::number(form.Game().Score()));
  EXPECT_EQ(form.PieceLabel->text(), QString::number(form.TETRIS1->NumberOfPieces()));
  EXPECT_GT(form.TETRIS1->NumberOfPieces(), 3);
  form.CloseGameButton->click();
  EXPECT_FALSE(form.isVisible());
}

TEST(GameWindow, EightRowsChangeTheLevelWithItsMessage) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  Tform99 form(nullptr, 5);
  form.show();
  form.NewGameClick();
  TBlockBoard& b = form.TETRIS1->Board();
  // The current piece is random, so the square (type 1) is queued behind it; landing that first
  // piece makes the square current, and the board is then emptied.
  ASSERT_FALSE(b.SetNextPiece(1));
  b.Drop();
  form.Timer1Timer();
  b.Clear();
  // Four rounds of two rows give the 8 rows at which level 0 becomes level 1.
  for (int round = 0; round < 4; ++round) {
    ASSERT_FALSE(b.SetNextPiece(1));
    for (int r = 19; r <= 20; ++r)
      for (int c = 0; c < 8; ++c) b.SetCell(c, r, quill::blockcolor::Navy);
    // The square enters with its cells in columns 5 and 6; three moves right put them in 8 and 9,
    // the gap left in rows 19 and 20.
    while (b.Right()) {
    }
    b.Drop();
    form.Timer1Timer();
    if (round < 3) b.Clear();
  }
  // The free rows are counted on the emptied board, before screen 1 is laid out: 21, not the 13
  // that screen leaves.
  EXPECT_EQ(boxes.messages, QStringList{QStringLiteral("Changing level...\nFree lines = 21")});
  EXPECT_EQ(form.LevelLabel->text(), QStringLiteral("1"));
  // The label shows the rows removed by the last landing, not the total of 8.
  EXPECT_EQ(form.LinesLabel->text(), QStringLiteral("2"));
  EXPECT_TRUE(form.Timer1.isActive());
  EXPECT_EQ(form.Timer1.interval(), 800);
  EXPECT_EQ(b.ScreenNumber(), 1);
}

TEST(GameWindow, OptionsAndTheNextWindow) {
  quilltest::App();
  quilltest::MessageRecorder boxes;
  Tform99 form(nullptr, 9);
  form.show();
  EXPECT_TRUE(form.ShowFillBox->isChecked());
  EXPECT_FALSE(form.ShowBorderBox->isChecked());
  EXPECT_EQ(form.PreviewSlider->minimum(), 10);
  EXPECT_EQ(form.PreviewSlider->maximum(), 100);

  form.ShowNextBox->setChecked(true);
  QWidget* next = form.TETRIS1->NextWindow();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->isVisible());
  EXPECT_EQ(next->windowTitle(), QStringLiteral("Next"));
  EXPECT_EQ(next->size(), QSize(40, 40));  // PreviewSize 10
  form.TETRIS1->SetPreviewSize(2);          // ignored
  EXPECT_EQ(next->size(), QSize(40, 40));
  form.PreviewSlider->setValue(25);
  // The preview is four cells of the chosen size each way: 4 x 25 = 100.
  EXPECT_EQ(next->size(), QSize(100, 100));

  // Fill off switches the border on, and the other way round.
  form.ShowFillBox->setChecked(false);
  EXPECT_TRUE(form.TETRIS1->ShowBorderColor());
  EXPECT_TRUE(form.ShowBorderBox->isChecked());
  form.ShowBorderBox->setChecked(false);
  EXPECT_TRUE(form.TETRIS1->ShowFillColor());
  EXPECT_TRUE(form.ShowFillBox->isChecked());

  // The setters' messages, the old values kept.
  form.TETRIS1->SetNextPiece(16);
  form.TETRIS1->SetNumberOfType(20);
  form.TETRIS1->SetScreenNumber(6);
  form.TETRIS1->SetNumberOfPieces(3);
  form.TETRIS1->SetLastDeletedLine(3);
  // Column 2 is a valid hole, so black is refused only for being the background colour; the next
  // call has a good colour but a column beyond 9.
  form.TETRIS1->RaiseFloor(2, Qt::black);
  form.TETRIS1->RaiseFloor(12, Qt::red);
  form.TETRIS1->DropBlock(10, std::nullopt, Qt::red);
  // Eight refused calls give eight messages in call order. The list holds nothing for
  // SetPreviewSize(2), which was therefore ignored silently.
  EXPECT_EQ(boxes.messages,
            (QStringList{QStringLiteral("There is only 15 [1..15] kind of pieces...16"), QStringLiteral("Value out of range..."),
                         QStringLiteral("Value out of range..."), QStringLiteral("This is a Read-Only Property..."),
                         QStringLiteral("This is a Read-Only Property..."),
                         QStringLiteral("The color line must be different than BackGroundColor..."),
                         QStringLiteral("Value out of range..."), QStringLiteral("Value out of range...")}));
  EXPECT_EQ(form.TETRIS1->NumberOfType(), 8);
  form.close();
  EXPECT_FALSE(next->isVisible());
}

}  // namespace
