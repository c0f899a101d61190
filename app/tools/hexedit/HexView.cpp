/*
 * Shows a document as lines of offset, hex digits and characters and turns input into edits of it.
 * One set of helpers maps positions to lines and bytes to x coordinates; painting, hit testing and
 * the keys all use it, so what is clicked matches what is drawn. Caret, selection and bytes live
 * in the document, while the view keeps the layout and which column has the caret. Edits and
 * layout changes end in DocumentChanged(), plain caret moves in MoveCaret(), and both scroll the
 * caret into view, repaint and emit StateChanged().
 */
#include "app/tools/hexedit/HexView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace quill {

namespace {

const QColor kMarker(0x80, 0x00, 0x00);  // maroon
const QColor kChanged(Qt::red);
const QColor kOdd(Qt::blue);
const QColor kEven(0x00, 0x00, 0x80);  // navy
const QColor kGrid(0xD0, 0xD0, 0xD0);

// Works on key codes, not on the typed text, so Shift makes no difference: Key_C gives 12 either
// way. Answers -1 for a key that is no hex digit.
int HexDigit(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
  if (key >= Qt::Key_A && key <= Qt::Key_F) return key - Qt::Key_A + 10;
  return -1;
}

}  // namespace

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(std::max(font.pointSize(), 10));
  setFont(font);
  const QFontMetrics fm(font);
  // Horizontal positions are multiples of this one width, which holds only with a fixed font. It
  // and the line height are kept at 1 or more because both serve as divisors.
  charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
  lineHeight_ = fm.height() + 2;
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  UpdateScrollBars();
}

void THexView::SetBytesPerLine(int n) {
  if (n < 1) return;
  bytesPerLine_ = n;
  // Varying lengths may not exceed the new full line, and their prefix sums must be rebuilt with
  // them. Going from 32 to 16 cuts a length of 20 to 16; going back to 32 leaves it at 16.
  if (!lineLengths_.empty()) {
    for (int& l : lineLengths_) l = std::min(l, n);
    SetLineLengths(lineLengths_);
  }
  DocumentChanged();
}
void THexView::SetBytesPerColumn(int n) {
  if (n < 1) return;
  bytesPerColumn_ = n;
  DocumentChanged();
}
void THexView::SetTranslation(TCharTable t) {
  translation_ = t;
  DocumentChanged();
}
void THexView::SetOffsetDisplay(TOffsetDisplay d) {
  offsetDisplay_ = d;
  DocumentChanged();
}
void THexView::SetOffsetSeparator(const QString& s) {
  offsetSeparator_ = s;
  DocumentChanged();
}
void THexView::SetAllowInsertMode(bool on) {
  allowInsert_ = on;
  // Insert mode must not stay on once it is disallowed, since the Insert key then no longer
  // switches it off.
  if (!on) doc_.SetInsertMode(false);
  DocumentChanged();
}
void THexView::SetCaretStyle(TCaretStyle s) {
  caretStyle_ = s;
  viewport()->update();
}
void THexView::SetAutoCaretStyle(bool on) {
  autoCaret_ = on;
  viewport()->update();
}
void THexView::SetGridLineWidth(int w) {
  gridWidth_ = std::max(0, w);
  viewport()->update();
}
void THexView::SetShowMarkers(bool on) {
  showMarkers_ = on;
  viewport()->update();
}
void THexView::SetSwapNibbles(bool on) {
  swapNibbles_ = on;
  viewport()->update();
}
void THexView::SetMaskWhitespaces(bool on) {
  maskWhitespaces_ = on;
  viewport()->update();
}
void THexView::SetFixedFileSize(bool on) {
  doc_.SetFixedSize(on);
  DocumentChanged();
}
void THexView::SetCaretInCharColumn(bool on) {
  inChars_ = on;
  viewport()->update();
}

void THexView::SetLineLengths(std::vector<int> lengths) {
  lineLengths_ = std::move(lengths);
  // One entry more than there are lengths: 3, 5, 4 give the starts 0, 3, 8, 12, and the last one
  // is where the full lines begin. Empty lengths leave a single 0, and the line helpers then
  // divide by bytesPerLine_.
  lineStarts_.assign(lineLengths_.size() + 1, 0);
  for (size_t i = 0; i < lineLengths_.size(); ++i) {
    lineLengths_[i] = std::clamp(lineLengths_[i], 1, bytesPerLine_);
    lineStarts_[i + 1] = lineStarts_[i] + lineLengths_[i];
  }
  DocumentChanged();
}

