// TTETRIS: the drawn board control of the falling-blocks game over a TBlockBoard, with its
// properties, the cell drawing (filled or outlined; rectangle, ellipse or raised block) and the
// small "Next" tool window that shows the next piece. Property setters refuse bad values with a
// message and keep the old value.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <random>

#include "app/tools/game/BlockBoard.h"

namespace quill {

enum TBlockType { btNormal, btEllipse, btRaised };

class TNextPieceWindow;

class TTETRIS : public QWidget {
  Q_OBJECT
 public:
  explicit TTETRIS(QWidget* parent = nullptr, std::uint32_t seed = std::random_device{}());
  ~TTETRIS() override;

  TBlockBoard& Board() { return board_; }
  const TBlockBoard& Board() const { return board_; }

  // --- properties (each setter repaints what it changes)
  QColor BackGroundColor() const;
  void SetBackGroundColor(const QColor& color);
  int SquareDimension() const { return squareDimension_; }
  void SetSquareDimension(int value);
  int NumberOfType() const { return board_.NumberOfType(); }
  void SetNumberOfType(int value);
  int NextPiece() const { return board_.NextPiece(); }
  void SetNextPiece(int value);
  int NumberOfPieces() const { return board_.NumberOfPieces(); }
  void SetNumberOfPieces(int value);
  int LastDeletedLine() const { return board_.LastDeletedLine(); }
  void SetLastDeletedLine(int value);
  int ScreenNumber() const { return board_.ScreenNumber(); }
  void SetScreenNumber(int value);
  bool ShowNextpiece() const { return showNext_; }
  void SetShowNextpiece(bool on);
  int PreviewSize() const { return previewSize_; }
  void SetPreviewSize(int value);
  bool ShowFillColor() const { return showFill_; }
  void SetShowFillColor(bool on);
  bool ShowBorderColor() const { return showBorder_; }
  void SetShowBorderColor(bool on);
  TBlockType Blocktype() const { return blockType_; }
  void SetBlocktype(TBlockType type);
  QString PreviewCaption() const { return previewCaption_; }
  void SetPreviewCaption(const QString& caption);

  // --- operations
  void NewGame();
  TBlockBoard::TickResult Tick();
  void Left();
  void Right();
  int Drop();
  void Turn();                  // the "Rotate" button: a quarter clockwise
  void TurnCounterClockwise();  // one quarter counter-clockwise
  int FreeRows(bool outline);   // outline: draws the free rows in white until the next change
  void DropBlock(int column, std::optional<int> row, const QColor& color);
  void RaiseFloor(int holeColumn, const QColor& color);

  // Repaints after the board was changed from outside (the game rules); nextChanged redraws
  // the "Next" window's piece too.
  void Refresh(bool nextChanged);

  // The "Next" window (nullptr while it was never shown).
  QWidget* NextWindow() const;
  QSize sizeHint() const override;

  // Draws one cell as the control does (also used by the "Next" window).
  void PaintCell(class QPainter& p, const QRect& cell, TBlockColor color) const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void Changed();
  void UpdateNext();
  void Refused(const TBlockBoard::Refusal& refusal);

  TBlockBoard board_;
  int squareDimension_ = 15;
  bool showNext_ = false;
  int previewSize_ = 40;
  bool showFill_ = true;
  bool showBorder_ = false;
  TBlockType blockType_ = btNormal;
  QString previewCaption_ = QStringLiteral("Next");
  int outlinedRows_ = 0;
  std::mt19937 previewRandom_;
  TBlockBoard::Pattern nextPattern_{};
  QPointer<TNextPieceWindow> nextWindow_;
  friend class TNextPieceWindow;
};

}  // namespace quill
