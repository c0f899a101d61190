/*
 * Builds the game dialog and runs the game from Timer1. TETRIS1 owns the view and game_ applies
 * the rules to the board it gets from TETRIS1, so both work on the same cells, and after a change
 * made through game_ the widget has to be refreshed. Sideways moves and turns go straight to
 * TETRIS1, while drops, ticks and new games go through game_ because they affect the score. Every
 * way of closing ends in done, which stops the timer.
 */
#include "app/tools/game/GameWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include "app/platform/Guard.h"
#include "app/platform/MessageBoxes.h"

using quill::TBlockBoard;

// game_ is built from TETRIS1->Board(), so the widget has to exist first and must not be replaced
// while game_ is in use.
Tform99::Tform99(QWidget* parent, std::uint32_t seed)
    : QDialog(parent), TETRIS1(new quill::TTETRIS(this, seed)), game_(TETRIS1->Board()) {
  setWindowTitle(QStringLiteral("Quillrun Tetris!"));
  setModal(true);
  TETRIS1->SetBackGroundColor(Qt::black);
  TETRIS1->SetSquareDimension(15);
  TETRIS1->SetNumberOfType(8);
  TETRIS1->SetPreviewSize(10);

  auto button = [this](const QString& text, QStyle::StandardPixmap icon, const QString& hint) {
    auto* b = new QPushButton(text, this);
    if (icon != QStyle::SP_CustomBase) b->setIcon(style()->standardIcon(icon));
    b->setToolTip(hint);
    // Keeps a click or the Tab key from moving the keyboard focus to the button.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
  };
  NewGameButton = button(QStringLiteral("New Game"), QStyle::SP_MediaPlay, QStringLiteral("Start Game"));
  CloseGameButton = button(QStringLiteral("Close Game"), QStyle::SP_DialogCloseButton, QString());
  LeftButton = button(QString(), QStyle::SP_ArrowLeft, QStringLiteral("Move left"));
  RightButton = button(QString(), QStyle::SP_ArrowRight, QStringLiteral("Move right"));
  RotateButton = button(QString(), QStyle::SP_BrowserReload, QStringLiteral("Rotate"));
  DownButton = button(QString(), QStyle::SP_ArrowDown, QStringLiteral("Down"));

  auto value = [this] {
    auto* l = new QLabel(QStringLiteral("0"), this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(50);
    return l;
  };
  ScoreLabel = value();
  LevelLabel = value();
  PieceLabel = value();
  LinesLabel = value();
  auto* counters = new QFormLayout;
  counters->addRow(QStringLiteral("Score:"), ScoreLabel);
  counters->addRow(QStringLiteral("Current level:"), LevelLabel);
  counters->addRow(QStringLiteral("Current piece:"), PieceLabel);
  counters->addRow(QStringLiteral("Deleted lines:"), LinesLabel);

  auto* moves = new QGridLayout;
  moves->addWidget(RotateButton, 0, 1);
  moves->addWidget(LeftButton, 1, 0);
  moves->addWidget(DownButton, 1, 1);
  moves->addWidget(RightButton, 1, 2);

  auto* options = new QGroupBox(QStringLiteral(" Options "), this);
  ShowNextBox = new QCheckBox(QStringLiteral("Show next piece"), options);
  ShowFillBox = new QCheckBox(QStringLiteral("Show fill color"), options);
  ShowBorderBox = new QCheckBox(QStringLiteral("Show border color"), options);
  // Set before the toggled signal is connected below, so no handler runs for it. The same goes for
  // the slider's start value, which matches the preview size given to TETRIS1 above.
  ShowFillBox->setChecked(true);
  PreviewSlider = new QSlider(Qt::Horizontal, options);
  PreviewSlider->setRange(10, 100);
  PreviewSlider->setValue(10);
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->addWidget(ShowNextBox);
  optionsLayout->addWidget(ShowFillBox);
  optionsLayout->addWidget(ShowBorderBox);
  optionsLayout->addWidget(new QLabel(QStringLiteral("Preview size"), options));
  optionsLayout->addWidget(PreviewSlider);

  auto* side = new QVBoxLayout;
  side->addWidget(NewGameButton);
  side->addLayout(counters);
  side->addLayout(moves);
  side->addWidget(options);
  side->addStretch(1);
  side->addWidget(CloseGameButton);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(TETRIS1, 0, Qt::AlignTop);
  layout->addLayout(side);
  // Holds the dialog at its layout's size hint, so the user cannot resize it and it follows when
  // the contents change size.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(NewGameButton, &QPushButton::clicked, this, [this] { quill::RunGuarded([this] { NewGameClick(); }); });
  connect(CloseGameButton, &QPushButton::clicked, this, [this] { CloseGameClick(); });
  connect(LeftButton, &QPushButton::clicked, this, [this] { TETRIS1->Left(); });
  connect(RightButton, &QPushButton::clicked, this, [this] { TETRIS1->Right(); });
  connect(RotateButton, &QPushButton::clicked, this, [this] { TETRIS1->Turn(); });
  // Goes through game_ so that the rows dropped are added to the score. The piece does not land
  // yet; that happens on the next tick.
  connect(DownButton, &QPushButton::clicked, this, [this] {
    game_.Down();
    TETRIS1->Refresh(false);
    ShowCounters();
  });
  connect(ShowNextBox, &QCheckBox::toggled, this, [this](bool on) { TETRIS1->SetShowNextpiece(on); });
  // After the option is set, both boxes are read back from TETRIS1, so they show the state it
  // holds and not merely what was clicked.
  connect(ShowFillBox, &QCheckBox::toggled, this, [this](bool on) {
    TETRIS1->SetShowFillColor(on);
    SyncOptions();
  });
  connect(ShowBorderBox, &QCheckBox::toggled, this, [this](bool on) {
    TETRIS1->SetShowBorderColor(on);
    SyncOptions();
  });
  connect(PreviewSlider, &QSlider::valueChanged, this, [this](int v) { TETRIS1->SetPreviewSize(v); });
  connect(&Timer1, &QTimer::timeout, this, [this] { quill::RunGuarded([this] { Timer1Timer(); }); });
}

void Tform99::SyncOptions() {
  // Without the blockers setChecked would emit toggled and run the handlers that call this method.
  // They last until the end of the method.
  const QSignalBlocker a(ShowFillBox), b(ShowBorderBox);
  ShowFillBox->setChecked(TETRIS1->ShowFillColor());
  ShowBorderBox->setChecked(TETRIS1->ShowBorderColor());
}

void Tform99::ShowCounters() {
  ScoreLabel->setText(QString::number(game_.Score()));
  LevelLabel->setText(QString::number(game_.Level()));
  PieceLabel->setText(QString::number(TETRIS1->NumberOfPieces()));
  LinesLabel->setText(QString::number(TETRIS1->LastDeletedLine()));
}

void Tform99::NewGameClick() {
  game_.NewGame();
  TETRIS1->Refresh(true);
  ShowCounters();
  // Read after game_.NewGame has put the interval back to 1000 ms. start also restarts a timer
  // that is still running, so a new game can begin in the middle of another.
  Timer1.setInterval(game_.IntervalMs());
  Timer1.start();
}

void Tform99::CloseGameClick() {
  Timer1.stop();
  close();
}

void Tform99::Timer1Timer() {
  if (!TETRIS1->Board().InPlay()) {
    Timer1.stop();
    return;
  }
  bool levelChanged = false;
  // Taken before the tick to notice a new piece afterwards. The type alone is not enough: when a
  // piece of type 3 comes in and 3 is drawn again, only the piece count differs.
  const int nextBefore = TETRIS1->NextPiece(), piecesBefore = TETRIS1->NumberOfPieces();
  const TBlockBoard::TickResult result = game_.Tick([this, &levelChanged](int, int) {
    levelChanged = true;
    // This runs inside game_.Tick, before the new screen is built. With the timer stopped, no
    // timeout can start a second tick while the message is up and the level change is half done.
    Timer1.stop();
    Timer1.setInterval(game_.IntervalMs());
    const int free = TETRIS1->FreeRows(true);
    quill::Messages().ShowMessage(QStringLiteral("Changing level...\nFree lines = %1").arg(free));
  });
  TETRIS1->Refresh(TETRIS1->NextPiece() != nextBefore || TETRIS1->NumberOfPieces() != piecesBefore);
  // Starts only now, with the new screen in place and the new interval set. A tick that changes
  // the level never returns GameOver, so this cannot revive a lost game.
  if (levelChanged) Timer1.start();
  // Comes before the losing message, so the labels already show the final figures behind it.
  ShowCounters();
  if (result == TBlockBoard::GameOver) {
    Timer1.stop();
    quill::Messages().ShowMessage(QStringLiteral("You lose..."));
  }
}

void Tform99::done(int result) {
  // Every way of closing (the button, Escape, the window's close button) stops the game.
  Timer1.stop();
  // There may be no such window, hence the test. It is hidden and not deleted, so TETRIS1 can go
  // on using it if the dialog is shown again.
  if (TETRIS1->NextWindow()) TETRIS1->NextWindow()->hide();
  QDialog::done(result);
}
