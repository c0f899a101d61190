/*
 * Draws the game board and the preview of the next piece, and passes play commands on to board_,
 * which holds the squares and the falling piece. A command changes board_ first, then Changed()
 * drops the outline of free rows and schedules a repaint, in which paintEvent() reads the board
 * afresh. UpdateNext() caches the preview's squares in nextPattern_, so it has to follow whatever
 * alters the next piece or the background colour. Both windows draw their squares through
 * PaintCell().
 */
#include "app/tools/game/TetrisControl.h"

#include <QPaintEvent>
#include <QPainter>

#include "app/platform/MessageBoxes.h"

namespace quill {

namespace {

// Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0x800000 gives (128, 0, 0).
QColor ToQColor(TBlockColor c) { return QColor(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)); }
TBlockColor FromQColor(const QColor& c) { return TBlockColor(c.red()) << 16 | TBlockColor(c.green()) << 8 | TBlockColor(c.blue()); }

}  // namespace

// The small tool window captioned "Next": the next piece in a 4 by 4 square of PreviewSize cells.
class TNextPieceWindow : public QWidget {
 public:
  // The parent is the control's top-level window, so Qt may delete this window before the control;
  // nextWindow_ is a QPointer for that reason.
  explicit TNextPieceWindow(TTETRIS* control) : QWidget(control->window(), Qt::Tool), control_(control) {
    // Closing only hides the window, so SetShowNextpiece() can show the same object again.
    setAttribute(Qt::WA_DeleteOnClose, false);
  }
  void Resize() { setFixedSize(4 * control_->previewSize_, 4 * control_->previewSize_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(control_->board_.BackGroundColor()));
    const int s = control_->previewSize_;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        if (control_->nextPattern_[c][r] != control_->board_.BackGroundColor())
          control_->PaintCell(p, QRect(c * s, r * s, s, s), control_->nextPattern_[c][r]);
  }

 private:
  TTETRIS* control_;
};

// The preview has its own generator, derived from the same seed, so a fixed seed repeats the
// preview colours too.
TTETRIS::TTETRIS(QWidget* parent, std::uint32_t seed) : QWidget(parent), board_(seed), previewRandom_(seed ^ 0x5EEDu) {
  setFixedSize(9 * squareDimension_, 20 * squareDimension_);
  UpdateNext();
}

// The preview belongs to the top-level window and would otherwise outlive a control destroyed
// alone, with control_ dangling. If Qt deleted it already, the pointer is null and the delete does
// nothing.
TTETRIS::~TTETRIS() { delete nextWindow_.data(); }

QSize TTETRIS::sizeHint() const { return QSize(9 * squareDimension_, 20 * squareDimension_); }

void TTETRIS::Refused(const TBlockBoard::Refusal& refusal) {
  if (refusal) Messages().ShowMessage(QString::fromStdString(*refusal));
}

void TTETRIS::Changed() {
  outlinedRows_ = 0;
  update();
}

QColor TTETRIS::BackGroundColor() const { return ToQColor(board_.BackGroundColor()); }

void TTETRIS::SetBackGroundColor(const QColor& color) {
  board_.SetBackGroundColor(FromQColor(color));
  // Empty preview squares are recognised by being equal to the background colour; a pattern cached
  // under the old colour would show them as blocks.
  UpdateNext();
  Changed();
}

void TTETRIS::SetSquareDimension(int value) {
  if (value < 1) return;
  squareDimension_ = value;
  setFixedSize(9 * value, 20 * value);
  updateGeometry();
  update();
}

void TTETRIS::SetNumberOfType(int value) { Refused(board_.SetNumberOfType(value)); }

void TTETRIS::SetNextPiece(int value) {
  Refused(board_.SetNextPiece(value));
  UpdateNext();
}

void TTETRIS::SetNumberOfPieces(int) { Refused(TBlockBoard::SetReadOnlyProperty()); }
void TTETRIS::SetLastDeletedLine(int) { Refused(TBlockBoard::SetReadOnlyProperty()); }

