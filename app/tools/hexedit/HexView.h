// THexView: the hex-editing control over a THexDocument. Draws the offsets, the hex columns and
// the character column, shows the caret, the selection, the changed bytes and the position
// marker, and turns keys and the mouse into document operations. Every change of the document,
// the caret or a mode is announced by StateChanged().
#pragma once

#include <QAbstractScrollArea>
#include <vector>

#include "app/tools/hexedit/HexDocument.h"

namespace quill {

enum class TOffsetDisplay { Hex, Dec, Octal, None };
enum class TCaretStyle { FullBlock, LeftLine, BottomLine };

class THexView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit THexView(QWidget* parent = nullptr);

  THexDocument& Document() { return doc_; }
  const THexDocument& Document() const { return doc_; }

  // --- settings
  int BytesPerLine() const { return bytesPerLine_; }
  void SetBytesPerLine(int n);
  int BytesPerColumn() const { return bytesPerColumn_; }
  void SetBytesPerColumn(int n);
  TCharTable Translation() const { return translation_; }
  void SetTranslation(TCharTable t);
  TOffsetDisplay OffsetDisplay() const { return offsetDisplay_; }
  void SetOffsetDisplay(TOffsetDisplay d);
  QString OffsetSeparator() const { return offsetSeparator_; }
  void SetOffsetSeparator(const QString& s);
  bool AllowInsertMode() const { return allowInsert_; }
  void SetAllowInsertMode(bool on);
  QString BackupExtension() const { return backupExtension_; }
  void SetBackupExtension(const QString& s) { backupExtension_ = s; }
  TCaretStyle CaretStyle() const { return caretStyle_; }
  void SetCaretStyle(TCaretStyle s);
  bool AutoCaretStyle() const { return autoCaret_; }
  void SetAutoCaretStyle(bool on);
  int GridLineWidth() const { return gridWidth_; }
  void SetGridLineWidth(int w);
  bool ShowMarkers() const { return showMarkers_; }
  void SetShowMarkers(bool on);
  bool SwapNibbles() const { return swapNibbles_; }
  void SetSwapNibbles(bool on);
  bool MaskWhitespaces() const { return maskWhitespaces_; }
  void SetMaskWhitespaces(bool on);
  bool FixedFileSize() const { return doc_.FixedSize(); }
  void SetFixedFileSize(bool on);
  // Varying line lengths (1001 lengths, used line after line; later lines are full); empty
  // switches them off.
  void SetLineLengths(std::vector<int> lengths);
  bool VariableLineLengths() const { return !lineLengths_.empty(); }
  bool CaretInCharColumn() const { return inChars_; }
  void SetCaretInCharColumn(bool on);

  // The offset of a position as the offset column writes it.
  static QString OffsetText(qint64 pos, TOffsetDisplay display);
  // The text of a byte in the character column.
  QString CharText(unsigned char byte) const;

  // The line that holds a position and the position a line starts at.
  qint64 LineOf(qint64 pos) const;
  qint64 LineStart(qint64 line) const;
  qint64 LineCount() const;

  // Tell the view that the document was changed from outside (repaint, scroll, announce).
  void DocumentChanged();
  void EnsureCaretVisible();

 signals:
  void StateChanged();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent*) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab switches the columns

 private:
  struct Hit {
    qint64 pos;
    int nibble;
    bool chars;
  };
  Hit HitAt(const QPoint& p) const;
  int LengthOfLine(qint64 line) const;
  int HexX(int index) const;   // x of a byte's hex digits within the line
  int CharX(int index) const;  // x of a byte's character
  int OffsetWidth() const;
  void UpdateScrollBars();
  void MoveCaret(qint64 pos, int nibble, bool extend);
  TCaretStyle EffectiveCaretStyle() const;

  THexDocument doc_;
  int bytesPerLine_ = 16;
  int bytesPerColumn_ = 2;
  TCharTable translation_ = TCharTable::Ansi;
  TOffsetDisplay offsetDisplay_ = TOffsetDisplay::Hex;
  QString offsetSeparator_ = QStringLiteral(":");
  bool allowInsert_ = true;
  QString backupExtension_ = QStringLiteral(".bak");
  TCaretStyle caretStyle_ = TCaretStyle::FullBlock;
  bool autoCaret_ = false;
  int gridWidth_ = 0;
  bool showMarkers_ = true;
  bool swapNibbles_ = false;
  bool maskWhitespaces_ = true;
  bool inChars_ = false;
  std::vector<int> lineLengths_;
  std::vector<qint64> lineStarts_;  // prefix sums of lineLengths_
  qint64 pressAnchor_ = 0;
  int charWidth_ = 8;
  int lineHeight_ = 16;
};

}  // namespace quill