TCaretStyle THexView::EffectiveCaretStyle() const {
  if (!autoCaret_) return caretStyle_;
  return doc_.InsertMode() ? TCaretStyle::LeftLine : TCaretStyle::FullBlock;
}

// The widths are minimums padded with zeros: 255 becomes 000000FF, 0000000255 or 00000000377. None
// gives an empty string, which callers take as no offset column.
QString THexView::OffsetText(qint64 pos, TOffsetDisplay display) {
  switch (display) {
    case TOffsetDisplay::Hex: return QStringLiteral("%1").arg(pos, 8, 16, QLatin1Char('0')).toUpper();
    case TOffsetDisplay::Dec: return QStringLiteral("%1").arg(pos, 10, 10, QLatin1Char('0'));
    case TOffsetDisplay::Octal: return QStringLiteral("%1").arg(pos, 11, 8, QLatin1Char('0'));
    case TOffsetDisplay::None: break;
  }
  return QString();
}

QString THexView::CharText(unsigned char byte) const {
  const QChar c = CharOf(translation_, byte);
  if (maskWhitespaces_ && (c.unicode() < 0x20 || c.unicode() == 0x7F || (c.unicode() >= 0x80 && c.unicode() < 0xA0) ||
                           !c.isPrint()))
    return QStringLiteral(".");
  if (!c.isPrint()) return QStringLiteral(" ");
  return QString(c);
}

qint64 THexView::LineOf(qint64 pos) const {
  if (!lineLengths_.empty()) {
    if (pos < lineStarts_.back()) {
      const auto it = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), pos);
      return qint64(it - lineStarts_.begin()) - 1;
    }
    return qint64(lineLengths_.size()) + (pos - lineStarts_.back()) / bytesPerLine_;
  }
  return pos / bytesPerLine_;
}

qint64 THexView::LineStart(qint64 line) const {
  if (!lineLengths_.empty()) {
    if (line <= qint64(lineLengths_.size())) return lineStarts_[size_t(line)];
    return lineStarts_.back() + (line - qint64(lineLengths_.size())) * bytesPerLine_;
  }
  return line * bytesPerLine_;
}

// The room a line has, not the bytes present in it; callers limit the last line by the document
// size themselves.
int THexView::LengthOfLine(qint64 line) const {
  if (!lineLengths_.empty() && line < qint64(lineLengths_.size())) return lineLengths_[size_t(line)];
  return bytesPerLine_;
}

// Counts the line of the position after the last byte, so the caret has a place there: 32 bytes at
// 16 per line make 3 lines, and an empty document has one.
qint64 THexView::LineCount() const { return LineOf(doc_.Size()) + 1; }

int THexView::OffsetWidth() const {
  if (offsetDisplay_ == TOffsetDisplay::None) return charWidth_ / 2;
  return (int(OffsetText(0, offsetDisplay_).size() + offsetSeparator_.size()) + 1) * charWidth_ + charWidth_ / 2;
}

// Two digits per byte plus one blank for each column completed before it: with 2 bytes per column,
// byte 5 stands 10 + 2 = 12 characters right of the offset area.
int THexView::HexX(int index) const { return OffsetWidth() + (index * 2 + index / bytesPerColumn_) * charWidth_; }

// The column count is rounded up so that a partly filled last column gets its blank too. With 16
// bytes in columns of 2 this is 32 + 8 + 1 = 41 characters after the offset area, two past the
// last hex digit.
int THexView::CharX(int index) const {
  return OffsetWidth() + (bytesPerLine_ * 2 + (bytesPerLine_ + bytesPerColumn_ - 1) / bytesPerColumn_ + 1) * charWidth_ +
         index * charWidth_;
}