void TTETRIS::SetScreenNumber(int value) {
  Refused(board_.SetScreenNumber(value));
  Changed();
}

void TTETRIS::SetShowNextpiece(bool on) {
  showNext_ = on;
  if (on) {
    // Created on first use and then kept; caption and size are set before show(), since changes
    // made earlier were only stored in the members.
    if (!nextWindow_) nextWindow_ = new TNextPieceWindow(this);
    nextWindow_->setWindowTitle(previewCaption_);
    nextWindow_->Resize();
    nextWindow_->show();
    nextWindow_->update();
  } else if (nextWindow_) {
    nextWindow_->hide();
  }
}

void TTETRIS::SetPreviewSize(int value) {
  if (value < 3) return;
  previewSize_ = value;
  if (nextWindow_) {
    nextWindow_->Resize();
    nextWindow_->update();
  }
}

void TTETRIS::SetShowFillColor(bool on) {
  showFill_ = on;
  // Fill and border are never both off, or a normal or elliptic cell would be invisible. Either
  // setter may thus switch the other option on, and a caller that displays both must read both
  // back.
  if (!on) showBorder_ = true;
  update();
  if (nextWindow_) nextWindow_->update();
}

void TTETRIS::SetShowBorderColor(bool on) {
  showBorder_ = on;
  if (!on) showFill_ = true;
  update();
  if (nextWindow_) nextWindow_->update();
}

void TTETRIS::SetBlocktype(TBlockType type) {
  blockType_ = type;
  update();
  if (nextWindow_) nextWindow_->update();
}

void TTETRIS::SetPreviewCaption(const QString& caption) {
  previewCaption_ = caption;
  if (nextWindow_) nextWindow_->setWindowTitle(caption);
}

void TTETRIS::Refresh(bool nextChanged) {
  if (nextChanged) UpdateNext();
  Changed();
}

QWidget* TTETRIS::NextWindow() const { return nextWindow_.data(); }

void TTETRIS::UpdateNext() {
  // The preview draws its own colour for pieces of random colour, so that showing it or not
  // leaves the game's random draws as they are.
  static constexpr TBlockColor colors[14] = {
      blockcolor::Maroon, blockcolor::Green, blockcolor::Olive, blockcolor::Navy, blockcolor::Purple,
      blockcolor::Teal,   blockcolor::Gray,  blockcolor::Silver, blockcolor::Red, blockcolor::Lime,
      blockcolor::Yellow, blockcolor::Blue,  blockcolor::Fuchsia, blockcolor::Aqua};
  // Each call draws a new preview colour, so needless calls could make an unchanged piece flicker
  // between colours.
  nextPattern_ = board_.PatternOf(board_.NextPiece(), colors[previewRandom_() % 14]);
  if (nextWindow_) nextWindow_->update();
}

void TTETRIS::NewGame() {
  board_.NewGame();
  UpdateNext();
  Changed();
}

TBlockBoard::TickResult TTETRIS::Tick() {
  const int next = board_.NextPiece();
  const int pieces = board_.NumberOfPieces();
  const TBlockBoard::TickResult result = board_.Tick();
  // The piece count is compared too, because the same type can come twice running: next stays 3
  // while the count goes from 7 to 8.
  if (board_.NextPiece() != next || board_.NumberOfPieces() != pieces) UpdateNext();
  Changed();
  return result;
}

void TTETRIS::Left() {
  // A move that the board turns down changes nothing, so the outline of free rows stays as well.
  if (board_.Left()) Changed();
}
void TTETRIS::Right() {
  if (board_.Right()) Changed();
}
int TTETRIS::Drop() {
  const int rows = board_.Drop();
  if (rows) Changed();
  return rows;
}
void TTETRIS::Turn() {
  if (board_.TurnClockwise()) Changed();
}
void TTETRIS::TurnCounterClockwise() {
  if (board_.TurnCounterClockwise()) Changed();
}

