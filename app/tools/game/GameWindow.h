// Tform99, the modal game window "Quillrun Tetris!": the board control, a timer that runs the
// gravity step, the score, level and counters, the buttons (there is no keyboard control) and
// the " Options " group.
#pragma once

#include <QDialog>
#include <QTimer>
#include <random>

#include "app/tools/game/BlockGame.h"
#include "app/tools/game/TetrisControl.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class Tform99 : public QDialog {
  Q_OBJECT
 public:
  explicit Tform99(QWidget* parent = nullptr, std::uint32_t seed = std::random_device{}());

  quill::TTETRIS* TETRIS1;
  QTimer Timer1;
  QPushButton *NewGameButton, *CloseGameButton, *LeftButton, *RightButton, *RotateButton, *DownButton;
  QCheckBox *ShowNextBox, *ShowFillBox, *ShowBorderBox;
  QSlider* PreviewSlider;
  QLabel *ScoreLabel, *LevelLabel, *PieceLabel, *LinesLabel;

  const quill::TBlockGame& Game() const { return game_; }

  // The handlers, public so that tests drive the window as a user would.
  void NewGameClick();
  void CloseGameClick();
  void Timer1Timer();

 public slots:
  void done(int result) override;

 private:
  void ShowCounters();
  void SyncOptions();

  quill::TBlockGame game_;
};