// The vertical bar counts lines, the horizontal one pixels. With 100 lines and 30 visible the top
// line goes up to 70, which puts the last line at the bottom.
void THexView::UpdateScrollBars() {
  const int visible = std::max(1, viewport()->height() / lineHeight_);
  verticalScrollBar()->setRange(0, int(std::max<qint64>(0, LineCount() - visible)));
  verticalScrollBar()->setPageStep(visible);
  const int width = CharX(bytesPerLine_) + charWidth_;
  horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
}

void THexView::resizeEvent(QResizeEvent*) { UpdateScrollBars(); }

void THexView::DocumentChanged() {
  // The ranges must be renewed before the caret is scrolled into view: a scroll bar limits its
  // value to its range, so a caret on a newly added line would otherwise stay out of reach.
  UpdateScrollBars();
  EnsureCaretVisible();
  viewport()->update();
  emit StateChanged();
}

void THexView::EnsureCaretVisible() {
  const qint64 line = LineOf(doc_.Caret());
  const int visible = std::max(1, viewport()->height() / lineHeight_);
  QScrollBar* bar = verticalScrollBar();
  if (line < bar->value()) bar->setValue(int(line));
  else if (line >= bar->value() + visible) bar->setValue(int(line - visible + 1));
}

void THexView::MoveCaret(qint64 pos, int nibble, bool extend) {
  doc_.SetCaret(pos, nibble, extend);
  EnsureCaretVisible();
  viewport()->update();
  emit StateChanged();
}

void THexView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.setFont(font());
  const int ascent = QFontMetrics(font()).ascent() + 1;
  const int x0 = -horizontalScrollBar()->value();
  const qint64 first = verticalScrollBar()->value();
  // One row more than fits completely, for the line cut off at the bottom edge.
  const int rows = viewport()->height() / lineHeight_ + 1;
  const QByteArray& data = doc_.Data();
  const qint64 size = doc_.Size();
  const qint64 caret = doc_.Caret();
  const QPalette& pal = palette();
  const TCaretStyle caretStyle = EffectiveCaretStyle();
  const bool focused = hasFocus();

  for (int row = 0; row < rows; ++row) {
    const qint64 line = first + row;
    if (line >= LineCount()) break;
    const int y = row * lineHeight_;
    const qint64 start = LineStart(line);
    const int length = LengthOfLine(line);
    if (offsetDisplay_ != TOffsetDisplay::None) {
      p.setPen(Qt::black);
      p.drawText(x0 + charWidth_ / 2, y + ascent, OffsetText(start, offsetDisplay_) + offsetSeparator_);
    }
    for (int i = 0; i <= length; ++i) {
      const qint64 pos = start + i;
      const bool isCaret = pos == caret;
      if (pos > size || (i == length && !(isCaret && pos == size && i < bytesPerLine_))) break;
      const QRect hexCell(x0 + HexX(i), y, 2 * charWidth_, lineHeight_);
      const QRect charCell(x0 + CharX(i), y, charWidth_, lineHeight_);
      // The position right after the last byte also gets here but has no value to draw, only a
      // caret. With 20 bytes at 16 per line, that is cell 4 of the second line.
      if (pos < size) {
        const unsigned char b = static_cast<unsigned char>(data[pos]);
        const bool selected = doc_.HasSelection() && pos >= doc_.SelStart() && pos <= doc_.SelEnd();
        if (selected) {
          QRect band = hexCell;
          // Carries the highlight across the blank between two columns so that a selection looks
          // unbroken, but not beyond the last byte of the line.
          if ((i + 1) % bytesPerColumn_ == 0 && i + 1 < length) band.setRight(band.right() + charWidth_);
          p.fillRect(band, pal.highlight());
          p.fillRect(charCell, pal.highlight());
        }
        if (showMarkers_ && isCaret) {
          const QRect marker = inChars_ ? hexCell : charCell;
          p.setPen(kMarker);
          p.drawRect(marker.adjusted(0, 0, -1, -1));
        }
        // Later assignments win: selection over marker, marker over changed byte, changed byte
        // over the alternating column colours.
        QColor color = (i / bytesPerColumn_) % 2 ? kOdd : kEven;
        if (doc_.IsChanged(pos)) color = kChanged;
        if (showMarkers_ && isCaret && inChars_) color = Qt::red;
        if (selected) color = pal.highlightedText().color();
        QString hex = QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        if (swapNibbles_) std::swap(hex[0], hex[1]);
        p.setPen(color);
        p.drawText(hexCell.left(), y + ascent, hex);
        // The marker shows the caret's byte in the other column: red text in a maroon frame.
        p.setPen(showMarkers_ && isCaret && !inChars_ ? QColor(Qt::red) : (selected ? color : QColor(Qt::black)));
        p.drawText(charCell.left(), y + ascent, CharText(b));
      }
      if (isCaret) {
        QRect c;
        if (inChars_) {
          c = charCell;
        } else {
          // Swapping affects only the drawing, so the caret has to change sides along with its
          // digit: nibble 0 is then shown on the right.
          const int digit = swapNibbles_ ? 1 - doc_.Nibble() : doc_.Nibble();
          c = QRect(hexCell.left() + digit * charWidth_, y, charWidth_, lineHeight_);
        }
        switch (caretStyle) {
          case TCaretStyle::FullBlock: break;
          case TCaretStyle::LeftLine: c.setWidth(2); break;
          case TCaretStyle::BottomLine: c.setTop(c.bottom() - 1); break;
        }
        // The fill is translucent and painted after the text, so the byte stays readable below a
        // full block; it is paler without the focus.
        p.fillRect(c, focused ? QColor(0, 0, 0, 110) : QColor(0, 0, 0, 60));
      }
    }
    if (gridWidth_ > 0) {
      p.setPen(QPen(kGrid, gridWidth_));
      p.drawLine(x0, y + lineHeight_ - 1, x0 + CharX(bytesPerLine_), y + lineHeight_ - 1);
    }
  }
  if (gridWidth_ > 0) {
    p.setPen(QPen(kGrid, gridWidth_));
    const int bottom = viewport()->height();
    for (int g = 0; g * bytesPerColumn_ <= bytesPerLine_; ++g) {
      const int x = x0 + HexX(g * bytesPerColumn_) - charWidth_ / 2;
      p.drawLine(x, 0, x, bottom);
    }
    p.drawLine(x0 + CharX(0) - charWidth_ / 2, 0, x0 + CharX(0) - charWidth_ / 2, bottom);
  }
}