int TTETRIS::FreeRows(bool outline) {
  const int rows = board_.FreeRows();
  if (outline) {
    outlinedRows_ = rows;
    // Paints at once instead of waiting for the event loop, so the outline is visible even if the
    // caller goes on working. It stays until Changed() resets outlinedRows_.
    repaint();
  }
  return rows;
}

void TTETRIS::DropBlock(int column, std::optional<int> row, const QColor& color) {
  Refused(board_.DropBlock(column, row, FromQColor(color)));
  Changed();
}

void TTETRIS::RaiseFloor(int holeColumn, const QColor& color) {
  Refused(board_.RaiseFloor(holeColumn, FromQColor(color)));
  Changed();
}

void TTETRIS::PaintCell(QPainter& p, const QRect& cell, TBlockColor color) const {
  const QColor c = ToQColor(color);
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size; for a cell of 15
  // pixels, 14 keeps the outline inside the cell.
  const QRect r = cell.adjusted(0, 0, -1, -1);
  p.setPen(showBorder_ ? QPen(c) : Qt::NoPen);
  p.setBrush(showFill_ ? QBrush(c) : Qt::NoBrush);
  switch (blockType_) {
    case btNormal:
      if (showFill_ && !showBorder_) p.fillRect(cell, c);
      else p.drawRect(r);
      break;
    case btEllipse:
      p.setRenderHint(QPainter::Antialiasing, true);
      p.drawEllipse(r);
      p.setRenderHint(QPainter::Antialiasing, false);
      break;
    case btRaised: {
      // Leaves a gap around the block: in a cell of 15 pixels at 0, inner spans pixels 1 to 12.
      const QRect inner = cell.adjusted(1, 1, -2, -2);
      if (showFill_) p.fillRect(inner, c);
      if (showBorder_) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(inner);
      }
      // Light edges at the top and left and dark ones at the bottom and right give the raised
      // look; they come last so that the fill doesn't cover them.
      p.setPen(c.lighter(170));
      p.drawLine(inner.topLeft(), inner.topRight());
      p.drawLine(inner.topLeft(), inner.bottomLeft());
      p.setPen(c.darker(200));
      p.drawLine(inner.bottomLeft(), inner.bottomRight());
      p.drawLine(inner.topRight(), inner.bottomRight());
      break;
    }
  }
}

void TTETRIS::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TBlockColor bg = board_.BackGroundColor();
  p.fillRect(rect(), ToQColor(bg));
  const int w = width() / TBlockBoard::kColumns, h = height() / TBlockBoard::kRows;
  for (int c = 0; c < TBlockBoard::kColumns; ++c)
    for (int r = 0; r < TBlockBoard::kRows; ++r)
      if (board_.Cell(c, r) != bg) PaintCell(p, QRect(c * w, r * h, w, h), board_.Cell(c, r));
  // A nonzero piece type keeps the piece on screen even when it is no longer in play.
  if (board_.InPlay() || board_.PieceType()) {
    const auto& pattern = board_.PiecePattern();
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        // The 4 by 4 pattern may overhang the board, so squares outside are skipped. With
        // PieceRow() at -2, pattern rows 2 and 3 appear in board rows 0 and 1.
        const int bc = board_.PieceColumn() + c, br = board_.PieceRow() + r;
        if (pattern[c][r] != bg && br >= 0 && bc >= 0 && bc < TBlockBoard::kColumns && br < TBlockBoard::kRows)
          PaintCell(p, QRect(bc * w, br * h, w, h), pattern[c][r]);
      }
  }
  if (outlinedRows_ > 0) {
    p.setPen(Qt::white);
    p.setBrush(Qt::NoBrush);
    for (int r = 0; r < outlinedRows_; ++r)
      for (int c = 0; c < TBlockBoard::kColumns; ++c) p.drawRect(c * w, r * h, w - 1, h - 1);
  }
}

}  // namespace quill