// Maps a viewport point to a position, undoing the scrolling first. Points above the view count as
// its first line and points below the text as the last line. The border between hex and characters
// lies half a character left of the first character.
THexView::Hit THexView::HitAt(const QPoint& point) const {
  const int x = point.x() + horizontalScrollBar()->value();
  const qint64 line = std::min<qint64>(verticalScrollBar()->value() + std::max(0, point.y()) / lineHeight_, LineCount() - 1);
  const qint64 start = LineStart(line);
  const int length = LengthOfLine(line);
  Hit hit{start, 0, x >= CharX(0) - charWidth_ / 2};
  if (hit.chars) {
    hit.pos = start + std::clamp((x - CharX(0)) / charWidth_, 0, length - 1);
  } else {
    int best = 0;
    // Takes the last byte whose digits start at or left of x, so a click in the blank after a
    // column belongs to the byte before it, and one in the offset area to byte 0.
    for (int i = 0; i < length; ++i)
      if (x >= HexX(i)) best = i;
    hit.pos = start + best;
    hit.nibble = x >= HexX(best) + charWidth_ ? 1 : 0;
    if (swapNibbles_) hit.nibble = 1 - hit.nibble;
  }
  hit.pos = std::min(hit.pos, doc_.Size());
  return hit;
}

void THexView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Hit hit = HitAt(event->pos());
  // Set before the caret moves, so that receivers of StateChanged() already see the column that
  // was clicked.
  inChars_ = hit.chars;
  MoveCaret(hit.pos, hit.nibble, event->modifiers() & Qt::ShiftModifier);
  pressAnchor_ = doc_.Caret();
}

void THexView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const Hit hit = HitAt(event->pos());
  // Small movements within the pressed byte select nothing, so a plain click stays a caret move.
  // Once a selection exists, coming back to that byte narrows it to this single byte.
  if (hit.pos == pressAnchor_ && !doc_.HasSelection()) return;
  // Dragging selects both the byte pressed and the byte under the mouse.
  doc_.Select(std::min(pressAnchor_, hit.pos), std::max(pressAnchor_, hit.pos));
  EnsureCaretVisible();
  viewport()->update();
  emit StateChanged();
}

void THexView::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const qint64 caret = doc_.Caret();
  const qint64 size = doc_.Size();
  const qint64 line = LineOf(caret);
  const qint64 column = caret - LineStart(line);
  const int page = std::max(1, viewport()->height() / lineHeight_);
  // Finds the target of a vertical move. It keeps the column where it can: from column 12 to a
  // line of 5 bytes the caret lands on column 4, and on a short last line at the end of the data.
  auto toLine = [&](qint64 l) {
    l = std::clamp<qint64>(l, 0, LineCount() - 1);
    return std::min(LineStart(l) + std::min<qint64>(column, LengthOfLine(l) - 1), size);
  };
  auto edited = [this](bool done) {
    if (done) DocumentChanged();
  };
  switch (event->key()) {
    case Qt::Key_Left:
      // Without Shift the hex column is walked digit by digit: from the first digit of byte 5,
      // Left goes to the second digit of byte 4. With Shift, or among the characters, it steps
      // whole bytes.
      if (!inChars_ && !shift && doc_.Nibble() == 1) MoveCaret(caret, 0, false);
      else if (caret > 0) MoveCaret(caret - 1, inChars_ || shift ? 0 : 1, shift);
      return;
    case Qt::Key_Right:
      if (!inChars_ && !shift && doc_.Nibble() == 0 && caret < size) MoveCaret(caret, 1, false);
      else MoveCaret(caret + 1, 0, shift);
      return;
    case Qt::Key_Up: MoveCaret(toLine(line - 1), doc_.Nibble(), shift); return;
    case Qt::Key_Down: MoveCaret(toLine(line + 1), doc_.Nibble(), shift); return;
    case Qt::Key_PageUp: MoveCaret(toLine(line - page), doc_.Nibble(), shift); return;
    case Qt::Key_PageDown: MoveCaret(toLine(line + page), doc_.Nibble(), shift); return;
    case Qt::Key_Home: MoveCaret(ctrl ? 0 : LineStart(line), 0, shift); return;
    case Qt::Key_End:
      MoveCaret(ctrl ? size : std::min(LineStart(line) + LengthOfLine(line) - 1, size), 0, shift);
      return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      inChars_ = !inChars_;
      // Returns to the byte's first digit, as the character column has no half bytes.
      doc_.SetCaret(caret, 0, false);
      viewport()->update();
      emit StateChanged();
      return;
    case Qt::Key_Insert:
      if (allowInsert_ && !doc_.FixedSize()) {
        doc_.SetInsertMode(!doc_.InsertMode());
        viewport()->update();
        emit StateChanged();
      }
      return;
    case Qt::Key_Backspace: edited(doc_.Backspace()); return;
    case Qt::Key_Delete: edited(doc_.DeleteAtCaret()); return;
    default: break;
  }
  if (ctrl && event->key() == Qt::Key_A) {
    // Appends one byte of value 255 and selects it.
    if (doc_.Append(QByteArray(1, char(0xFF)))) {
      doc_.Select(doc_.Size() - 1, doc_.Size() - 1);
      DocumentChanged();
    }
    return;
  }
  // Must come before the typing below: HexDigit() sees only the key, so Ctrl with a letter from A
  // to F could otherwise be entered as a digit.
  if (ctrl || (event->modifiers() & Qt::AltModifier)) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  if (!inChars_) {
    const int digit = HexDigit(event->key());
    if (digit >= 0 && !event->text().isEmpty()) {
      // Typing starts at the first selected byte, wherever in the selection the caret stands.
      if (doc_.HasSelection()) doc_.SetCaret(doc_.SelStart());
      edited(doc_.TypeNibble(digit));
      return;
    }
  } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
    if (doc_.HasSelection()) doc_.SetCaret(doc_.SelStart());
    // Uses the typed text instead of the key code, since case and keyboard layout matter here, and
    // converts it with the same table that draws the column.
    edited(doc_.TypeByte(ByteOf(translation_, event->text().at(0))));
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace quill
